#include "pet_offer_life.h"

#include <algorithm>
#include <cmath>

namespace scenes {

namespace {
constexpr float kPi = 3.14159265f;
}

float PetOfferLife::lookAt(double t) {
    if (t < 0) return 1;
    if (t < kPopSeconds) {
        // From small to a little too big and back: a pop.
        const float u = static_cast<float>(t / kPopSeconds);
        return 0.55f + 0.45f * u + 0.25f * std::sin(u * kPi);
    }
    // A rest, then a wiggle, again and again.
    const double since = std::fmod(t - kPopSeconds, kWiggleEvery) - (kWiggleEvery - kWiggleSeconds);
    if (since > 0) {
        const float u = static_cast<float>(since / kWiggleSeconds);
        return 1 + 0.08f * std::sin(u * 3 * kPi) * (1 - u);
    }
    return 1;
}

void PetOfferLife::onUpdate() {
    engine::Node* shown = nullptr;
    for (engine::Node* button : buttons)
        if (button && button->activeSelf()) shown = button;

    engine::Node* before = offered_.get();
    if (shown != before) {
        if (before) before->setLocalScale({1, 1, 1});
        offered_ = shown ? shown->weak() : engine::Weak<engine::Node>{};
        offeredAt_ = time().realTime;
        if (shown && pop) pop->play();
    }
    if (shown) {
        const float s = lookAt(time().realTime - offeredAt_);
        shown->setLocalScale({s, s, 1});
    }

    // The arm eases up towards the offer and back down once it is gone.
    const float target = shown ? 1.0f : 0.0f;
    const float step = std::min(1.0f, time().unscaledDeltaTime * 5.0f);
    const float was = arm_;
    arm_ += (target - arm_) * step;
    if (pointingArm && (arm_ > 0.001f || was > 0.001f)) pointingArm->setRotationZ(pointDegrees * arm_);
}

}  // namespace scenes
