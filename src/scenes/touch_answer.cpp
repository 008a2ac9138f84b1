#include "touch_answer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

namespace scenes {

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kRippleStart = 0.7f, kRippleEnd = 1.9f;  // of the 0.64-unit art
constexpr float kWobbleAmplitude = 7.0f;  // degrees
constexpr float kWobblePeriod = 0.16f;    // seconds
}  // namespace

float TouchAnswer::rippleScale(double age) {
    const float t = std::clamp(static_cast<float>(age / kRippleSeconds), 0.0f, 1.0f);
    const float eased = 1 - (1 - t) * (1 - t);
    return kRippleStart + (kRippleEnd - kRippleStart) * eased;
}

float TouchAnswer::rippleAlpha(double age) {
    const float t = std::clamp(static_cast<float>(age / kRippleSeconds), 0.0f, 1.0f);
    return 1 - t * t;
}

float TouchAnswer::wobbleDegrees(double age) {
    if (age < 0 || age >= kWobbleSeconds) return 0;
    const float t = static_cast<float>(age);
    const float fade = 1 - t / static_cast<float>(kWobbleSeconds);
    return kWobbleAmplitude * fade * std::sin(2 * kPi * t / kWobblePeriod);
}

void TouchAnswer::onStart() {
    if (ripple) ripple->setActive(false);
}

void TouchAnswer::onUpdate() {
    const engine::Input& in = input();
    if (in.pointerDown && camera && !engine::ui::pointerOverWidget(world())) {
        const engine::Vec2 s = in.pointerPosition;
        engine::Vec3 at = camera->screenToWorldPoint({s.x, s.y, 0});
        at.z = 0;
        answer(at);
    }
    animate();
}

void TouchAnswer::answer(engine::Vec3 at) {
    answeredFrame_ = time().frameCount;
    touchedAt_ = time().realTime;
    if (sound) sound->play();
    if (ripple) {
        ripple->setWorldPosition(at);
        ripple->setActive(true);
    }
    // The nearest shown wobbly node within reach wobbles.
    if (engine::Node* before = wobbling_.get()) before->setRotationZ(0);
    wobbling_ = {};
    float best = wobbleRadius;
    for (engine::Node* node : wobbly) {
        if (!node || !node->activeInHierarchy() || node->localScale().x < 0.2f) continue;
        const engine::Vec3 p = node->worldPosition();
        const float d = std::hypot(p.x - at.x, p.y - at.y);
        if (d > best) continue;
        best = d;
        wobbling_ = node->weak();
    }
}

void TouchAnswer::animate() {
    if (touchedAt_ < 0) return;
    const double age = time().realTime - touchedAt_;
    if (ripple) {
        if (age >= kRippleSeconds) {
            ripple->setActive(false);
        } else {
            const float s = rippleScale(age);
            ripple->setLocalScale({s, s, 1});
            if (auto* sprite = ripple->get<engine::SpriteRenderer>()) sprite->color.a = rippleAlpha(age);
        }
    }
    if (engine::Node* node = wobbling_.get()) {
        node->setRotationZ(wobbleDegrees(age));
        if (age >= kWobbleSeconds) wobbling_ = {};
    }
}

}  // namespace scenes
