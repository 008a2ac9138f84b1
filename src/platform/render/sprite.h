// Sprites: a picture and how it maps into the world, and the component
// that draws one on a node.
//
// A Sprite is a cheap, shared handle. Art is SVG (rasterised by the renderer
// at the size it is drawn, cached per size) or an Image in memory (the
// photo). 200 SVG units make one world unit unless said otherwise. The pivot
// is where the node's position sits on the picture, (0,0) bottom-left to
// (1,1) top-right; default centre.
//
// Character parts are drawn in one shared frame: each part's SVG viewBox is
// a rectangle of that frame, so a part placed at its viewBox origin lines up
// with the others (see viewBox() and framePlacement()).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "image.h"

namespace engine {

struct SpriteData;  // the renderer's own: source, size, rasterised cache
struct TargetTexture;  // a renderer's texture a sprite draws directly

class Sprite {
public:
    Sprite() = default;
    // An SVG (or PNG) file; a missing or unreadable file gives an invalid
    // sprite (logged) that draws nothing.
    static Sprite fromFile(const std::filesystem::path& file, float unitsPerWorldUnit = 200,
                           Vec2 pivot = {0.5f, 0.5f});
    static Sprite fromImage(std::shared_ptr<const Image> image, float pixelsPerWorldUnit,
                            Vec2 pivot = {0.5f, 0.5f});
    // A width x height picture held in a renderer's texture (the photo's
    // target), drawn straight from it; `image` (filled later, maybe) stands
    // in where that renderer does not draw. Never a plain colour.
    static Sprite fromTarget(std::shared_ptr<TargetTexture> target, std::shared_ptr<const Image> image,
                             int width, int height, float pixelsPerWorldUnit, Vec2 pivot = {0.5f, 0.5f});

    bool valid() const { return data_ != nullptr; }
    // A target's sprite lets its stand-in pixels go (the photo is saved and
    // they are not needed again): from then on it is drawn from its target
    // only. Every copy of the sprite shares this. Nothing for other sprites.
    void dropTargetImage();
    // Size in world units.
    Vec2 worldSize() const;
    Vec2 pivot() const;
    // The SVG viewBox (x, y, width, height) in SVG units; for PNG/images,
    // (0, 0, width, height) in pixels.
    struct Box {
        float x = 0, y = 0, width = 0, height = 0;
    };
    Box viewBox() const;
    // For a part drawn in a shared frame of frameWidth x frameHeight SVG
    // units whose origin point is frameOrigin (in frame units, y down), the
    // local position (world units, y up) at which to place this sprite so that
    // it lines up with the other parts.
    Vec3 framePlacement(Vec2 frameOrigin) const;
    const std::string& name() const;  // file stem, e.g. "hair1"
    std::shared_ptr<const Image> image() const;  // for image sprites
    const std::shared_ptr<SpriteData>& data() const { return data_; }
    bool operator==(const Sprite& other) const { return data_ == other.data_; }

private:
    std::shared_ptr<SpriteData> data_;
};

// Sorting layers, back to front. Within a layer, higher order draws later;
// then tree order.
inline constexpr const char* kSortingLayers[] = {"Background", "Default", "Character",
                                                 "Bubbles",    "Front",   "Ui particles"};
int sortingLayerIndex(const std::string& name);  // unknown names: "Default" (logged once)

class SpriteRenderer : public Component {
public:
    explicit SpriteRenderer(Sprite sprite = {}) : sprite(std::move(sprite)) {}
    Sprite sprite;
    Color color{1, 1, 1, 1};  // tint, multiplied; alpha fades
    std::string sortingLayer = "Default";
    int sortingOrder = 0;
    bool flipX = false;
    bool visible = true;  // drawn when visible and the node is active in the hierarchy

    std::unique_ptr<Component> cloneFor(Node& copy) const override;
};

}  // namespace engine
