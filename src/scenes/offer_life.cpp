#include "offer_life.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/render/sprite.h"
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

float OfferLife::listenHop(double age) {
    if (age < 0 || age >= kListenSeconds) return 1;
    // Up and back in the first 0.2 s, then a small dip to rest.
    if (age < 0.2) return 1 + 0.2f * static_cast<float>(std::sin(kPi * age / 0.2));
    return 1 - 0.05f * static_cast<float>(std::sin(kPi * (age - 0.2) / (kListenSeconds - 0.2)));
}

float OfferLife::listenFlash(double age) {
    if (age < 0 || age >= kListenSeconds) return 1;
    return 1 + 0.14f * static_cast<float>(std::sin(kPi * age / kListenSeconds));
}

void OfferLife::onStart() {
    if (hand) hand->setActive(false);
    idleSince_ = time().realTime;
    // Every picture in the bubbles (their art, the offered items with what
    // stands behind them, the sparkles) and the rings, at their own alpha.
    auto collect = [](engine::Node& top, std::vector<Look>& into) {
        std::vector<engine::Node*> open{&top};
        while (!open.empty()) {
            engine::Node* n = open.back();
            open.pop_back();
            if (auto* s = n->get<engine::SpriteRenderer>()) into.push_back({s, s->color.a});
            for (const auto& c : n->children()) open.push_back(c.get());
        }
    };
    for (engine::Node* b : bubbles)
        if (b) collect(*b, bubbleLooks_);
    for (engine::Node* r : rings)
        if (r) collect(*r, ringLooks_);
}

void OfferLife::showListening(double now) {
    // A new pair grows from nothing: both bubbles popped away means the
    // listening of the last pair is over.
    bool allAway = !bubbles.empty();
    for (const engine::Node* b : bubbles) allAway = allAway && b && std::fabs(b->localScale().x) < 0.05f;
    if (allAway) listened_ = false;
    const double age = listened_ ? now - listenedAt_ : -1;
    // Solid again in the first part of the hop, before a tap at once could
    // send a copy of an item off (it flies as it looked then).
    const float solid = !listened_ ? 0.0f : static_cast<float>(std::min(1.0, age / 0.1));
    for (const Look& l : bubbleLooks_) l.sprite->color.a = l.alpha * (kSoftAlpha + (1 - kSoftAlpha) * solid);
    for (const Look& l : ringLooks_) l.sprite->color.a = l.alpha * (kSoftRingAlpha + (1 - kSoftRingAlpha) * solid);
    const float flash = listenFlash(age);
    for (engine::Node* r : rings)
        if (r) r->setLocalScale({flash, flash, 1});
}

void OfferLife::onUpdate() {
    const double now = time().realTime;
    const bool wait = waiting && waiting();
    if (wait && !listened_) {
        listened_ = true;
        listenedAt_ = now;
    }
    showListening(now);
    const float hop = listenHop(listened_ ? now - listenedAt_ : -1);
    int index = 0;
    for (engine::Node* group : breathing) {
        if (!group) continue;
        const float s = breath(now, index) * hop;
        group->setLocalScale({s, s, 1});
        const double sway = std::sin(2 * kPi * now / (kBreathPeriod * 2) + index * kPi);
        group->setRotationZ(kSwayDegrees * static_cast<float>(sway));
        ++index;
    }

    if (input().pointerDown || (wait && !wasWaiting_)) idleSince_ = now;
    wasWaiting_ = wait;
    const bool hint = wait && now - idleSince_ >= idleSeconds;
    if (!hand) return;
    if (hand->activeSelf() != hint) hand->setActive(hint);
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
