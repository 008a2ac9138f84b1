#include "app.h"

#include <SDL.h>

#include <chrono>
#include <stdexcept>

#include "app_host.h"
#include "data_lock.h"
#include "frame_log.h"
#include "frame_runner.h"
#include "quit_signals.h"
#include "platform/audio/audio.h"
#include "platform/core/asset_folder.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/render/display.h"
#include "platform/services/desktop_ads.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

// Main-thread time a frame gives to making pictures ahead of need.
constexpr double kWarmMillisecondsPerFrame = 4.0;

bool has(const std::vector<std::string>& list, const char* what) {
    for (const auto& s : list)
        if (s == what) return true;
    return false;
}

}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {
    if (options_.verbose) log::setConsoleLevel(log::Level::debug);
    if (options_.dataDir.empty()) options_.dataDir = defaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    // One game per data folder, before anything in it is touched: two games
    // on one folder would number their photos over each other's.
    auto lock = DataFolderLock::acquire(options_.dataDir);
    if (lock.inUse) throw StartError(lock.message, kExitFailure);
    dataLock_ = std::move(lock.lock);
    // A folder the game may not write in (read-only, or none to be had)
    // costs the progress of this run only: it plays on with its progress in
    // memory, and its photos go to the album as ever.
    const bool keepsData = dataLock_ && dataLock_->writable();
    if (!keepsData) {
        const std::string why = dataLock_ ? "the data folder " + options_.dataDir.string() + " is read-only"
                                          : (ec ? "cannot make the data folder " + options_.dataDir.string() +
                                                      ": " + ec.message()
                                                : lock.message);
        // Said once, not again for each launch of the same run.
        static std::string lastTold;
        const std::string line = "app: " + why + "; progress is kept in memory only until the game ends";
        if (line != lastTold) log::warning(line);
        lastTold = line;
    } else {
        log::openFile(options_.dataDir / "vestalo.log");
    }
    // The frame log was asked for on the command line: a run that cannot
    // have it does not start.
    if (!options_.frameLog.empty()) {
        std::string problem;
        frameLog_ = FrameLog::open(options_.frameLog, options_.frameLogAppend, problem);
        if (!frameLog_) throw StartError("--frame-log: " + problem, kExitUsage);
    }

    fixedDt_ = options_.fixedDt > 0 ? options_.fixedDt : (options_.autoplay ? 1.0 / 60.0 : 0);
    const bool wantWindow = !options_.headless && displayAvailable();
    if (wantWindow) host::nameTheWindow();
    if (wantWindow && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) sdlStarted_ = true;

    prefs_ = std::make_unique<PrefStore>(options_.dataDir / "prefs.txt",
                                         keepsData ? PrefStore::Access::readWrite : PrefStore::Access::readOnly);
    audio_ = std::make_unique<AudioSystem>(sdlStarted_ ? AudioSystem::Backend::mixer : AudioSystem::Backend::silent);
    world_ = std::make_unique<World>();

    if (sdlStarted_) {
        // The platform's own size (landscape phone proportions on the
        // desktop, the page in a browser) unless a size was asked for.
        int w = options_.width, h = options_.height;
        if (!options_.sizeGiven) host::defaultWindowSize(w, h);
        display_ = Display::openWindow(w, h, "Vestalo");
        if (!display_) log::warning("app: no window; running headless");
    }
    if (!display_) display_ = Display::openHeadless(options_.width, options_.height);
    if (!display_) throw std::runtime_error("no screen to draw on");
    // The labels' font from the same asset folder as everything else.
    if (const AssetFolder assets = findAssetFolder(options_.assetDir); assets.found())
        display_->setFontFile(fontFileIn(assets.dir));
    if (options_.wholeFrames) display_->renderer().retainFrames = false;
    display_->renderer().checkRetainedFrames = options_.checkFrames;
    // The frame log measures drawing, so a logged run draws every frame.
    drawFrames = display_->windowed() || !options_.shotsDir.empty() || frameLog_;
    world_->setScreenSize(display_->width(), display_->height());
    world_->setSafeAreaInsets(options_.safeArea);  // the browser's host sets the page's own each frame

    const std::uint64_t seed = options_.seedGiven ? options_.seed : freshSeed();
    world_->random().reseed(seed);
    log::info("app: ", display_->windowed() ? "window" : "headless", " ", display_->width(), "x",
              display_->height(), ", seed ", seed, manualClock() ? ", fixed step" : "");

    render_ = std::make_unique<SdlRenderService>(*world_, *display_);

    DesktopDeviceConfig deviceConfig;
    deviceConfig.galleryDir = options_.galleryDir;
    deviceConfig.denyStorage = options_.denyStorage;
    deviceConfig.world = world_.get();
    device_ = host::makeDevice(std::move(deviceConfig));
    DesktopAdsConfig adsConfig;
    adsConfig.failInit = has(options_.failAds, "init");
    adsConfig.failLoad = has(options_.failAds, "load");
    adsConfig.failShow = has(options_.failAds, "show");
    adsConfig.showTestAds = options_.testAds;
    adsConfig.world = world_.get();
    ads_ = std::make_unique<DesktopAds>(adsConfig);

    Services& s = world_->services();
    s.prefs = prefs_.get();
    s.audio = audio_.get();
    s.device = device_.get();
    s.ads = ads_.get();
    s.render = render_.get();

    world_->addHook(Hook::input, [this] {
        audio_->setClock(world_->time().realTime, world_->time().frameCount);
        audio_->update(world_->time().unscaledDeltaTime);
    });
    ui::installPointerDispatch(*world_);
    world_->addHook(Hook::draw, [this] { draw(); });
}

