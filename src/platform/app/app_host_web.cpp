// The browser host: the window is the page's canvas at the page's size (the
// canvas's pixels are that size times devicePixelRatio), following resizes
// and rotation; the clock stops while the page is hidden; after each frame
// the gallery's writer works a slice of the frame's spare time, and the
// storage is synced after each write of the preferences or a photo.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <chrono>

#include "app.h"
#include "app_host.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/render/display.h"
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
// clang-format on

using Clock = std::chrono::steady_clock;

// A display frame at 60 Hz, and the share of it the gallery's writer may
// take after the game's own work.
constexpr double kFrameBudget = 1.0 / 60.0;
constexpr double kLeastWriteSlice = 0.002;
constexpr double kMostWriteSlice = 0.004;

struct HostState {
    int hiddenSeen = 0;
    long long prefWritesSynced = 0;
    Clock::time_point frameStarted;
    // The photo being written: its slices and the longest one.
    bool writing = false;
    int slices = 0;
    double longestSlice = 0, totalSlices = 0;
};

HostState state;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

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

bool beforeFrame(App& app, bool& resumeClock) {
    state.frameStarted = Clock::now();
    if (const int hidden = vestalo_hidden_count(); hidden != state.hiddenSeen) {
        state.hiddenSeen = hidden;
        resumeClock = true;  // the time the page was away does not count
    }
    if (vestalo_page_hidden()) return false;
    // The page's size is the window's: rotation and resizes reach the game
    // as the window's size change.
    if (SDL_Window* window = app.display().window()) {
        const int w = vestalo_page_width(), h = vestalo_page_height();
        int now_w = 0, now_h = 0;
        SDL_GetWindowSize(window, &now_w, &now_h);
        if (w > 0 && h > 0 && (w != now_w || h != now_h)) SDL_SetWindowSize(window, w, h);
    }
    return true;
}

void afterFrame(App& app) {
    if (app.frames() == 1) vestalo_first_frame();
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
            state.writing = false;
            sync = true;
        }
    }
    // A new app (the next launch) syncs what the last one flushed on its way out.
    if (app.frames() == 1 || app.prefs().writes() != state.prefWritesSynced) {
        state.prefWritesSynced = app.prefs().writes();
        sync = true;
    }
    if (sync) vestalo_sync_storage();
}

}  // namespace engine::host
