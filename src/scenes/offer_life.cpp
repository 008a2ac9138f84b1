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
        const double sway = std::sin(2 * kPi * now / (kBreathPeriod * 2) + index * kPi);
        group->setRotationZ(kSwayDegrees * static_cast<float>(sway));
        ++index;
    }

    const bool wait = waiting && waiting();
    if (input().pointerDown || (wait && !wasWaiting_)) idleSince_ = now;
    wasWaiting_ = wait;
    const bool hint = wait && now - idleSince_ >= idleSeconds;
    if (!hand) return;
    if (hand->activeSelf() != hint) hand->setActive(hint);
    if (hint) moveHand(now - idleSince_ - idleSeconds);
}

// One round: tap the left point, glide over, tap the right point, glide back.
void OfferLife::moveHand(double t) {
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
    const bool right = !pickedRight || pickedRight();
    const engine::Vec3 at = camera->worldToScreenPoint({right ? spot.x : -spot.x, spot.y, 0});
    auto* widget = comment->get<engine::ui::Widget>();
    const engine::ui::Canvas* canvas = widget ? widget->canvas() : nullptr;
    const int w = world().screenWidth(), h = world().screenHeight();
    const float scale = canvas ? canvas->layoutScale(w, h) : 1.0f;
    if (scale <= 0) return;
    // The word is laid out from the centre of the safe area.
    const engine::ui::Canvas::Area area =
        canvas ? canvas->layoutArea(w, h) : engine::ui::Canvas::Area{0, 0, float(w), float(h)};
    float x = (at.x - area.x - 0.5f * area.width) / scale;
    const float y = (at.y - area.y - 0.5f * area.height) / scale;
    comment->setLocalPosition({x, y, 0});
    if (!widget) return;
    const float gap = 0.02f * area.height;
    for (const engine::ui::Widget* button : keepClearOf) {
        if (!button || !button->shown()) continue;
        const engine::ui::Widget::Rect word = widget->screenRect(), b = button->screenRect();
        if (word.x >= b.x + b.width || b.x >= word.x + word.width || word.y >= b.y + b.height ||
            b.y >= word.y + word.height)
            continue;
        // Slide inwards, to the side of the button nearer the middle.
        const bool buttonRight = b.x + b.width / 2 > word.x + word.width / 2;
        x += (buttonRight ? b.x - gap - (word.x + word.width) : b.x + b.width + gap - word.x) / scale;
        comment->setLocalPosition({x, y, 0});
    }
}

}  // namespace scenes
