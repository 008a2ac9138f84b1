// The app runner: from the command line's options it opens a window (or a
// headless software screen), fills in the world's services (preferences in
// the data directory, the log file, sound, the desktop phone and ad
// stand-ins, rendering), turns SDL events into the world's input, and runs
// the frame loop on the real clock or a fixed step.
//
//   engine::App app(options);
//   app.world().registerScene(0, buildMenu);
//   app.world().loadScene(0);
//   return app.run();
//
// One frame: events -> Input (a press is pointerDown at its position in
// screen pixels, bottom-left origin; Escape or the Android back key is
// backPressed; a resize sets the world's screen size), then World::frame,
// whose draw phase applies the virtual cameras, draws and presents. frame()
// is one display frame (the clock, the step, the per-frame work); the frame
// runner calls it (frame_runner.h): a loop on the desktop, the browser's
// frame callback in a page. It stops on window close, DeviceServices::quit(),
// or after --frames; the preferences are flushed on the way out. With
// --frame-log every frame's time, scene and memory go to a file (and
// headless frames are drawn).
//
// A hold stage (setHoldStage) stands in for the game while the screen has a
// shape the game does not play in: the game's world is then not stepped at
// all (its clocks hold, no input reaches it) and the hold stage is drawn
// instead, until a resize gives the screen a shape that fits again.
//
// Only one game runs on a data folder at a time (DataFolderLock): an App
// that cannot take the folder's lock, because another game holds it or for
// any other reason, throws a StartError (exit 1) saying why; so does one
// whose --frame-log cannot be written (exit 2). SIGTERM, SIGINT and SIGHUP
// (once installQuitSignals() ran) end the loop after the frame in hand, as
// the window's close does.
//
// Must never: read the wall clock for game logic (the world gets deltas),
// or block a frame on the gallery's disk writes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "options.h"
#include "platform/core/input.h"
#include "platform/render/image.h"

namespace engine {

class World;
class PrefStore;
class AudioSystem;
class DeviceServices;
class AdService;
class Display;
class Renderer;
class SdlRenderService;
class DataFolderLock;
class FrameLog;

// Why an App could not start, and the process's exit code for it.
struct StartError : std::runtime_error {
    StartError(const std::string& message, int code) : std::runtime_error(message), exitCode(code) {}
    int exitCode;
};

class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    World& world() { return *world_; }
    const AppOptions& options() const { return options_; }
    bool headless() const;
    // Frames advance by a fixed step (--fixed-dt, or 1/60 with --autoplay).
    bool manualClock() const { return fixedDt_ > 0; }

    PrefStore& prefs() { return *prefs_; }
    AudioSystem& audio() { return *audio_; }
    DeviceServices& device() { return *device_; }
    AdService& ads() { return *ads_; }
    Display& display() { return *display_; }
    Renderer& renderer();
    SdlRenderService& render() { return *render_; }
    // Taps and back presses at given times of the world's real clock
    // (world().time().realTime, which --timescale scales), merged into the
    // input (autoplay, scripted runs).
    ScriptedInput& script() { return script_; }

    // Whether frames are drawn. A window always draws; headless runs draw
    // only when asked (screenshots, tests), the cameras still apply.
    bool drawFrames = true;

    // Runs frames here until quit; perFrame runs after each frame. Returns
    // the process's exit code.
    int run(std::function<void(App&)> perFrame = {});
    // What runs after each frame (the autoplay's next tap, a screenshot).
    void setPerFrame(std::function<void(App&)> perFrame) { perFrame_ = std::move(perFrame); }
    // One display frame on this app's clock: the step, then the per-frame
    // work. False once the app is done (then the preferences are flushed).
    bool frame();
    // The least time a frame lasts: a window on the real clock keeps to the
    // target rate; headless runs go as fast as they can, and so do fixed
    // steps where the platform lets them (the desktop's, not a page's).
    double frameInterval() const;
    // One frame of dt real seconds (the fixed step when dt < 0).
    void step(double dt = -1);
    long long frames() const { return frames_; }
    void requestQuit() { quit_ = true; }
    bool quitting() const;
    // The frame log could not be written to the end (logged when it happened).
    bool frameLogFailed() const;

    // The screen as the player sees it, drawn now.
    Image screenshot();

    // While holds(width, height) is true for the screen, `stage` is stepped
    // and drawn instead of the game's world.
    void setHoldStage(std::unique_ptr<World> stage, std::function<bool(int, int)> holds);
    bool holding() const;
    // Headless: a new screen size, as a resized window gives (a window
    // follows its own size).
    void resizeScreen(int width, int height);

private:
    Input pollEvents();
    void draw();
    void resized();

    AppOptions options_;
    std::shared_ptr<DataFolderLock> dataLock_;  // held from the start to the very end
    double fixedDt_ = 0;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<SdlRenderService> render_;
    std::unique_ptr<DeviceServices> device_;
    std::unique_ptr<AdService> ads_;
    ScriptedInput script_;
    std::unique_ptr<World> hold_;
    std::function<bool(int, int)> holds_;
    std::unique_ptr<FrameLog> frameLog_;  // --frame-log
    bool drawThisFrame_ = true;           // false while the platform has the frame stepped only
    Vec2 pointer_{};
    bool fingerDown_ = false;
    bool mouseHeld_ = false;
    std::int64_t finger_ = 0;  // the finger that is down
    bool quit_ = false;
    bool sdlStarted_ = false;
    long long frames_ = 0;
    std::function<void(App&)> perFrame_;
    std::uint64_t lastCounter_ = 0;  // the real clock at the last frame (0: none yet)
    bool finished_ = false;
};

}  // namespace engine
