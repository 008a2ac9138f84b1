// The browser host: the window is the page's canvas (its pixels are the
// page's size times the density below), following resizes
// and rotation; the clock stops while the page is hidden; after each frame
// the gallery's writer works a slice of the frame's spare time, and the
// storage is synced after each write of the preferences (a photo's sync the
// device asks for, and waits for, itself), and everything pending is written
// and synced at once when the page is hidden or left (vestalo_save_now, at
// the end).
//
// The canvas's density follows the frames (pixel_density.h): the device's
// own while they hold 30 a second, lower while they stay slower, changed at
// most once a scene; the game's screen is the canvas, the photo stays at
// the device's full density.
//
// The game steps at its target frame rate (the loading sets 140 a second),
// the display shows some 60: a step is drawn only once the display has
// shown the last drawn one (a display frame has passed since), so no frame
// is drawn that nobody sees. A step that resizes the canvas is always
// drawn (a resized canvas is blank until drawn).
//
// At most two drawn frames are with the GPU at a time (a fence after each,
// WebGL 2): while the GPU is behind, the browser's frame passes without a
// draw. Without that the page queues frames faster than a slow GPU draws
// them, and the next call that must wait for the GPU (a canvas resize, a
// shader's first link, a read-back) waits for the whole queue: seconds on a
// software GL, all of it one frozen frame.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "app.h"
#include "app_host.h"
#include "pixel_density.h"
#include "web_pacing.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "platform/render/display.h"
#include "platform/render/gpu_fence.h"
#include "platform/services/web/web_device.h"

