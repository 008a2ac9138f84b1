#include "game.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "ScreenShoot/ScreenshotController.h"
#include "platform/app/app.h"
#include "platform/app/data_lock.h"
#include "platform/app/frame_runner.h"
#include "platform/app/quit_signals.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/safe_file.h"
#include "platform/core/world.h"
#include "platform/render/display.h"
#include "platform/render/image.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_device.h"
#include "scenes/autoplay.h"
#include "scenes/common.h"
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
            engine::files::isRegularEntry(entry))
            ++count;
    }
    return count;
}

void savePng(const engine::Image& image, const std::filesystem::path& file) {
    const auto png = engine::encodePng(image);
    std::string problem;
    if (!engine::files::replaceWith(file, {reinterpret_cast<const char*>(png.data()), png.size()},
                                    engine::files::Kind::screenshot, problem))
        engine::log::error("cannot write ", file.string(), ": ", problem);
}

// The game as the frame runner sees it: one launch at a time, the loading
// scene first; with the autoplay, each launch until its play-through reached
// the collection, then the next one. Everything the frames use lives here,
// on the heap, the data folder's lock too.
class GameSession : public engine::FrameTask {
public:
    GameSession(engine::AppOptions options, GameSettings settings, std::uint64_t seed,
                std::shared_ptr<engine::DataFolderLock> lock)
        : options_(std::move(options)), settings_(std::move(settings)), seed_(seed), lock_(std::move(lock)) {}

    bool step() override {
        if (!app_ && !launch()) return false;
        if (app_->frame()) return true;
        // Asked to end by a signal: the way out of a closed window.
        const bool signalled = engine::quitSignal() != 0;
        code_ = signalled ? 0 : finishRun();
        if (code_ == 0 && app_->frameLogFailed()) code_ = engine::kExitFailure;  // logged when it failed
        app_.reset();
        if (code_ != 0 || signalled || !options_.autoplay || run_ >= options_.runs) return false;
        ++run_;
        return true;
    }
    double frameInterval() const override { return app_ ? app_->frameInterval() : 0; }
    int exitCode() const override { return code_; }

private:
    bool launch() {
        if (options_.autoplay) {
            options_.seed = seed_ + static_cast<std::uint64_t>(run_) - 1;
            options_.seedGiven = true;
            options_.frameLogAppend = run_ > 1;  // one log for all the run's launches
        }
        try {
            app_ = std::make_unique<engine::App>(options_);
        } catch (const engine::StartError& e) {
            engine::log::error("vestalo: ", e.what());
            code_ = e.exitCode;
            return false;
        } catch (const std::exception& e) {
            engine::log::error("vestalo: ", e.what());
            code_ = 1;
            return false;
        }
        engine::App& app = *app_;
        auto context = std::make_shared<scenes::SceneContext>(options_.assetDir, albumDir(app), settings_);
        app.display().setIcon(options_.assetDir / "art" / "ui" / "app_icon.svg");
        scenes::registerGameScenes(app.world(), context);
        if (auto* device = dynamic_cast<engine::DesktopDevice*>(&app.device())) {
            device->setLook(scenes::overlayLook(context->assets));
            // The game's own album, and nothing else of the pictures folder.
            device->tidyAlbum(scenes::kAlbum, ScreenshotController::photoFileName(0));
        }
        // A portrait window shows the turn-me picture and the game waits.
        app.setHoldStage(scenes::buildTurnMeStage(context->assets), scenes::wantsTurning);
        app.world().loadScene(scenes::kLoadingScene);
        if (!options_.autoplay) return true;

        // Headless, frames nobody looks at are not drawn (the photo and the
        // screenshots draw when they are taken), unless the frame log measures them.
        if (app.headless() && options_.frameLog.empty()) app.drawFrames = false;
        autoplay_ = std::make_unique<scenes::Autoplay>(app.world(), options_.seed);
        scenes::Autoplay& autoplay = *autoplay_;
        autoplay.readPrivacyNotice = settings_.privacyPolicyUrl.empty();
        if (auto* ads = dynamic_cast<engine::DesktopAds*>(&app.ads())) {
            autoplay.adShowing = [ads] { return ads->adShowing(); };
            autoplay.closeAd = [ads] { return ads->closeAd(); };
        }
        if (auto* device = dynamic_cast<engine::DesktopDevice*>(&app.device())) {
            autoplay.savesPending = [device] { return device->savesPending(); };
            autoplay.shareSheetOpen = [device] { return device->shareSheetOpen(); };
            autoplay.closeShareSheet = [device] { return device->pressShareButton("Close"); };
            autoplay.grownUpCheckOpen = [device] {
                return device->grownUpCheck() && device->grownUpCheck()->isOpen();
            };
            autoplay.closeGrownUpCheck = [device] {
                return device->grownUpCheck() && device->grownUpCheck()->press("Not now");
            };
            // A grown-up types the sum's digits and OK; a wrong first digit
            // closes the check at once.
            autoplay.answerGrownUpCheck = [device](bool right) {
                engine::GrownUpCheck* check = device->grownUpCheck();
                if (!check || !check->sum()) return false;
                const std::string digits = std::to_string(check->sum()->answer());
                if (!right) return check->press(digits[0] == '1' ? "2" : "1");
                for (const char digit : digits)
                    if (!check->press(std::string(1, digit))) return false;
                return check->press("OK");
            };
        }
        if (!options_.shotsDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(options_.shotsDir, ec);
            autoplay.onMoment = [this](const std::string& moment) {
                const std::string name = (run_ > 1 ? "run" + std::to_string(run_) + "-" : "") + moment + ".png";
                savePng(app_->screenshot(), options_.shotsDir / name);
            };
        }
        photosBefore_ = photosIn(albumDir(app));
        app.setPerFrame([this](engine::App& a) {
            const engine::Input in = autoplay_->nextInput();
            if (in.pointerDown) a.script().tapAt(a.world().time().realTime, in.pointerPosition);
            // A run ends once its photo's save has told how it went.
            auto* device = dynamic_cast<engine::DesktopDevice*>(&a.device());
            const bool saving = device && device->savesPending();
            if ((autoplay_->finished() && !saving) || a.frames() > kMaxFramesPerRun) a.requestQuit();
        });
        return true;
    }

