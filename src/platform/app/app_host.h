// What the app runner asks of the platform it runs on, one file per platform
// (app_host_desktop.cpp, app_host_web.cpp): the window's size when none was
// asked for, the phone's services, and the work a frame leaves behind.
#pragma once

#include <memory>

#include "platform/services/desktop_device.h"

namespace engine {

class App;

namespace host {

// The window to open when no size was asked for.
void defaultWindowSize(int& width, int& height);
// The phone's services for this platform.
std::unique_ptr<DesktopDevice> makeDevice(DesktopDeviceConfig config);
// Before a frame: false to skip it (the page is hidden); resumeClock is set
// when the clock must not count the time since the last frame.
bool beforeFrame(App& app, bool& resumeClock);
// After a frame: background work in slices, storage syncs.
void afterFrame(App& app);

}  // namespace host
}  // namespace engine