namespace engine::host {

namespace {

// clang-format off
EM_JS(int, vestalo_page_width, (), {
    return typeof window === "undefined" ? 0 : Math.round(window.innerWidth);
});
EM_JS(int, vestalo_page_height, (), {
    return typeof window === "undefined" ? 0 : Math.round(window.innerHeight);
});
// One of the page's safe-area insets (0 left, 1 top, 2 right, 3 bottom), CSS pixels.
EM_JS(double, vestalo_safe_area_inset, (int side), {
    var insets = typeof Module === "undefined" ? null : Module.vestaloSafeArea;
    var v = insets ? Number(insets[side]) : 0;
    return isFinite(v) && v > 0 ? v : 0;
});
// Display frames so far: a requestAnimationFrame of its own counts them.
EM_JS(double, vestalo_display_frames, (), {
    if (typeof requestAnimationFrame !== "function") return -1;
    if (Module.vestaloDisplayFrames === undefined) {
        Module.vestaloDisplayFrames = 0;
        var tick = function () {
            Module.vestaloDisplayFrames++;
            requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
    }
    return Module.vestaloDisplayFrames;
});
// How many times the page was hidden so far (the page counts).
EM_JS(int, vestalo_hidden_count, (), {
    return Module.vestaloHiddenCount | 0;
});
EM_JS(int, vestalo_page_hidden, (), {
    return typeof document !== "undefined" && document.hidden ? 1 : 0;
});
EM_JS(void, vestalo_sync_storage, (), {
    if (typeof Module.vestaloSyncStorage === "function") Module.vestaloSyncStorage();
});
EM_JS(void, vestalo_first_frame, (), {
    if (Module.vestaloFirstFrame === undefined && typeof performance !== "undefined") {
        Module.vestaloFirstFrame = performance.now();
        if (typeof Module.onVestaloFirstFrame === "function") Module.onVestaloFirstFrame();
    }
});
EM_JS(double, vestalo_fixed_scale, (), {
    return +Module.vestaloFixedScale || 0;
});
// The first frame of each scene and of each stage within one, for the
// benchmark (performance.now()).
EM_JS(void, vestalo_scene_frame, (int scene, int stage), {
    if (typeof performance === "undefined") return;
    (Module.vestaloSceneFrames = Module.vestaloSceneFrames || []).push({ scene: scene, stage: stage, t: performance.now() });
});
// Each drawn frame's density, to whoever listens (the benchmark).
EM_JS(void, vestalo_frame_drawn, (double density), {
    if (typeof Module.onVestaloFrameDrawn === "function") Module.onVestaloFrameDrawn(density);
});
// Whether a check watches the touch targets (Module.vestaloWatchTargets),
// and where they are: a JSON list of [x, y, width, height, path], canvas
// pixels from the top left, with the canvas's size and the insets heard.
EM_JS(int, vestalo_watches_targets, (), {
    return Module.vestaloWatchTargets ? 1 : 0;
});
EM_JS(void, vestalo_touch_targets, (const char* json), {
    Module.vestaloTouchTargets = JSON.parse(UTF8ToString(json));
});
// clang-format on

using Clock = std::chrono::steady_clock;

// A display frame at 60 Hz, and the share of it the gallery's writer may
// take after the game's own work.
constexpr double kFrameBudget = 1.0 / 60.0;
constexpr double kLeastWriteSlice = 0.002;
constexpr double kMostWriteSlice = 0.004;
// Drawn frames the GPU may still be working on when the next is drawn; and
// how long frames may pass undrawn before one is drawn anyway.
constexpr int kFramesInFlight = 2;
constexpr double kLongestGpuWait = 0.5;
// After a photo the canvas's density does not hear of the frames for this
// long: the photo's frame, its read-back and the panel it opens are slow by
// themselves, and a step down there would remake every picture at once.
constexpr double kPhotoHold = 1.5;

struct HostState {
    App* app = nullptr;  // the launch running now
    int hiddenSeen = 0;
    long long prefWritesSynced = 0;
    Clock::time_point frameStarted;
    // The photo being written: its slices and the longest one.
    bool writing = false;
    int slices = 0;
    double longestSlice = 0, totalSlices = 0;
    std::unique_ptr<PixelDensity> density;
    Clock::time_point lastFrame;
    StepDrawing drawing;
    Clock::time_point started = Clock::now();
    int scene = -1;
    long long moment = -1;  // scene loads and stages so far
    long long photos = 0;
    // A mark after each drawn frame the GPU has not finished, oldest first.
    std::deque<std::unique_ptr<GpuFence>> framesWithGpu;
    // Since when frames pass undrawn for the GPU, and how many so far.
    bool gpuWaiting = false;
    Clock::time_point gpuWaitSince;
    long long gpuPassed = 0;
};

HostState state;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// True while the GPU has too many drawn frames: this display frame passes.
bool gpuBehind(Clock::time_point now) {
    auto& frames = state.framesWithGpu;
    while (!frames.empty() && frames.front()->passed()) frames.pop_front();
    if (static_cast<int>(frames.size()) < kFramesInFlight) {
        state.gpuWaiting = false;
        return false;
    }
    if (!state.gpuWaiting) {
        state.gpuWaiting = true;
        state.gpuWaitSince = now;
    }
    if (seconds(now - state.gpuWaitSince) >= kLongestGpuWait) {
        log::debug("web: the GPU has not finished a frame in ", static_cast<int>(kLongestGpuWait * 1000),
                   " ms; drawing anyway");
        frames.clear();  // a lost context's marks never pass
        state.gpuWaiting = false;
        return false;
    }
    if (++state.gpuPassed % 600 == 1) log::debug("web: frames passed while the GPU is behind: ", state.gpuPassed);
    return true;
}

}  // namespace

// A page's canvas has no window class.
void nameTheWindow() {}

void defaultWindowSize(int& width, int& height) {
    width = std::max(1, vestalo_page_width());
    height = std::max(1, vestalo_page_height());
    if (width <= 1 || height <= 1) {
        width = 1280;
        height = 576;
    }
}

std::unique_ptr<DesktopDevice> makeDevice(DesktopDeviceConfig config) {
    return std::make_unique<WebDevice>(std::move(config));
}

namespace {

// The canvas at `density` device pixels a CSS pixel of the page: the
// window's size is the canvas's pixels (SDL sets the canvas, its renderer
// follows and the game hears of it as of a window's size change); the
// page's style keeps it on the whole screen. Rotation and resizes come the
// same way: the page's size times the density. True when it resized the canvas.
bool applyDensity(App& app, SDL_Window* window, double density) {
    const int cssW = vestalo_page_width(), cssH = vestalo_page_height();
    if (cssW <= 0 || cssH <= 0) return false;
    const int w = std::max(1, static_cast<int>(std::lround(cssW * density)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * density)));
    const double device = state.density ? state.density->device() : density;
    app.world().setDeviceScreenSize(static_cast<int>(std::lround(cssW * device)),
                                    static_cast<int>(std::lround(cssH * device)));
    // The page's safe area at the canvas's density, as the game lays out in it.
    const double perCss = static_cast<double>(w) / cssW;
    const auto inset = [&](int side) { return static_cast<int>(std::lround(vestalo_safe_area_inset(side) * perCss)); };
    const SafeAreaInsets insets{inset(0), inset(1), inset(2), inset(3)};
    if (!(insets == app.world().safeAreaInsets())) {
        log::info("web: safe area insets ", insets.left, ",", insets.top, ",", insets.right, ",", insets.bottom,
                  " canvas pixels");
        app.world().setSafeAreaInsets(insets);
    }
    int nowW = 0, nowH = 0;
    SDL_GetWindowSize(window, &nowW, &nowH);
    if (nowW == w && nowH == h) return false;
    SDL_SetWindowSize(window, w, h);
    return true;
}

// The buttons a finger can press now (shown, interactable), each where it
// is hit (its look, when it has one), for a check that they are clear of
// the insets. A full-screen target (an advert's) is left out.
void publishTouchTargets(const World& world) {
    const int w = world.screenWidth(), h = world.screenHeight();
    const SafeAreaInsets& insets = world.safeAreaInsets();
    std::ostringstream json;
    json << "{\"width\":" << w << ",\"height\":" << h << ",\"insets\":[" << insets.left << "," << insets.top << ","
         << insets.right << "," << insets.bottom << "],\"scene\":" << world.sceneIndex() << ",\"targets\":[";
    bool first = true;
    world.forEachNode([&](const Node& node) {
        const auto* button = node.get<ui::Button>();
        if (!button || !button->shown() || !button->interactable) return;
        const ui::Widget& hit = button->image() ? static_cast<const ui::Widget&>(*button->image()) : *button;
        if (hit.fillsScreen) return;
        const ui::Widget::Rect r = hit.screenRect();
        if (!(r.width > 0 && r.height > 0) || !std::isfinite(r.x + r.y + r.width + r.height)) return;
        std::string path = node.name();
        for (const Node* up = node.parent(); up; up = up->parent()) path = up->name() + "/" + path;
        std::string quoted;
        for (const char c : path)
            if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) quoted += c;
        json << (first ? "" : ",") << "[" << r.x << "," << (static_cast<float>(h) - r.y - r.height) << "," << r.width
             << "," << r.height << ",\"" << quoted << "\"]";
        first = false;
    });
    json << "]}";
    vestalo_touch_targets(json.str().c_str());
}

}  // namespace

