#include "photo_card.h"

#include <algorithm>

#include "builder.h"
#include "platform/core/world.h"
#include "platform/render/sprite.h"

namespace scenes {

namespace {

// The frame's art, in its own units.
constexpr float kArtHeight = 520, kEnd = 200;
constexpr float kWindowHeight = 376, kSides = 92;  // 46 each side
constexpr float kWindowAbove = 30;                 // window centre above the card's centre

}  // namespace

float PhotoCard::frameScale(float aspect, engine::Vec2 box) {
    // The tighter of the height and width limits wins. In a 1000 x 520 box, aspect 2 needs 844
    // across, so height decides and the scale is 1; aspect 3 needs 1220, so width decides and it
    // is about 0.82.
    return std::max(0.0f, std::min(box.y / kArtHeight, box.x / (kWindowHeight * aspect + kSides)));
}

void PhotoCard::place() {
    engine::Vec2 room = box;
    if (screenMargin >= 0 && world().screenHeight() > 0) {
        // Reference pixels are 1080 to the screen's height; the node's scale shrinks them further.
        // The card lies in the safe area: its width at the canvas's scale.
        const engine::World::Area safe = world().safeArea();
        const float screenRef = 1080.0f * static_cast<float>(safe.width) / static_cast<float>(safe.height);
        const float scale = std::max(1e-3f, node().worldScale().x);
        room.x = std::min(room.x, (screenRef - 2 * screenMargin) / scale);
    }
    float aspect = fallbackAspect;
    if (picture && picture->sprite.valid()) {
        const engine::Vec2 size = picture->sprite.worldSize();
        if (size.x > 0 && size.y > 0) aspect = size.x / size.y;
    }
    const float s = frameScale(aspect, room);
    frame_ = s;
    // The bottom band: 102 of the art's 520, its middle 209 under the centre.
    if (caption) caption->setLocalPosition({0, -209 * s, 0}), caption->setLocalScale({s, s, 1});
    const float photoH = kWindowHeight * s, photoW = photoH * aspect;
    const float width = photoW + kSides * s;
    if (picture) {
        picture->size = {photoW, photoH};
        picture->node().setLocalPosition({0, kWindowAbove * s, 0});
    }
    const float ends = kEnd * s;
    // The middle runs a little under both ends, so no seam shows between them.
    const float middleW = std::max(0.0f, width - 2 * ends);
    if (middle) {
        middle->size = {middleW + 4 * s, kArtHeight * s};
        middle->node().setLocalPosition({0, 0, 0});
    }
    if (left) {
        left->size = {ends, kArtHeight * s};
        left->node().setLocalPosition({-(middleW + ends) / 2, 0, 0});
    }
    if (right) {
        right->size = {ends, kArtHeight * s};
        right->node().setLocalPosition({(middleW + ends) / 2, 0, 0});
    }
    for (const Pin& pin : pins)
        if (pin.node) pin.node->setLocalPosition({pin.at.x * width, pin.at.y * kArtHeight * s, 0});
}

PhotoCard& buildPhotoCard(engine::Node& parent, Assets& assets, engine::Vec2 box) {
    N card(parent, assets);
    auto& fit = card.add<PhotoCard>();
    fit.box = box;
    auto& picture = card.child("Picture").add<engine::ui::Image>();
    picture.raycastTarget = false;
    fit.picture = &picture;
    auto part = [&](const char* name, const char* art) {
        engine::ui::Image& image = card.child(name).image(art);
        image.raycastTarget = false;
        // place() sets each part's exact size, and the middle has to stretch out of its art's
        // shape.
        image.preserveAspect = false;
        return &image;
    };
    fit.middle = part("FrameMiddle", "ui/photo_frame_middle.svg");
    fit.left = part("FrameLeft", "ui/photo_frame_left.svg");
    fit.right = part("FrameRight", "ui/photo_frame_right.svg");
    return fit;
}

}  // namespace scenes