App::~App() {
    host::appGone(*this);
    if (prefs_) prefs_->flush();
    // The stand-ins take their overlays out of the world, so they go first;
    // the world's sounds tell the audio system when they go, so it goes last.
    hold_.reset();
    ads_.reset();
    device_.reset();
    if (world_) {
        world_->services() = {};
        world_->services().prefs = prefs_.get();
        world_->services().audio = audio_.get();
    }
    world_.reset();
    render_.reset();
    display_.reset();
    audio_.reset();
    if (prefs_) prefs_->flush();
    log::openFile({});
    if (sdlStarted_) SDL_Quit();
}

bool App::headless() const { return !display_->windowed(); }

Renderer& App::renderer() { return display_->renderer(); }

bool App::quitting() const { return quit_ || device_->quitRequested() || quitSignal() != 0; }

bool App::frameLogFailed() const { return frameLog_ && frameLog_->failed(); }

void App::resized() {
    const int w = display_->width(), h = display_->height();
    if (w > 0 && h > 0 && (w != world_->screenWidth() || h != world_->screenHeight())) {
        world_->setScreenSize(w, h);
        log::debug("app: screen ", w, "x", h);
    }
}

Input App::pollEvents() {
    Input in;
    if (!sdlStarted_) return in;
    SDL_Event e;
    int winW = 1, winH = 1;
    SDL_GetWindowSize(display_->window(), &winW, &winH);
    const int outW = display_->width(), outH = display_->height();
    // Window coordinates (y down) to screen pixels (y up) at the output size.
    auto toScreen = [&](float x, float y) {
        const float sx = x * static_cast<float>(outW) / static_cast<float>(std::max(1, winW));
        const float sy = y * static_cast<float>(outH) / static_cast<float>(std::max(1, winH));
        return Vec2{sx, static_cast<float>(outH) - sy};
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized();
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    pointer_ = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    pointer_ = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    in.pointerDown = true;
                    mouseHeld_ = true;
                }
                break;
            case SDL_FINGERDOWN:
                // One finger at a time: a second one while the first is down is ignored.
                if (fingerDown_) break;
                fingerDown_ = true;
                finger_ = e.tfinger.fingerId;
                pointer_ = {e.tfinger.x * static_cast<float>(outW), (1 - e.tfinger.y) * static_cast<float>(outH)};
                in.pointerDown = true;
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    pointer_ = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    in.pointerUp = true;
                    mouseHeld_ = false;
                }
                break;
            case SDL_FINGERMOTION:
                if (fingerDown_ && e.tfinger.fingerId == finger_)
                    pointer_ = {e.tfinger.x * static_cast<float>(outW), (1 - e.tfinger.y) * static_cast<float>(outH)};
                break;
            case SDL_FINGERUP:
                if (fingerDown_ && e.tfinger.fingerId == finger_) {
                    fingerDown_ = false;
                    pointer_ = {e.tfinger.x * static_cast<float>(outW), (1 - e.tfinger.y) * static_cast<float>(outH)};
                    in.pointerUp = true;
                }
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    in.backPressed = true;
                break;
            default: break;
        }
    }
    in.pointerPosition = pointer_;
    in.pointerHeld = mouseHeld_ || fingerDown_;
    return in;
}

void App::setHoldStage(std::unique_ptr<World> stage, std::function<bool(int, int)> holds) {
    hold_ = std::move(stage);
    holds_ = std::move(holds);
    if (hold_) {
        hold_->setScreenSize(display_->width(), display_->height());
        hold_->addHook(Hook::draw, [this] {
            if (!drawFrames || !drawThisFrame_) return;
            display_->renderer().drawFrame(*hold_, display_->width(), display_->height());
            display_->present();
        });
    }
}

