/*
 * Decides per step whether to draw and how long to wait, from state kept between calls.
 */
#include "web_pacing.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool StepDrawing::draw(double now, double shownFrames, bool first, bool resized) {
    const bool drawn = first || resized || shownFrames < 0 || shownFrames != drawnAt_ ||
                       now - lastDrawn_ >= kLongestUndrawn;
    if (drawn) {
        // A skipped step changes neither field, so kLongestUndrawn counts from the last drawn one.
        drawnAt_ = shownFrames;
        lastDrawn_ = now;
    }
    return drawn;
}

int nextFrameWait(double& due, double started, double now, double interval) {
    due = std::max(due + interval, now - kMostMadeUpMs);
    // With started 100, now 103 and due 116.7, 13.7 ms remain, so it returns 16, counted from
    // started.
    return due - now >= kLeastTimerMs ? static_cast<int>(std::floor(due - started)) : 0;
}

}  // namespace engine
