/*
 * onStart applies the device settings and empties the bar; onUpdate then advances it and, once it
 * is full, uses check_load_is_done as a latch around the scene request.
 */
#include "first_screen_controller.h"

#include "Game_level_menu_controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/device.h"

namespace {
// 181 steps leave the bar just short of full; the 182nd is clamped to 1.
constexpr float kFillPerFrame = 0.0055f;
constexpr int kTargetFrameRate = 140;
}  // namespace

void first_screen_controller::onStart() {
    engine::DeviceServices* device = world().services().device;
    if (!device)
        engine::log::warning("loading screen: no device services for the display settings");
    // The flag is static, so a value set in an earlier scene would otherwise carry over.
    Game_level_menu_controller::check_pause_is_true = false;
    if (device) device->setScreenSleepNever();
    if (device) device->setMultiTouch(false);
    check_load_is_done = false;
    if (device) device->setTargetFrameRate(kTargetFrameRate);
    if (bar) {
        bar->setValue(0);
    } else {
        engine::log::warning("loading screen has no bar: the next scene is never loaded");
    }
}

void first_screen_controller::onUpdate() {
    if (!bar) return;
    if (bar->value() < 1) bar->setValue(bar->value() + kFillPerFrame);
    // The exact comparison relies on the clamp: 181 steps give about 0.9955, and the next would
    // give 1.001 but is held at 1.
    if (bar->value() == 1 && !check_load_is_done) {
        world().loadScene(load);
        check_load_is_done = true;
    }
}
