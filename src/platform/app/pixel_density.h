// How many canvas pixels a CSS pixel gets in the browser: the device's own
// density while frames keep up; a step lower (2, 1.5, then 1) when frame
// times stay over the display's budget; a step back up once they have
// been well under it for a while (longer after each step up that failed).
// A fixed density (?scale=) never moves.
//
// Pure: frame intervals in, a density out; the host applies it to the
// canvas. Photos are not affected (they are made at the full density).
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

    // A display frame at 60 Hz; over `kSlow` of it is slow, under `kQuick`
    // is quick enough to try a step up.
    static constexpr double kBudget = 1.0 / 60.0;
    static constexpr double kSlow = 1.35;
    static constexpr double kQuick = 1.1;
    // How long frames must stay slow to step down, quick to step up, and
    // how long a change settles before frames count again.
    static constexpr double kSlowFor = 0.75;
    static constexpr double kQuickFor = 4.0;
    static constexpr double kSettle = 0.5;
    static constexpr double kLongestWaitUp = 60.0;

private:
    bool change(int step);
    double median() const;

    std::vector<double> steps_;
    int step_ = 0;
    bool fixed_ = false;
    bool skipNext_ = false;
    std::deque<double> recent_;  // intervals over the last kSlowFor seconds
    double recentSum_ = 0;
    double settling_ = 0;        // seconds left before frames count
    double quickFor_ = 0;        // seconds frames have been quick
    double waitUp_ = kQuickFor;  // quick time a step up needs now
    bool triedUp_ = false;       // the last change was a step up
    double sinceUp_ = 0;
};

}  // namespace engine
