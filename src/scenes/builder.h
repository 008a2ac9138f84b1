// A small builder for scene content: scenes read as trees.
//
//   auto stage = b.root("Stage");
//   stage.child("Girl").at(0, -2).sprite("girl/body_legs.svg", "Character", 3);
//   b.ui(canvas, "Play").anchor(0.5f, 0.3f).image("ui/btn_play.svg").button(menu, &MianMEn::Play);
//
// Art paths are relative to the asset folder. Sprites and clips are loaded
// once per path. UI art is drawn in reference pixels of a 2400 x 1080
// screen, so a widget's size defaults to its SVG's own size.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

namespace scenes {

class Assets {
public:
    explicit Assets(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& root() const { return root_; }
    engine::Sprite sprite(const std::string& path, engine::Vec2 pivot = {0.5f, 0.5f});
    engine::AudioClip clip(const std::string& path);

private:
    std::filesystem::path root_;
    std::map<std::string, engine::Sprite> sprites_;
    std::map<std::string, engine::AudioClip> clips_;
};

// A handle on one node being built.
class N {
public:
    N(engine::Node& node, Assets& assets) : node_(&node), assets_(&assets) {}
    engine::Node& node() const { return *node_; }
    operator engine::Node*() const { return node_; }
    operator engine::Node&() const { return *node_; }
    Assets& assets() const { return *assets_; }

    N child(const std::string& name) const { return {node_->createChild(name), *assets_}; }
    const N& at(float x, float y, float z = 0) const;
    const N& scale(float s) const;
    const N& scale(float x, float y) const;
    const N& rotate(float degrees) const;
    const N& active(bool on) const;

    // A world sprite on this node.
    engine::SpriteRenderer& sprite(const std::string& path, const std::string& layer = "Default",
                                   int order = 0, engine::Vec2 pivot = {0.5f, 0.5f}) const;
    engine::AudioCue& sound(const std::string& path, float volume = 1) const;

    // Widgets (the node must sit under a canvas). Position: at() in reference pixels.
    const N& anchor(float x, float y) const;
    engine::ui::Image& image(const std::string& path, engine::Color color = {1, 1, 1, 1}) const;
    engine::ui::Image& plainImage(engine::Vec2 size, engine::Color color) const;
    engine::ui::Text& text(const std::string& text, float fontSize, engine::Color color = {1, 1, 1, 1},
                           engine::Vec2 size = {800, 120}) const;
    engine::ui::Button& button() const;
    // A bar that shows a value from min to max (not a tap target).
    engine::ui::Slider& slider(engine::Vec2 size, float min, float max, const std::string& back,
                               const std::string& fill) const;

    template <class T, class... Args>
    T& add(Args&&... args) const {
        return node_->add<T>(std::forward<Args>(args)...);
    }

private:
    engine::Node* node_;
    Assets* assets_;
    mutable engine::Vec2 anchor_{0.5f, 0.5f};
};

inline N root(engine::World& world, Assets& assets, const std::string& name) {
    return {world.createNode(name), assets};
}

// A canvas on a new top-level node.
N canvas(engine::World& world, Assets& assets, const std::string& name, int sortingOrder = 0);

}  // namespace scenes
