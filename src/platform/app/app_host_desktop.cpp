// The desktop host: a window of landscape phone proportions, the desktop's
// stand-ins, and nothing left to do after a frame (the gallery writes on its
// own thread; files are on disk once written).
#include "app_host.h"

#include <SDL.h>

#include <cstdlib>

namespace engine::host {

void nameTheWindow() {
    // A desktop matches a window to its entry by the window's class (X11)
    // or its app id (Wayland), both the desktop id; SDL takes them from
    // these variables when it starts. A class the player set stays.
    ::setenv("SDL_VIDEO_X11_WMCLASS", VESTALO_APP_ID, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", VESTALO_APP_ID, 0);
    // The name the sound server and the screen saver show.
    SDL_SetHint(SDL_HINT_APP_NAME, "Vestalo");
}

void defaultWindowSize(int& width, int& height) {
    width = 1280;
    height = 576;
}

std::unique_ptr<DesktopDevice> makeDevice(DesktopDeviceConfig config) {
    return std::make_unique<DesktopDevice>(std::move(config));
}

FramePlan beforeFrame(App&) { return {}; }

void afterFrame(App&, bool) {}

bool pacesFixedSteps() { return false; }

void appGone(App&) {}

}  // namespace engine::host