FramePlan beforeFrame(App& app) {
    FramePlan plan;
    const Clock::time_point now = Clock::now();
    state.frameStarted = now;
    state.app = &app;
    if (!state.density) {
        state.density = std::make_unique<PixelDensity>(emscripten_get_device_pixel_ratio(), vestalo_fixed_scale());
        state.lastFrame = now;
    }
    if (const int hidden = vestalo_hidden_count(); hidden != state.hiddenSeen) {
        state.hiddenSeen = hidden;
        plan.resumeClock = true;  // the time the page was away does not count
        state.density->pause();
    }
    // The interval runs from the last drawn frame, so the density hears of
    // frames the GPU made pass.
    if (vestalo_page_hidden() || (app.frames() > 0 && gpuBehind(now))) {
        plan.run = false;
        return plan;
    }
    const double interval = seconds(now - state.lastFrame);
    state.lastFrame = now;
    if (const long long photos = app.render().photosTaken(); photos != state.photos) {
        state.photos = photos;
        state.density->hold(kPhotoHold);
    }
    if (app.frames() > 1 && state.density->frame(interval)) {
        log::info("web: drawing at ", state.density->density(), " device pixels a CSS pixel (frames ",
                  state.density->density() < state.density->device() ? "slow" : "quick again", ")");
    }
    bool resized = false;
    if (SDL_Window* window = app.display().window()) resized = applyDensity(app, window, state.density->density());
    plan.draw = state.drawing.draw(seconds(now - state.started), vestalo_display_frames(), app.frames() == 0, resized);
    return plan;
}

