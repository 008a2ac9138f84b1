// A headless stage for tests: a world with an in-memory preference store,
// the silent audio backend, recording phone and ad doubles, a manual clock
// and scripted taps. Tests build a small scene, then drive it:
//
//   engine::Harness h;
//   h.open([&](engine::World& w) { ... build nodes and controllers ... });
//   h.frame();              // the scene loads, controllers create and start
//   h.advance(1.0);         // one second of frames at 60 fps
//   h.tapAt(1800, 540);     // a tap on the next frame, in screen pixels
//
// Ad callbacks queued on the double are delivered in the frame's input
// phase, as the real service's are.
#pragma once

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/input.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"
#include "platform/services/recording_ads.h"
#include "platform/services/recording_device.h"
#include "platform/ui/ui.h"

namespace engine {

class Harness {
public:
    explicit Harness(int screenWidth = 2400, int screenHeight = 1080) {
        world.services().prefs = &prefs;
        world.services().audio = &audio;
        world.services().device = &device;
        world.services().ads = &ads;
        world.setScreenSize(screenWidth, screenHeight);
        world.drawEnabled = false;
        world.addHook(Hook::input, [this] {
            audio.setClock(world.time().realTime, world.time().frameCount);
            audio.update(world.time().unscaledDeltaTime);
            ads.deliver();
        });
        ui::installPointerDispatch(world);
    }

    void open(SceneBuilder builder) { world.openScene(std::move(builder)); }
    void loadScene(int buildIndex) { world.loadScene(buildIndex); }

    // One frame of dt real seconds with the taps queued for it.
    void frame(double dt = 1.0 / 60.0) {
        Input in = next_;
        in.pointerPosition = pointer_;
        next_ = {};
        world.frame(dt, in);
    }
    // Frames of dt until `seconds` of real time have passed.
    void advance(double seconds, double dt = 1.0 / 60.0) {
        const long long frames = std::llround(seconds / dt);
        for (long long i = 0; i < frames; ++i) frame(dt);
    }
    // The primary pointer goes down at (x, y) screen pixels on the next frame.
    void tapAt(float x, float y) {
        next_.pointerDown = true;
        pointer_ = {x, y};
    }
    // The pointer lets go at (x, y) on the next frame (after a tapAt: a swipe
    // when it moved, the end of a tap when not).
    void releaseAt(float x, float y) {
        next_.pointerUp = true;
        pointer_ = {x, y};
    }
    void back() { next_.backPressed = true; }
    // Press a button by node path, as a tap on it would, on the next frame.
    void tapWidget(const std::string& path) { ui::tap(world, path); }

    PrefStore prefs;
    AudioSystem audio{AudioSystem::Backend::silent};
    RecordingDevice device;
    RecordingAds ads;
    World world;  // last: destroyed first, while the services still exist

private:
    Input next_;
    Vec2 pointer_{};
};

}  // namespace engine
