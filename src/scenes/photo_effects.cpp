/*
 * Small controllers that stage a photo being taken and shown: a fading flash, a card that pops in
 * with sparkles, the camera's framing, a stamp's place, and a face kept free of words and
 * particles. The flash, the card and the face clearing act once on each enable, while the framing
 * and the stamp are worked out again every frame. Those two derive the photo's pixel size with the
 * same formula from the device screen, so a change to one must be made in the other.
 */
#include "photo_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/render/render_service.h"
#include "platform/render/sprite.h"

namespace scenes {

// The tween holds its own copy of the image pointer, so reassigning `image` later does not
// redirect a fade under way.
void FlashFade::onEnable() {
    if (!image) return;
    image->color.a = startAlpha;
    engine::ui::Image* flash = image;
    tweenValue(*flash, [flash] { return flash->color.a; }, [flash](float a) { flash->color.a = a; }, 0,
               fadeSeconds);
}

void PrintIn::onEnable() {
    node().setLocalScale(shownAtOnce ? engine::Vec3{restScale, restScale, 1} : engine::Vec3{0, 0, 0});
    for (engine::Node* s : sparkles) s->setLocalScale({0, 0, 0});
    scheduleCall([this] { print(); }, delaySeconds);
}

void PrintIn::print() {
    if (pop) pop->play();
    const float over = restScale * (shownAtOnce ? 1.05f : 1.12f);
    tweenScale(node(), {over, over, 1}, shownAtOnce ? 0.12f : 0.16f).onComplete([this] {
        tweenScale(node(), {restScale, restScale, 1}, 0.1f);
    });
    float delay = 0.08f;
    for (engine::Node* s : sparkles) {
        tweenScale(*s, {1, 1, 1}, 0.15f).setDelay(delay).onComplete([this, s] {
            tweenScale(*s, {0, 0, 1}, 0.2f).setDelay(0.15f);
        });
        delay += 0.1f;
    }
}

void PhotoFraming::onUpdate() {
    if (!photoCamera) return;
    // The photo's size, which a browser drawing below its density keeps.
    const int w = world().deviceScreenWidth(), h = world().deviceScreenHeight();
    if (w <= 0 || h <= 0) return;
    // Halved before tripling, so an odd width rounds down: 1001 gives 1500, and 1920 gives 2880.
    const int photoW = (w / 2) * 3;
    const float aspect = static_cast<float>(photoW) / static_cast<float>(h);
    // Half the view's width is this size times the aspect, so a narrow photo gets a taller view
    // instead of losing its sides.
    photoCamera->orthographicSize = std::max(halfHeight, halfWidthAtLeast / aspect);
    if (card && !(until && until->activeInHierarchy()) && !(card->picture && card->picture->sprite.valid())) {
        card->fallbackAspect = aspect;
        card->place();
    }

    // Leaving the waiting state rearms both the first delay and the round count, so the next
    // showing starts afresh.
    if (!show || !show->activeInHierarchy() || (until && until->activeInHierarchy())) {
        sinceWarm_ = firstWarmSeconds;
        warms_ = 0;
        return;
    }
    sinceWarm_ -= time().unscaledDeltaTime;
    if (sinceWarm_ > 0) return;
    sinceWarm_ = warmEverySeconds;
    engine::RenderService* render = world().services().render;
    if (!render) return;
    for (engine::Node* node : seen)  // the background not chosen stays unmade
        if (node && node->activeInHierarchy()) render->warmForPhoto(*node, *photoCamera, photoW, h);
    // The photo's target from the second round on, once the first round's
    // pictures are made: not held beside their rasters while they are.
    if (++warms_ >= 2) render->getReadyForPhoto(photoW, h);
}

// The authored x is kept because every later frame shifts the stamp from it.
void StampInsideStage::onStart() { authoredX_ = node().localPosition().x; }

void StampInsideStage::onUpdate() {
    auto* widget = node().get<engine::ui::Widget>();
    const engine::ui::Canvas* canvas = widget ? widget->canvas() : nullptr;
    if (!photoCamera || !stage || !canvas || photoCamera->orthographicSize <= 0) return;
    // The photo's size, as PhotoFraming takes it.
    const int w = world().deviceScreenWidth(), h = world().deviceScreenHeight();
    if (w <= 0 || h <= 0) return;
    const int photoW = (w / 2) * 3;
    const engine::Vec3 at = node().localPosition();
    // Back to the authored place before measuring, or each frame's shift would add to the last.
    node().setLocalPosition({authoredX_, at.y, at.z});
    const engine::ui::Widget::Rect r = widget->screenRect(photoW, h);
    const float pixelsPerUnit = static_cast<float>(h) / (2 * photoCamera->orthographicSize);
    const float scale = canvas->layoutScale(photoW, h);
    // The opening's right edge in photo pixels, less the margin. With a 2880 x 1080 photo and a
    // camera size of 5, a unit is 108 pixels, so an edge 10 units right of the camera lies at 1440
    // + 1080 = 2520.
    const float opening = 0.5f * static_cast<float>(photoW) +
                          (stage->worldPosition().x + openingRight - photoCamera->node().worldPosition().x) *
                              pixelsPerUnit -
                          margin * scale;
    const float over = r.x + r.width - opening;
    // Pixels go back to canvas units here; the stamp only ever moves left.
    if (over > 0 && scale > 0) node().setLocalPosition({authoredX_ - over / scale, at.y, at.z});
}

namespace {

// The world rectangle a node's picture covers (unturned), as centre and half size.
bool pictureBox(const engine::Node& node, engine::Vec2& centre, engine::Vec2& half) {
    const auto* art = node.get<engine::SpriteRenderer>();
    if (!art || !art->sprite.valid()) return false;
    const engine::Vec2 size = art->sprite.worldSize();
    const engine::Vec2 pivot = art->sprite.pivot();
    const engine::Vec3 scale = node.worldScale();
    const engine::Vec3 at = node.worldPosition();
    const float sw = size.x * std::fabs(scale.x), sh = size.y * std::fabs(scale.y);
    // A pivot off the middle shifts the centre, and a mirrored scale flips that shift: a picture 2
    // wide with pivot x 0 is centred 1 to the right, or 1 to the left when mirrored.
    centre = {at.x + (0.5f - pivot.x) * sw * (scale.x < 0 ? -1.0f : 1.0f),
              at.y + (0.5f - pivot.y) * sh * (scale.y < 0 ? -1.0f : 1.0f)};
    half = {sw / 2, sh / 2};
    return true;
}

}  // namespace

void KeepFaceClear::onEnable() {
    hidden_.clear();
    for (engine::Node* word : words)
        if (word && word->activeSelf()) {
            word->setActive(false);
            // Only words hidden here are remembered, so disabling does not reveal one that was
            // already off.
            hidden_.push_back(word);
        }
    engine::Vec2 centre, half;
    if (!face || !face->activeInHierarchy() || !pictureBox(*face, centre, half)) return;
    // A little wider than the head, for its sway and the hearts' own size.
    half = {half.x * 1.15f, half.y * 1.15f};
    for (engine::Particles* burst : bursts) {
        if (!burst) continue;
        burst->dropWhere([&](const engine::Particles::Particle& p) {
            const float r = burst->sizeOf(p) / 2;
            return std::fabs(p.position.x - centre.x) < half.x + r && std::fabs(p.position.y - centre.y) < half.y + r;
        });
    }
}

void KeepFaceClear::onDisable() {
    for (engine::Node* word : hidden_)
        if (word && !word->destroyed()) word->setActive(true);
    hidden_.clear();
}

}  // namespace scenes
