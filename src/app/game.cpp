#include "game.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/app/app.h"
#include "platform/app/frame_runner.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/image.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_device.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace {

// Ends a play-through that somehow never reaches the collection.
constexpr long long kMaxFramesPerRun = 60LL * 60 * 5;

std::filesystem::path settingsFile(const engine::AppOptions& options) {
    if (!options.settingsFile.empty()) return options.settingsFile;
    return options.dataDir / kGameSettingsFileName;
}

std::filesystem::path albumDir(engine::App& app) {
    if (auto* desktop = dynamic_cast<engine::DesktopDevice*>(&app.device()))
        return desktop->galleryDir() / scenes::kAlbum;
    return {};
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

// The game as the frame runner sees it: one launch at a time, the loading
// scene first; with the autoplay, each launch until its play-through reached
// the collection, then the next one. Everything the frames use lives here,
// on the heap.
class GameSession : public engine::FrameTask {
public:
    GameSession(engine::AppOptions options, GameSettings settings, std::uint64_t seed)
        : options_(std::move(options)), settings_(std::move(settings)), seed_(seed) {}

    bool step() override {
        if (!app_ && !launch()) return false;
        if (app_->frame()) return true;
        code_ = finishRun();
        app_.reset();
        if (code_ != 0 || !options_.autoplay || run_ >= options_.runs) return false;
        ++run_;
        return true;
    }
    double frameInterval() const override { return app_ ? app_->frameInterval() : 0; }
    int exitCode() const override { return code_; }

private:
    bool launch() {
        options_.seed = seed_ + static_cast<std::uint64_t>(run_) - 1;
        if (options_.autoplay) options_.seedGiven = true;
        try {
            app_ = std::make_unique<engine::App>(options_);
        } catch (const std::exception& e) {
            engine::log::error("vestalo: ", e.what());
            code_ = 1;
            return false;
        }
        engine::App& app = *app_;
        auto context = std::make_shared<scenes::SceneContext>(scenes::findAssetDir(), albumDir(app), settings_);
        scenes::registerGameScenes(app.world(), context);
        app.world().loadScene(scenes::kLoadingScene);
        if (!options_.autoplay) return true;

        // Headless, frames nobody looks at are not drawn; the photo and the
        // screenshots draw when they are taken.
        if (app.headless()) app.drawFrames = false;
        autoplay_ = std::make_unique<scenes::Autoplay>(app.world(), options_.seed);
        scenes::Autoplay& autoplay = *autoplay_;
        if (auto* ads = dynamic_cast<engine::DesktopAds*>(&app.ads())) {
            autoplay.adShowing = [ads] { return ads->adShowing(); };
            autoplay.closeAd = [ads] { return ads->closeAd(); };
        }
        if (auto* device = dynamic_cast<engine::DesktopDevice*>(&app.device())) {
            autoplay.shareSheetOpen = [device] { return device->shareSheetOpen(); };
            autoplay.closeShareSheet = [device] { return device->pressShareButton("Close"); };
        }
        if (!options_.shotsDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(options_.shotsDir, ec);
            autoplay.onMoment = [this](const std::string& moment) {
                const std::string name = (run_ > 1 ? "run" + std::to_string(run_) + "-" : "") + moment + ".png";
                savePng(app_->screenshot(), options_.shotsDir / name);
            };
        }
        app.setPerFrame([this](engine::App& a) {
            const engine::Input in = autoplay_->nextInput();
            if (in.pointerDown) a.script().tapAt(a.world().time().realTime, in.pointerPosition);
            if (autoplay_->finished() || a.frames() > kMaxFramesPerRun) a.requestQuit();
        });
        return true;
    }

    // The end of a launch: with the autoplay, did it play through?
    int finishRun() {
        if (!autoplay_) return 0;
        engine::App& app = *app_;
        const scenes::Autoplay& autoplay = *autoplay_;
        if (!autoplay.finished()) {
            engine::log::error("autoplay: run ", run_, " did not reach the collection in ", app.frames(), " frames");
            autoplay_.reset();
            return 3;
        }
        if (auto* desktop = dynamic_cast<engine::DesktopDevice*>(&app.device())) desktop->waitForWrites();
        std::printf("autoplay: run %d played through in %lld frames (%d taps, %d reshuffles%s); photos in %s\n", run_,
                    app.frames(), autoplay.taps(), autoplay.reshuffles(), autoplay.pickedPet() ? ", a pet" : "",
                    albumDir(app).string().c_str());
        std::fflush(stdout);
        autoplay_.reset();
        return 0;
    }

    engine::AppOptions options_;
    GameSettings settings_;
    std::uint64_t seed_;
    int run_ = 1;
    int code_ = 0;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<scenes::Autoplay> autoplay_;
};

}  // namespace

int playGame(engine::AppOptions options) {
    if (options.dataDir.empty()) options.dataDir = engine::defaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    const auto settingsPath = settingsFile(options);
    GameSettings::writeDefaultFile(settingsPath);
    const GameSettings settings = GameSettings::load(settingsPath);
    const std::uint64_t seed =
        options.seedGiven ? options.seed : static_cast<std::uint64_t>(std::time(nullptr));
    if (options.autoplay && (options.headless || !engine::displayAvailable()))
        std::printf("autoplay: playing %d play-through(s) headless\n", options.runs);
    return engine::runFrames(std::make_unique<GameSession>(std::move(options), settings, seed));
}
