// What the app runner asks of the platform it runs on, one file per platform
// (app_host_desktop.cpp, app_host_web.cpp): the window's names and its size
// when none was asked for, the phone's services, and the work a frame leaves
// behind.
#pragma once

#include <memory>

#include "platform/services/desktop_device.h"

namespace engine {

class App;

namespace host {

// Before the video starts: the names the desktop knows the game's window by.
void nameTheWindow();
// The window to open when no size was asked for.
void defaultWindowSize(int& width, int& height);
// The phone's services for this platform.
std::unique_ptr<DesktopDevice> makeDevice(DesktopDeviceConfig config);
// What the platform says of the frame about to start.
struct FramePlan {
    bool run = true;           // false: the frame is skipped (the page is hidden)
    bool resumeClock = false;  // the clock must not count the time since the last frame
    bool draw = true;          // false: it is stepped but not drawn (the display has not shown the last one)
};
FramePlan beforeFrame(App& app);
// After a frame (drawn or not): background work in slices, storage syncs.
void afterFrame(App& app, bool drawn);
// The app is going (its last frame is done): the platform lets go of it.
void appGone(App& app);
// Whether a fixed step keeps to the target frame rate too: a page is always
// watched, while the desktop's fixed steps (tests, the headless autoplay)
// run as fast as they can.
bool pacesFixedSteps();

}  // namespace host
}  // namespace engine
