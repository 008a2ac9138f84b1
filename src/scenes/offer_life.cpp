/*
 * Animates the choice step from the clock: OfferLife swells and sways the offered groups and runs
 * the hint hand off an idle timer, LeftoverPop fires one trigger when the step ends, and
 * PraisePlace turns a world spot into a canvas position each frame.
 */
#include "offer_life.h"

#include "platform/core/world.h"
#include "platform/ui/ui.h"

#include <cmath>

namespace scenes {

namespace {
constexpr float kPi = 3.14159265f;
constexpr double kBreathPeriod = 1.5;  // seconds
constexpr float kBreathDepth = 0.05f;
constexpr float kSwayDegrees = 3.0f;

float smooth(float t) { return t * t * (3 - 2 * t); }
}  // namespace

// Odd groups run half a period behind even ones: at t = 0.375 group 0 is at 1.05 and group 1 at
// 0.95.
float OfferLife::breath(double t, int index) {
    const double phase = 2 * kPi * t / kBreathPeriod + (index % 2) * kPi;
    return 1 + kBreathDepth * static_cast<float>(std::sin(phase));
}

void OfferLife::onStart() {
    if (hand) hand->setActive(false);
    idleSince_ = time().realTime;
}

void OfferLife::onUpdate() {
    const double now = time().realTime;
    int index = 0;
    for (engine::Node* group : breathing) {
        if (!group) continue;
        const float s = breath(now, index);
        group->setLocalScale({s, s, 1});
        // The sway takes two breaths, 3 seconds, for one swing to both sides.
        const double sway = std::sin(2 * kPi * now / (kBreathPeriod * 2) + index * kPi);
        group->setRotationZ(kSwayDegrees * static_cast<float>(sway));
        ++index;
    }

    const bool wait = waiting && waiting();
    // A wait that has just begun restarts the timer too, so idle time from before it doesn't
    // count: waiting from second 10 untouched brings the hand at 14.
    if (input().pointerDown || (wait && !wasWaiting_)) idleSince_ = now;
    wasWaiting_ = wait;
    const bool hint = wait && now - idleSince_ >= idleSeconds;
    if (!hand) return;
    if (hand->activeSelf() != hint) hand->setActive(hint);
    // Time counted from the hint's start, so each hint opens with the left tap.
    if (hint) moveHand(now - idleSince_ - idleSeconds);
}

// One round: tap the left point, glide over, tap the right point, glide back.
void OfferLife::moveHand(double t) {
    // Each quarter of the round lasts 0.6 seconds; `along` runs from 0 at hintFrom to 1 at hintTo,
    // and `press` peaks at 1 in mid-tap.
    const float u = static_cast<float>(std::fmod(t, kHintLoop) / kHintLoop);
    float along = 0, press = 0;
    if (u < 0.25f) {
        press = std::sin(u / 0.25f * kPi);
    } else if (u < 0.5f) {
        along = smooth((u - 0.25f) / 0.25f);
    } else if (u < 0.75f) {
        along = 1;
        press = std::sin((u - 0.5f) / 0.25f * kPi);
    } else {
        along = 1 - smooth((u - 0.75f) / 0.25f);
    }
    const engine::Vec3 p{hintFrom.x + (hintTo.x - hintFrom.x) * along,
                         hintFrom.y + (hintTo.y - hintFrom.y) * along - 0.12f * press, 0};
    hand->setWorldPosition(p);
    const float s = 1 - 0.12f * press;
    hand->setLocalScale({s, s, 1});
}

void LeftoverPop::onUpdate() {
    if (popped_ || !ended || !ended()) return;
    popped_ = true;
    if (rabbit) rabbit->fire("DecreasAllSize");
}

void PraisePlace::onUpdate() {
    if (!camera || !comment) return;
    // With no `pickedRight` set, the praise stands on the right.
    const bool right = !pickedRight || pickedRight();
    const engine::Vec3 at = camera->worldToScreenPoint({right ? spot.x : -spot.x, spot.y, 0});
    auto* widget = comment->get<engine::ui::Widget>();
    const engine::ui::Canvas* canvas = widget ? widget->canvas() : nullptr;
    const int w = world().screenWidth(), h = world().screenHeight();
    const float scale = canvas ? canvas->scaleFor(w, h) : 1.0f;
    if (scale <= 0) return;
    // Measured from the screen's centre in canvas units: pixel 1440 on a 1920 wide screen at scale
    // 0.5 gives x = 960.
    comment->setLocalPosition({(at.x - 0.5f * static_cast<float>(w)) / scale,
                               (at.y - 0.5f * static_cast<float>(h)) / scale, 0});
}

}  // namespace scenes
