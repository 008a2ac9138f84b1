#include "pixel_density.h"

#include <algorithm>
#include <cmath>

namespace engine {

PixelDensity::PixelDensity(double device, double fixed) {
    if (!(device > 0) || !std::isfinite(device)) device = 1;
    if (fixed > 0 && std::isfinite(fixed)) {
        steps_ = {std::clamp(fixed, 0.25, 8.0)};
        fixed_ = true;
        return;
    }
    // A device of 2.6 gives 2.6, 2, 1.5, 1; the margin drops near duplicates, so 1.52 gives 1.52,
    // 1.
    steps_ = {device};
    for (double s : {2.0, 1.5, 1.0})
        if (s < device - 0.05) steps_.push_back(s);
}

double PixelDensity::median() const {
    std::vector<double> sorted(recent_.begin(), recent_.end());
    if (sorted.empty()) return 0;
    // An even count takes the upper middle: of 10, 20, 30, 40 it is 30.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    return sorted[sorted.size() / 2];
}

void PixelDensity::forget() {
    recent_.clear();
    recentSum_ = 0;
    quickFor_ = 0;
    slowRun_ = 0;
    slowRunFrames_ = 0;
    quickInRow_ = 0;
}

bool PixelDensity::slowFor(double seconds) {
    // A run of slow frames, through the odd quick one, while fewer than 30
    // a second come on the whole; a few quick ones in a row end it.
    if (seconds > kSlowInterval) {
        quickInRow_ = 0;
    } else {
        if (slowRunFrames_ == 0) return false;
        ++quickInRow_;
    }
    // A stall counts as one slow frame, not as a second of them.
    slowRun_ += std::min(seconds, kLongestCounted);
    ++slowRunFrames_;
    if (quickInRow_ >= kQuickEndsARun || slowRun_ <= kSlowInterval * slowRunFrames_) {
        slowRun_ = 0;
        slowRunFrames_ = 0;
        quickInRow_ = 0;
        return false;
    }
    return seconds > kSlowInterval && slowRun_ >= kSlowFor;
}

bool PixelDensity::change(int step) {
    triedUp_ = step < step_;
    sinceUp_ = 0;
    step_ = step;
    changedThisScene_ = true;
    forget();
    settling_ = kSettle;
    return true;
}

void PixelDensity::hold(double seconds) {
    forget();
    settling_ = std::max(settling_, seconds);
}

void PixelDensity::sceneStarted() {
    changedThisScene_ = false;
    hold(kSceneStart);
}

bool PixelDensity::frame(double seconds) {
    if (fixed_ || steps_.size() < 2) return false;
    if (skipNext_ || !(seconds > 0) || !std::isfinite(seconds)) {
        skipNext_ = false;
        return false;
    }
    // A stall of seconds (a tab in the background, a debugger) says nothing of the drawing.
    seconds = std::min(seconds, 1.0);
    if (settling_ > 0) {
        settling_ -= seconds;
        return false;
    }
    sinceUp_ += seconds;
    recent_.push_back(seconds);
    recentSum_ += seconds;
    while (recent_.size() > 3 && recentSum_ - recent_.front() >= kSlowFor) {
        recentSum_ -= recent_.front();
        recent_.pop_front();
    }
    const bool slow = slowFor(seconds);
    // A step up that did not hold (slow again soon after): wait longer
    // before the next try, whether or not this scene may step down now.
    if (slow && triedUp_ && sinceUp_ < 2 * kQuickFor) {
        waitUp_ = std::min(kLongestWaitUp, waitUp_ * 2);
        triedUp_ = false;
    }
    if (changedThisScene_) return false;
    const double typical = median();
    if (slow && step_ + 1 < static_cast<int>(steps_.size())) return change(step_ + 1);
    if (typical < kQuick * kBudget) quickFor_ += seconds;
    else quickFor_ = 0;
    if (step_ > 0 && quickFor_ >= waitUp_) return change(step_ - 1);
    return false;
}

}  // namespace engine