bool App::holding() const {
    return hold_ && holds_ && holds_(display_->width(), display_->height());
}

void App::resizeScreen(int width, int height) {
    if (display_->windowed() || width <= 0 || height <= 0) return;
    display_->resize(width, height);
    resized();
}

void App::draw() {
    applyVirtualCameras(*world_);
    if (drawFrames && drawThisFrame_) {
        display_->renderer().drawFrame(*world_, display_->width(), display_->height());
        display_->present();
    }
    // Pictures asked for ahead (the next stage) are made a few ms a frame.
    display_->renderer().warmStep(kWarmMillisecondsPerFrame);
}

void App::step(double dt) {
    const auto started = std::chrono::steady_clock::now();
    if (dt < 0) dt = fixedDt_ > 0 ? fixedDt_ : 1.0 / 60.0;
    Input in = pollEvents();
    if (holding()) {
        // The game waits: nothing of its world moves, not even real time.
        if (hold_->screenWidth() != display_->width() || hold_->screenHeight() != display_->height())
            hold_->setScreenSize(display_->width(), display_->height());
        hold_->frame(dt, {});
        ++frames_;
        return;
    }
    // One clock for scripted input: the world's real clock (real time times
    // --timescale), the one the autoplay reads when it queues a tap.
    const double worldDelta = dt * options_.timescale;
    if (!script_.empty()) {
        const Input scripted = script_.poll(world_->time().realTime + worldDelta);
        if (scripted.pointerDown || scripted.pointerUp) {
            in.pointerDown = in.pointerDown || scripted.pointerDown;
            in.pointerUp = in.pointerUp || scripted.pointerUp;
            pointer_ = scripted.pointerPosition;
        }
        in.backPressed = in.backPressed || scripted.backPressed;
        in.pointerPosition = pointer_;
    }
    const int loadsBefore = world_->sceneLoads();
    const long long photosBefore = render_->photosTaken();
    world_->frame(worldDelta, in);
    // A photo taken in an earlier frame comes back a band of rows a frame.
    render_->readStep();
    if (frameLog_) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
        // The frames a player waits on, named so the benchmark reads them directly.
        const char* event = frames_ == 0                               ? "first"
                            : render_->photosTaken() != photosBefore   ? "photo"
                            : world_->sceneLoads() != loadsBefore      ? "scene"
                                                                       : "";
        frameLog_->frame(frames_, took.count(), world_->sceneIndex(), render_->pictureCacheBytes(), event);
    }
    ++frames_;
}

namespace {

// The app as the frame runner sees it.
class AppFrames : public FrameTask {
public:
    explicit AppFrames(App& app) : app_(app) {}
    bool step() override { return app_.frame(); }
    double frameInterval() const override { return app_.frameInterval(); }

private:
    App& app_;
};

}  // namespace

bool App::frame() {
    if (finished_) return false;
    if (quitting() || (options_.frames >= 0 && frames_ >= options_.frames)) {
        finished_ = true;
        if (const int signal = quitSignal(); signal != 0)
            log::info("app: ", signalName(signal), ": closing as the window's close does");
        prefs_->flush();
        if (frameLog_) frameLog_->finish();
        return false;
    }
    const host::FramePlan plan = host::beforeFrame(*this);
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (plan.resumeClock || lastCounter_ == 0) lastCounter_ = now;
    if (!plan.run) return true;
    drawThisFrame_ = plan.draw;
    double dt = fixedDt_;
    if (dt <= 0) {
        dt = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
        lastCounter_ = now;
    }
    step(dt);
    if (perFrame_) perFrame_(*this);
    host::afterFrame(*this, plan.draw && drawFrames);
    drawThisFrame_ = true;
    return true;
}

double App::frameInterval() const {
    if (!display_->windowed() || (fixedDt_ > 0 && !host::pacesFixedSteps())) return 0;
    // With no target set, a window still keeps to 144 rather than spin.
    const int target = device_->targetFrameRate() > 0 ? device_->targetFrameRate() : 144;
    return 1.0 / target;
}

int App::run(std::function<void(App&)> perFrame) {
    setPerFrame(std::move(perFrame));
    AppFrames frames(*this);
    return runFramesHere(frames);
}

Image App::screenshot() {
    if (holding()) {
        display_->renderer().drawFrame(*hold_, display_->width(), display_->height());
        return display_->read();
    }
    applyVirtualCameras(*world_);
    auto shot = render_->screenshot();
    return shot ? *shot : Image{};
}

}  // namespace engine
