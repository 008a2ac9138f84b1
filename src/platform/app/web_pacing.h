// The browser's pacing, pure so that it is tested away from a page: when a
// step is drawn (only once the display has shown the last drawn one), and
// how long the timer waits before the next step (its due time on the
// target frame rate's schedule).
#pragma once

namespace engine {

class StepDrawing {
public:
    // A step is drawn anyway after this long without one (a page whose
    // display frames do not come).
    static constexpr double kLongestUndrawn = 0.1;

    // Whether the step at `now` (seconds) is drawn: the display has shown
    // `shownFrames` frames so far (below 0: it cannot tell); the first step
    // and one that resized the canvas (blank until drawn) always are.
    bool draw(double now, double shownFrames, bool first, bool resized);

private:
    double drawnAt_ = -2;  // the display frames shown when the last drawn step came
    double lastDrawn_ = 0;
};

// The browser's least delay for a timer set from a timer, ms.
constexpr double kLeastTimerMs = 4;

// How far behind its schedule the steps may fall and still make it up, ms.
// A picture the browser makes holds the page's thread for tens of ms, and
// the loading's bar fills by steps, not by time: lost steps would make the
// menu late by all the holds put together. A longer stall (a page frozen
// for seconds) is let go rather than run through in a rush.
constexpr double kMostMadeUpMs = 250;

// The wait, in ms from `started` (the frame's start), before the next frame;
// `due` (ms) moves on by `interval` each frame so that late timers are made
// up (at the least delay), never more than kMostMadeUpMs behind `now`.
// 0: the least delay.
int nextFrameWait(double& due, double started, double now, double interval);

}  // namespace engine
