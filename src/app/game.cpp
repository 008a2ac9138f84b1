#include "game.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "ScreenShoot/ScreenshotController.h"
#include "platform/app/app.h"
#include "platform/app/data_lock.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/image.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_device.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"
#include "scenes/turn_me.h"

namespace {

// Ends a play-through that somehow never reaches the collection.
constexpr long long kMaxFramesPerRun = 60LL * 60 * 5;
// The exit code of an autoplay run that played through but saved no photo.
constexpr int kNoPhotoSaved = 4;

int widestScreenForAPhoto() {
    int width = ScreenshotController::kMaxPhotoSide;
    while (ScreenshotController::photoWidthFor(width) > ScreenshotController::kMaxPhotoSide) --width;
    return width;
}

std::filesystem::path settingsFile(const engine::AppOptions& options) {
    if (!options.settingsFile.empty()) return options.settingsFile;
    return options.dataDir / kGameSettingsFileName;
}

std::filesystem::path albumDir(engine::App& app) {
    if (auto* desktop = dynamic_cast<engine::DesktopDevice*>(&app.device()))
        return desktop->galleryDir() / scenes::kAlbum;
    return {};
}

// The photos in the album now: numbered "Vestalo<n>.png" files.
int photosIn(const std::filesystem::path& album) {
    int count = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(album, ec);
    if (ec) return 0;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 11 && name.rfind("Vestalo", 0) == 0 && name.ends_with(".png") &&
            entry.is_regular_file(ec))
            ++count;
    }
    return count;
}

void savePng(const engine::Image& image, const std::filesystem::path& file) {
    const auto png = engine::encodePng(image);
    if (FILE* f = std::fopen(file.string().c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    } else {
        engine::log::error("cannot write ", file.string());
    }
}

// One launch: the loading scene first; with the autoplay, until the
// play-through reached the collection.
int launch(const engine::AppOptions& options, const GameSettings& settings, std::uint64_t seed,
           int run) {
    engine::App app(options);
    auto context = std::make_shared<scenes::SceneContext>(scenes::findAssetDir(), albumDir(app), settings);
    scenes::registerGameScenes(app.world(), context);
    // A portrait window shows the turn-me picture and the game waits.
    app.setHoldStage(scenes::buildTurnMeStage(context->assets), scenes::wantsTurning);
    app.world().loadScene(scenes::kLoadingScene);
    if (!options.autoplay) return app.run();

    // Headless, frames nobody looks at are not drawn (the photo and the
    // screenshots draw when they are taken), unless the frame log measures them.
    if (app.headless() && options.frameLog.empty()) app.drawFrames = false;
    scenes::Autoplay autoplay(app.world(), seed);
    if (auto* ads = dynamic_cast<engine::DesktopAds*>(&app.ads())) {
        autoplay.adShowing = [ads] { return ads->adShowing(); };
        autoplay.closeAd = [ads] { return ads->closeAd(); };
    }
    if (auto* device = dynamic_cast<engine::DesktopDevice*>(&app.device())) {
        autoplay.shareSheetOpen = [device] { return device->shareSheetOpen(); };
        autoplay.closeShareSheet = [device] { return device->pressShareButton("Close"); };
        autoplay.grownUpCheckOpen = [device] {
            return device->grownUpCheck() && device->grownUpCheck()->isOpen();
        };
        autoplay.closeGrownUpCheck = [device] {
            return device->grownUpCheck() && device->grownUpCheck()->press("Not now");
        };
    }
    if (!options.shotsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.shotsDir, ec);
        autoplay.onMoment = [&app, &options, run](const std::string& moment) {
            const std::string name = (run > 1 ? "run" + std::to_string(run) + "-" : "") + moment + ".png";
            savePng(app.screenshot(), options.shotsDir / name);
        };
    }
    const int photosBefore = photosIn(albumDir(app));
    const int code = app.run([&](engine::App& a) {
        const engine::Input in = autoplay.nextInput();
        if (in.pointerDown) a.script().tapAt(a.world().time().realTime, in.pointerPosition);
        if (autoplay.finished() || a.frames() > kMaxFramesPerRun) a.requestQuit();
    });
    if (!autoplay.finished()) {
        engine::log::error("autoplay: run ", run, " did not reach the collection in ", app.frames(), " frames");
        return 3;
    }
    if (auto* desktop = dynamic_cast<engine::DesktopDevice*>(&app.device())) {
        desktop->waitForWrites();
        desktop->pump();  // the outcome lines of the last writes
    }
    // Counted in the album itself: a photo refused, lost to a full disk or
    // never taken does not count.
    const int saved = std::max(0, photosIn(albumDir(app)) - photosBefore);
    std::printf("autoplay: run %d played through in %lld frames (%d taps, %d reshuffles%s); %d photo%s saved in %s\n",
                run, app.frames(), autoplay.taps(), autoplay.reshuffles(), autoplay.pickedPet() ? ", a pet" : "",
                saved, saved == 1 ? "" : "s", albumDir(app).string().c_str());
    if (saved == 0) {
        engine::log::error("autoplay: run ", run, " saved no photo in ", albumDir(app).string());
        return code != 0 ? code : kNoPhotoSaved;
    }
    return code;
}

}  // namespace

int playGame(engine::AppOptions options) {
    if (options.sizeGiven &&
        ScreenshotController::photoWidthFor(options.width) > ScreenshotController::kMaxPhotoSide) {
        std::fprintf(stderr,
                     "--size: the photo is one and a half screens wide, at most %d pixels, so the "
                     "screen can be at most %d pixels wide, got %d\n",
                     ScreenshotController::kMaxPhotoSide, widestScreenForAPhoto(), options.width);
        return 2;
    }
    if (options.dataDir.empty()) options.dataDir = engine::defaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    // Before the settings: one game per data folder, and the settings'
    // problems go to the log file too.
    const auto lock = engine::DataFolderLock::acquire(options.dataDir);
    if (lock.inUse) {
        std::fprintf(stderr, "vestalo: %s\n", lock.message.c_str());
        return 1;
    }
    engine::log::openFile(options.dataDir / "vestalo.log");
    const auto settingsPath = settingsFile(options);
    GameSettings::writeDefaultFile(settingsPath);
    const GameSettings settings = GameSettings::load(settingsPath);
    const std::uint64_t seed =
        options.seedGiven ? options.seed : static_cast<std::uint64_t>(std::time(nullptr));
    if (!options.autoplay) return launch(options, settings, seed, 1);
    if (options.headless || !engine::displayAvailable())
        std::printf("autoplay: playing %d play-through(s) headless\n", options.runs);
    for (int run = 1; run <= options.runs; ++run) {
        options.seed = seed + static_cast<std::uint64_t>(run) - 1;
        options.seedGiven = true;
        options.frameLogAppend = run > 1;  // one log for all the run's launches
        if (const int code = launch(options, settings, options.seed, run); code != 0) return code;
    }
    return 0;
}