    // The end of a launch: with the autoplay, did it play through and save a photo?
    int finishRun() {
        if (!autoplay_) return 0;
        engine::App& app = *app_;
        const auto autoplay = std::move(autoplay_);
        if (!autoplay->finished()) {
            if (app.holding()) {
                // The turn-me picture held the game the whole time.
                const engine::Display& screen = app.display();
                engine::log::error("autoplay: run ", run_, " did not reach the collection: the screen is ",
                                   screen.width(), "x", screen.height(),
                                   ", taller than wide, and the game is waiting to be turned");
                return 3;
            }
            engine::log::error("autoplay: run ", run_, " did not reach the collection in ", app.frames(), " frames");
            return 3;
        }
        if (auto* desktop = dynamic_cast<engine::DesktopDevice*>(&app.device())) {
            desktop->waitForWrites();
            desktop->pump();  // the outcome lines of the last writes
        }
        // Counted in the album itself: a photo refused, lost to a full disk or
        // never taken does not count.
        const int saved = std::max(0, photosIn(albumDir(app)) - photosBefore_);
        engine::log::printLine(engine::log::Stream::out,
                               engine::log::concat("autoplay: run ", run_, " played through in ", app.frames(),
                                                   " frames (", autoplay->taps(), " taps, ", autoplay->reshuffles(),
                                                   " reshuffles", autoplay->pickedPet() ? ", a pet" : "", "); ",
                                                   saved, " photo", saved == 1 ? "" : "s", " saved in ",
                                                   albumDir(app).string()));
        std::fflush(stdout);
        if (saved == 0) {
            engine::log::error("autoplay: run ", run_, " saved no photo in ", albumDir(app).string());
            return kNoPhotoSaved;
        }
        return 0;
    }

    engine::AppOptions options_;
    GameSettings settings_;
    std::uint64_t seed_;
    std::shared_ptr<engine::DataFolderLock> lock_;
    int run_ = 1;
    int code_ = 0;
    int photosBefore_ = 0;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<scenes::Autoplay> autoplay_;
};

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
        // Not two games on one folder.
        engine::log::printLine(engine::log::Stream::error, "vestalo: " + lock.message);
        return 1;
    }
    // Where the game may not write (a read-only folder), it writes nothing
    // there: the app says so once and keeps its progress in memory.
    const bool keepsData = lock.lock && lock.lock->writable();
    if (keepsData) engine::log::openFile(options.dataDir / "vestalo.log");
    const auto settingsPath = settingsFile(options);
    if (keepsData) GameSettings::writeDefaultFile(settingsPath);
    const GameSettings settings = GameSettings::load(settingsPath);
    const std::uint64_t seed = options.seedGiven ? options.seed : engine::freshSeed();
    engine::log::info("vestalo: seed ", seed, options.runs > 1 ? " (the first run's)" : "",
                      "; --seed ", seed, " plays this again");
    if (options.autoplay && (options.headless || !engine::displayAvailable()))
        std::printf("autoplay: playing %d play-through(s) headless\n", options.runs);
    return engine::runFrames(std::make_unique<GameSession>(std::move(options), settings, seed, lock.lock));
}
