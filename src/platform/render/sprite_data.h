// What a Sprite handle points at: where the picture comes from and how it
// maps into the world. The drawing side (engine_draw) rasterises from here
// and keeps its textures keyed by `id`, so a reused address never serves a
// stale picture. Platform-internal: game code uses sprite.h only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sprite.h"

struct SDL_Texture;

namespace engine {

// A texture of one renderer that a sprite draws directly (the photo's
// target), so showing it small never converts its pixels. Whoever made it
// destroys it; when its renderer goes first, `texture` is cleared and the
// sprite draws its image instead.
struct TargetTexture {
    SDL_Texture* texture = nullptr;
    const void* owner = nullptr;  // the SDL_Renderer it belongs to
};

struct SpriteData {
    std::uint64_t id = 0;           // unique for the process's life
    std::string name;               // file stem
    std::string source;             // the file it came from ("" for images)
    bool svg = false;
    std::vector<std::uint8_t> svgBytes;   // the SVG document, kept for rasterising
    std::shared_ptr<const Image> image;   // PNG files and images in memory
    std::shared_ptr<TargetTexture> target;  // drawn as it is where its renderer draws
    Sprite::Box box;                // viewBox (SVG units) or (0, 0, w, h) pixels
    float unitsPerWorldUnit = 200;
    Vec2 pivot{0.5f, 0.5f};
    // One colour over the whole box (a single full rectangle): drawn as a
    // filled rectangle, never rasterised.
    bool plain = false;
    Color plainColour;
};

// Whether an SVG document is one rectangle of one colour covering its box,
// and that colour (alpha from its opacities).
bool plainColourOf(const std::string& svg, const Sprite::Box& box, Color& colour);

// A fresh id for a new SpriteData.
std::uint64_t nextSpriteId();

}  // namespace engine
