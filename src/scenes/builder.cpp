/*
 * Turns short chained calls into nodes with sprites, sounds and widgets. A handle wraps one node
 * and adds components to it, taking art and clips from a shared Assets cache. Placement calls
 * return the handle and can be chained; calls that add a component return that component, so they
 * end the chain. Widgets take the anchor remembered by the handle, which starts at the centre for
 * each child.
 */
#include "builder.h"

#include <cstdlib>

#include "platform/core/log.h"

namespace scenes {

using engine::Vec2;
using engine::Vec3;

// The pivot is part of the key, so one picture used with two pivots is loaded and kept twice.
// Missing art is kept as well: the error is logged once per key and later calls get the same
// invalid sprite.
engine::Sprite Assets::sprite(const std::string& path, Vec2 pivot) {
    const std::string key = path + "@" + std::to_string(pivot.x) + "," + std::to_string(pivot.y);
    auto it = sprites_.find(key);
    if (it != sprites_.end()) return it->second;
    engine::Sprite s = engine::Sprite::fromFile(root_ / "art" / path, 200, pivot);
    if (!s.valid()) engine::log::error("missing art: ", path);
    sprites_[key] = s;
    return s;
}

engine::AudioClip Assets::clip(const std::string& path) {
    auto it = clips_.find(path);
    if (it != clips_.end()) return it->second;
    engine::AudioClip c = engine::AudioClip::fromFile(root_ / "audio" / path);
    clips_[path] = c;
    return c;
}

// Sets all three coordinates in the parent's space, so leaving out z puts it back to 0.
const N& N::at(float x, float y, float z) const {
    node_->setLocalPosition({x, y, z});
    return *this;
}
const N& N::scale(float s) const { return scale(s, s); }
const N& N::scale(float x, float y) const {
    node_->setLocalScale({x, y, 1});
    return *this;
}
const N& N::rotate(float degrees) const {
    node_->setRotationZ(degrees);
    return *this;
}
const N& N::active(bool on) const {
    node_->setActive(on);
    return *this;
}

engine::SpriteRenderer& N::sprite(const std::string& path, const std::string& layer, int order,
                                  Vec2 pivot) const {
    auto& r = node_->add<engine::SpriteRenderer>(assets_->sprite(path, pivot));
    r.sortingLayer = layer;
    r.sortingOrder = order;
    return r;
}

engine::AudioCue& N::sound(const std::string& path, float volume) const {
    auto& cue = node_->add<engine::AudioCue>(assets_->clip(path));
    cue.setVolume(volume);
    return cue;
}

// Works before or after the widget is added: a widget already on the node is moved, and the value
// is remembered for those this handle adds later.
const N& N::anchor(float x, float y) const {
    if (auto* w = node_->get<engine::ui::Widget>()) w->anchor = {x, y};
    anchor_ = {x, y};
    return *this;
}

engine::ui::Image& N::image(const std::string& path, engine::Color color) const {
    auto& img = node_->add<engine::ui::Image>(assets_->sprite(path));
    const auto box = img.sprite.viewBox();
    // Art without a usable view box leaves the widget's default size.
    if (box.width > 0) img.size = {box.width, box.height};
    img.color = color;
    img.anchor = anchor_;
    return img;
}

engine::ui::Image& N::plainImage(Vec2 size, engine::Color color) const {
    auto& img = node_->add<engine::ui::Image>(assets_->sprite("ui/white.svg"));
    img.size = size;
    img.color = color;
    // Lets the white art stretch to any size asked for, whatever its own proportions.
    img.preserveAspect = false;
    img.anchor = anchor_;
    return img;
}

engine::ui::Text& N::text(const std::string& text, float fontSize, engine::Color color,
                          Vec2 size) const {
    auto& t = node_->add<engine::ui::Text>(text);
    t.fontSize = fontSize;
    t.color = color;
    t.size = size;
    t.anchor = anchor_;
    t.raycastTarget = false;
    return t;
}

// Add the image first: its size and anchor are copied once, here, so later changes to the image do
// not reach the button. Without an image the button keeps its default size.
engine::ui::Button& N::button() const {
    auto& b = node_->add<engine::ui::Button>();
    if (auto* img = node_->get<engine::ui::Image>()) {
        b.size = img->size;
        b.anchor = img->anchor;
    } else {
        b.anchor = anchor_;
    }
    return b;
}

engine::ui::Slider& N::slider(Vec2 size, float min, float max, const std::string& back,
                              const std::string& fill) const {
    auto& bar = node_->add<engine::ui::Slider>();
    bar.anchor = anchor_;
    bar.size = size;
    bar.minValue = min;
    bar.maxValue = max;
    bar.background = assets_->sprite(back);
    bar.fill = assets_->sprite(fill);
    bar.raycastTarget = false;
    return bar;
}

N canvas(engine::World& world, Assets& assets, const std::string& name, int sortingOrder) {
    engine::Node& node = world.createNode(name);
    node.add<engine::ui::Canvas>().sortingOrder = sortingOrder;
    return {node, assets};
}

}  // namespace scenes
