// The browser's pacing: a step is drawn once the display has shown the last
// drawn one (always the first, a resize, or when the display cannot tell or
// has not shown a frame for a while), and the timer keeps the steps to the
// target frame rate, making up late timers without running away.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/app/web_pacing.h"

namespace engine {
namespace {

// One step: when (s), the display frames shown so far, whether it resized.
struct Step {
    double at;
    double shown;
    bool resized;
    bool drawn;
};

struct DrawCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(StepDrawing, DrawsOnlyWhatTheDisplayWillShow) {
    const std::vector<DrawCase> cases = {
        {"two steps a display frame: the first after each is drawn",
         {{0.000, 0, false, true}, {0.007, 0, false, false}, {0.014, 0, false, false},
          {0.017, 1, false, true}, {0.024, 1, false, false}, {0.033, 2, false, true}}},
        {"steps slower than the display: each is drawn",
         {{0.000, 0, false, true}, {0.020, 1, false, true}, {0.040, 2, false, true}, {0.060, 4, false, true}}},
        {"a resized canvas is drawn in the same display frame",
         {{0.000, 0, false, true}, {0.007, 0, true, true}, {0.014, 0, false, false}}},
        {"no display frames to count: every step is drawn",
         {{0.000, -1, false, true}, {0.007, -1, false, true}, {0.014, -1, false, true}}},
        {"display frames stopped: drawn again after a tenth of a second",
         {{0.000, 3, false, true}, {0.050, 3, false, false}, {0.099, 3, false, false},
          {0.100, 3, false, true}, {0.150, 3, false, false}}},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        StepDrawing drawing;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(drawing.draw(s.at, s.shown, i == 0, s.resized), s.drawn) << "step " << i << " at " << s.at;
        }
    }
}

// Frames whose timers fire when asked (plus `late` ms) and whose work takes
// `work` ms: the times they start.
std::vector<double> starts(int frames, double interval, double work, double late) {
    std::vector<double> at;
    double due = 0, now = 0;
    for (int i = 0; i < frames; ++i) {
        at.push_back(now);
        const double started = now;
        now += work;
        const int wait = nextFrameWait(due, started, now, interval);
        // The browser's timer: from the frame's start, never under its least delay after the frame.
        now = std::max(started + wait, now + kLeastTimerMs) + late;
    }
    return at;
}

TEST(NextFrameWait, KeepsTheTargetRateAndMakesUpLateTimers) {
    struct Case {
        const char* name;
        double work, late;
        double fromSeconds, toSeconds;  // 140 steps take this long
    };
    const double interval = 1000.0 / 140;
    for (const Case& c : std::vector<Case>{
             {"quick steps wait out the interval", 1.0, 0.0, 0.99, 1.01},
             {"late timers are made up", 1.0, 0.9, 0.99, 1.04},
             {"steps that last the interval follow at the least delay", 6.0, 0.0, 1.4, 1.5},
         }) {
        SCOPED_TRACE(c.name);
        const std::vector<double> at = starts(141, interval, c.work, c.late);
        const double took = (at.back() - at.front()) / 1000.0;
        EXPECT_GE(took, c.fromSeconds);
        EXPECT_LE(took, c.toSeconds);
    }
}

// A frame held (a picture's bitmap, or a page frozen for seconds), then
// frames of 1 ms work for a second: the steps a second after the hold. A
// hold is made up whole, at the least delay, so the steps are as many as the
// time asks; of a stall only kMostMadeUpMs is made up.
TEST(NextFrameWait, HoldsAreMadeUpAStallIsLetGo) {
    const double interval = 1000.0 / 140;
    struct Case {
        const char* name;
        double hold;
        double lostMs;  // time whose steps never run
    };
    for (const Case& c : std::vector<Case>{
             {"a 40 ms hold is made up", 40, 0},
             {"a 100 ms hold is made up", 100, 0},
             {"of a two seconds' stall only the last part is made up", 2000, 2000 - kMostMadeUpMs},
         }) {
        SCOPED_TRACE(c.name);
        double due = 0;
        (void)nextFrameWait(due, 0, 1, interval);  // the held frame
        double now = c.hold;
        int steps = 1;
        while (now < c.hold + 1000) {
            const double started = now;
            now += 1;
            now = std::max(started + nextFrameWait(due, started, now, interval), now + kLeastTimerMs);
            ++steps;
        }
        const double expected = (now - c.lostMs) / interval;
        EXPECT_NEAR(steps, expected, 2);
    }
}

}  // namespace
}  // namespace engine
