// How many canvas pixels a CSS pixel gets in the browser. Crisp first, then
// smooth: this is a dress-up game, and a sharp picture at 30 frames a second
// beats a soft one at 60. So the canvas starts at the device's own density
// and steps down (2, 1.5, then 1) only when frames stay slower than 30 a
// second for a second or more; a step back up once they have been well
// under the display's budget for a while (longer after each step up that
// failed).
//
// - Each step remakes every picture and softens the screen, so the density
//   changes at most once a scene, and never in a scene's first second (its
//   pictures are being made) or around the photo (slow by itself).
// - Since a step needs the frames slow at the density it leaves, a screen
//   of density 2 or more never goes below 1.5 while 30 frames a second
//   hold there.
// - A fixed density (?scale=) never moves.
//
// Pure: frame intervals in, a density out; the host applies it to the
// canvas. An interval runs from one drawn frame to the next, so the frames
// the page let pass while the GPU was behind (its fences) count in it.
// Photos are not affected (they are made at the full density).
#pragma once

#include <deque>
#include <vector>

namespace engine {

class PixelDensity {
public:
    // `device`: the screen's pixels per CSS pixel; `fixed` > 0 pins it.
    explicit PixelDensity(double device, double fixed = 0);

    double density() const { return steps_[static_cast<std::size_t>(step_)]; }
    double device() const { return steps_.front(); }
    // The densities it may use, highest first.
    const std::vector<double>& steps() const { return steps_; }

    // One frame `seconds` after the last one; true when the density changed.
    bool frame(double seconds);
    // The page was away (hidden): the next interval does not count.
    void pause() { skipNext_ = true; }
    // A moment whose frames say nothing of the scene's drawing (the photo,
    // and the panel it opens): the next `seconds` of frames do not count,
    // nor do the frames before.
    void hold(double seconds);
    // A new scene (or a new stage within one, as the show after the
    // dress-up): its first second does not count, and it may change the
    // density once.
    void sceneStarted();

    // Slow: frames stay over this (under 30 a second) for kSlowFor seconds.
    static constexpr double kSlowInterval = 1.0 / 30.0;
    static constexpr double kSlowFor = 1.0;
    // Quick frames in a row that end a slow run; the most one frame adds to it.
    static constexpr int kQuickEndsARun = 3;
    static constexpr double kLongestCounted = 0.1;
    // Quick enough to try a step up: under kQuick of a 60 Hz display's frame
    // for kQuickFor seconds.
    static constexpr double kBudget = 1.0 / 60.0;
    static constexpr double kQuick = 1.1;
    static constexpr double kQuickFor = 4.0;
    // A scene's first frames, and how long a change settles before frames
    // count again.
    static constexpr double kSceneStart = 1.0;
    static constexpr double kSettle = 0.5;
    static constexpr double kLongestWaitUp = 60.0;

private:
    bool change(int step);
    double median() const;
    void forget();
    // This frame ends a slow run of kSlowFor seconds.
    bool slowFor(double seconds);

    std::vector<double> steps_;
    int step_ = 0;
    bool fixed_ = false;
    bool skipNext_ = false;
    bool changedThisScene_ = false;
    std::deque<double> recent_;  // intervals over the last kSlowFor seconds (for a step up)
    double recentSum_ = 0;
    double slowRun_ = 0;         // the slow run so far: its seconds and frames
    int slowRunFrames_ = 0;
    int quickInRow_ = 0;
    double settling_ = 0;        // seconds left before frames count
    double quickFor_ = 0;        // seconds frames have been quick
    double waitUp_ = kQuickFor;  // quick time a step up needs now
    bool triedUp_ = false;       // the last change was a step up
    double sinceUp_ = 0;
};

}  // namespace engine