void afterFrame(App& app, bool drawn) {
    if (drawn)
        if (auto fence = placeGpuFence(app.display().sdl())) state.framesWithGpu.push_back(std::move(fence));
    if (app.frames() == 1) vestalo_first_frame();
    if (vestalo_watches_targets()) publishTouchTargets(app.world());
    if (const double took = seconds(Clock::now() - state.frameStarted); took > 0.1)
        log::debug("web: frame ", app.frames(), " took ", static_cast<int>(took * 1000), " ms");
    if (drawn && state.density) vestalo_frame_drawn(state.density->density());
    // A new scene, or a new stage in one: its first second says nothing of
    // its drawing, and it may change the density once.
    const World& world = app.world();
    if (const long long moment = world.sceneLoads() + world.stages(); moment != state.moment) {
        state.moment = moment;
        state.scene = world.sceneIndex();
        if (state.density) state.density->sceneStarted();
        vestalo_scene_frame(state.scene, world.stages());
    }
    auto* device = dynamic_cast<DesktopDevice*>(&app.device());
    bool sync = false;
    if (device && device->writesPending()) {
        const double used = seconds(Clock::now() - state.frameStarted);
        const double slice = std::clamp(kFrameBudget - used, kLeastWriteSlice, kMostWriteSlice);
        const auto started = Clock::now();
        const bool left = device->runWrites(slice);
        const double took = seconds(Clock::now() - started);
        if (!state.writing) {
            state.writing = true;
            state.slices = 0;
            state.longestSlice = state.totalSlices = 0;
        }
        ++state.slices;
        state.longestSlice = std::max(state.longestSlice, took);
        state.totalSlices += took;
        if (!left) {
            log::info("web: gallery written in ", state.slices, " slices after frames (", state.totalSlices * 1000,
                      " ms in all, longest main-thread hold ", state.longestSlice * 1000, " ms)");
            state.writing = false;  // the device syncs its photos itself and waits to hear they landed
        }
    }
    // A new app (the next launch) syncs what the last one flushed on its way out.
    if (app.frames() == 1 || app.prefs().writes() != state.prefWritesSynced) {
        state.prefWritesSynced = app.prefs().writes();
        sync = true;
    }
    if (sync) vestalo_sync_storage();
}

bool pacesFixedSteps() { return true; }

void appGone(App& app) {
    if (state.app == &app) state.app = nullptr;
}

}  // namespace engine::host

// The page is being hidden or left (the page calls this on visibilitychange
// to hidden, pagehide and freeze): a hidden page gets no frames, and a
// phone's browser may discard it without a word, so what waits for frames
// goes to storage at once: the photo's last rows, the gallery's writes,
// the preferences, then a sync of the storage.
extern "C" EMSCRIPTEN_KEEPALIVE void vestalo_save_now() {
    using namespace engine;
    using namespace engine::host;
    if (!state.app) return;
    App& app = *state.app;
    const auto started = Clock::now();
    app.render().finishPhotos();  // a photo saves once its pixels are in
    bool wrote = false;
    if (auto* device = dynamic_cast<DesktopDevice*>(&app.device())) {
        while (device->writesPending()) {
            wrote = true;
            if (!device->runWrites(1.0)) break;
        }
    }
    app.prefs().flushIfDirty();
    state.prefWritesSynced = app.prefs().writes();
    state.writing = false;
    vestalo_sync_storage();
    log::info("web: the page is hidden or left: ", wrote ? "the gallery written and " : "",
              "the storage synced (", static_cast<int>(seconds(Clock::now() - started) * 1000), " ms)");
}

