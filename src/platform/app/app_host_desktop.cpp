// The desktop host: a window of landscape phone proportions, the desktop's
// stand-ins, and nothing left to do after a frame (the gallery writes on its
// own thread; files are on disk once written).
#include "app_host.h"

namespace engine::host {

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
