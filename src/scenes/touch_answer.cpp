/*
 * Answers touches with short motions worked out from the real time since they began. TouchAnswer
 * turns a press that no widget covers into a world point, plays the sound, puts the ripple there
 * and tilts the nearest wobbly node. IconRowCover gives a row of icons the same tilt through one
 * see-through widget laid over them, and Jiggle squashes and stretches its own node. The tilt and
 * squash curves return their rest values once their time is up, so the update that ends a motion
 * also puts the node back.
 */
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
    // Quick at first, then slowing: halfway, t = 0.5 gives eased = 0.75 and a scale of 0.7 + 1.2 *
    // 0.75 = 1.6.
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
    // The sine starts from 0, so the tilt does not jump in. Its first peak comes a quarter period
    // in, at 0.04 s, a little under 7 degrees because the fade has begun.
    return kWobbleAmplitude * fade * std::sin(2 * kPi * t / kWobblePeriod);
}

void TouchAnswer::onStart() {
    if (ripple) ripple->setActive(false);
    if (!camera)
        world().forEachNode([this](engine::Node& n) {
            if (auto* c = n.get<engine::Camera>(); c && c->isMain && !camera) camera = c;
        });
}

TouchAnswer& answerTouches(engine::World& world, Assets& assets) {
    N node = root(world, assets, "TouchAnswer");
    auto& touch = node.add<TouchAnswer>();
    touch.sound = &node.sound("sfx/touch.wav", 0.5f);
    N ripple = node.child("Ripple");
    ripple.sprite("fx/ripple.svg", "Ui particles", 30);
    touch.ripple = ripple;
    return touch;
}

engine::Vec2 Jiggle::scaleAt(double age) {
    if (age < 0 || age >= kSeconds) return {1, 1};
    const float u = static_cast<float>(age / kSeconds);
    // One and a half swings, dying out: at u = 1/6 the sine is 1 and swing is 0.12 * 5/6 = 0.1, so
    // the node is 1.1 wide and 0.9 high.
    const float swing = 0.12f * std::sin(u * 3 * kPi) * (1 - u);
    return {1 + swing, 1 - swing};
}

void Jiggle::start() {
    startedAt_ = time().realTime;
    if (sound) sound->play();
}

void Jiggle::onUpdate() {
    if (startedAt_ < 0) return;
    const double age = time().realTime - startedAt_;
    const engine::Vec2 s = scaleAt(age);
    node().setLocalScale({s.x, s.y, 1});
    // Cleared only after the scale is written, so the last write is {1, 1}. A negative start means
    // idle.
    if (age >= kSeconds) startedAt_ = -1;
}

void IconRowCover::onStart() {
    if (cover) cover->color.a = 0;  // seen through: the icons are the look
    place();
}

void IconRowCover::place() {
    if (!cover || !camera || icons.empty()) return;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (engine::Node* icon : icons) {
        if (!icon) continue;
        const engine::Vec3 at = icon->worldPosition();
        const float half = iconHalfSize * icon->worldScale().x;
        for (const float dx : {-half, half})
            for (const float dy : {-half, half}) {
                const engine::Vec3 p = camera->worldToScreenPoint({at.x + dx, at.y + dy, 0});
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
    }
    // The bounds still hold their opposite seeds when every icon is null; the cover then stays as
    // it was.
    if (x1 < x0) return;
    const engine::ui::Canvas* canvas = cover->canvas();
    const float scale = canvas ? canvas->layoutScale(world().screenWidth(), world().screenHeight()) : 1.0f;
    if (scale <= 0) return;
    cover->fillsScreen = true;  // placed in screen pixels over the world's icons
    cover->anchor = {0, 0};
    cover->pivot = {0, 0};
    // From screen pixels to canvas units: a row 600 pixels wide at a layout scale of 2 makes the
    // cover 300 wide.
    cover->node().setLocalPosition({x0 / scale, y0 / scale, 0});
    cover->size = {(x1 - x0) / scale, (y1 - y0) / scale};
}

void IconRowCover::onUpdate() {
    place();  // the row keeps under the view's top, which follows the screen
    engine::Node* icon = wobbling_.get();
    if (!icon) return;
    const double age = time().realTime - touchedAt_;
    icon->setRotationZ(TouchAnswer::wobbleDegrees(age));
    if (age >= TouchAnswer::kWobbleSeconds) wobbling_ = {};
}

void IconRowCover::Touched() {
    if (sound) sound->play();
    if (!camera) return;
    const engine::Vec2 s = input().pointerPosition;
    const engine::Vec3 at = camera->screenToWorldPoint({s.x, s.y, 0});
    // An icon still in mid-wobble is set upright first, since nothing here would turn it back once
    // wobbling_ lets go of it.
    if (engine::Node* before = wobbling_.get()) before->setRotationZ(0);
    wobbling_ = {};
    float best = 1e9f;
    for (engine::Node* icon : icons) {
        if (!icon) continue;
        // Only the sideways distance counts, so a touch in the gap between two icons still wobbles
        // the nearer one.
        const float d = std::fabs(icon->worldPosition().x - at.x);
        if (d < best) best = d, wobbling_ = icon->weak();
    }
    touchedAt_ = time().realTime;
}

void TouchAnswer::onUpdate() {
    const engine::Input& in = input();
    if (in.pointerDown && camera && !engine::ui::pointerOverWidget(world())) {
        const engine::Vec2 s = in.pointerPosition;
        engine::Vec3 at = camera->screenToWorldPoint({s.x, s.y, 0});
        at.z = 0;
        answer(at);
    }
    // Runs in the same update as answer(), so a ripple shown again starts small and opaque, not at
    // the size and alpha its last run left.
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
        // best starts at the reach, so nodes beyond wobbleRadius are out; of two equally near, the
        // later in the list wins.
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
