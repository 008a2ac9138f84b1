// Input as the game reads it: did the primary pointer go down this frame,
// is it still held down at the frame's end, where is it (screen pixels,
// origin at the bottom-left corner, y up), and did the back key (Escape on
// the desktop) go down this frame.
//
// ScriptedInput plays taps at given real times; tests and the autoplay use it.
// A scripted tap is a quick one: down and up again within its frame.
#pragma once

#include <deque>

#include "math.h"

namespace engine {

struct Input {
    bool pointerDown = false;
    // The primary pointer went up this frame (at pointerPosition): where a
    // swipe ends.
    bool pointerUp = false;
    // Still down once this frame's events are read (a finger resting on the
    // glass); false for a tap that went down and up within the frame.
    bool pointerHeld = false;
    Vec2 pointerPosition{};
    bool backPressed = false;
};

class ScriptedInput {
public:
    void tapAt(double realTime, Vec2 screen) { events_.push_back({realTime, screen, false}); }
    void backAt(double realTime) { events_.push_back({realTime, {}, true}); }
    // The pointer lets go at `screen` (a tap's end, or a swipe's when it moved).
    void releaseAt(double realTime, Vec2 screen) { events_.push_back({realTime, screen, false, true}); }
    bool empty() const { return events_.empty(); }
    // The input of a frame at realTime: at most one tap and one back press;
    // the pointer stays where the last tap left it.
    Input poll(double realTime) {
        Input in;
        in.pointerPosition = lastPosition_;
        bool tapped = false, back = false, released = false;
        for (auto it = events_.begin(); it != events_.end();) {
            if (it->time > realTime + 1e-9) {
                ++it;
                continue;
            }
            if (it->back && !back) {
                back = in.backPressed = true;
            } else if (it->up) {
                // Never in the frame of its own press, and one a frame.
                if (tapped || released) {
                    ++it;
                    continue;
                }
                released = in.pointerUp = true;
                in.pointerPosition = lastPosition_ = it->position;
            } else if (!it->back && !tapped && !released) {
                tapped = in.pointerDown = true;
                in.pointerPosition = lastPosition_ = it->position;
            } else {
                ++it;  // a second event of the same kind waits for the next frame
                continue;
            }
            it = events_.erase(it);
        }
        return in;
    }

private:
    struct Event {
        double time;
        Vec2 position;
        bool back;
        bool up = false;
    };
    std::deque<Event> events_;
    Vec2 lastPosition_{};
};

}  // namespace engine
