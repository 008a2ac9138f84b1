// What components put on the draw list, so the renderer draws the world and
// the canvases without knowing the kinds above it (particles, widgets).
//
// In the world: a SpriteRenderer is drawn as it is; any other component that
// draws there is a WorldDrawable and fills pieces in world units (a sprite,
// or a filled square where it has none), drawn at sizes in steps of about
// 6 % so a burst shares a few pictures.
//
// On a canvas: a ScreenLayer is a canvas (drawn after the world, in its
// order; into a camera's view when it has one), and every ScreenDrawable
// under it fills ScreenPieces in output pixels (top-left origin, y down).
// While warming, the renderer asks for what a stage not shown yet will draw.
#pragma once

#include <string>
#include <vector>

#include "camera.h"
#include "platform/core/math.h"
#include "sprite.h"

namespace engine {

struct WorldPiece {
    Sprite sprite;       // invalid: a filled square of `tint`
    Vec2 position;       // its centre, world units
    float height = 0;    // world units
    float aspect = 1;    // width over height
    float rotation = 0;  // degrees, counter-clockwise
    Color tint;
};

class WorldDrawable {
public:
    virtual ~WorldDrawable() = default;
    virtual int drawLayer() const = 0;  // a sorting layer's index
    virtual int drawOrder() const = 0;
    virtual bool drawsNothing() const = 0;
    virtual void fillDrawList(std::vector<WorldPiece>& pieces) const = 0;
};

struct ScreenPiece {
    enum class Kind { picture, fill, cut, text } kind = Kind::picture;
    Sprite sprite;
    float x = 0, y = 0, w = 0, h = 0;  // the rectangle, output pixels
    Color color = Color::white();
    float part = 1;  // cut: the share of the picture from its left edge
    bool flipX = false, flipY = false;  // picture: drawn mirrored (a node scaled by -1)
    // text: its words, size in output pixels, outline, alignment in the rectangle
    std::string text;
    float pixelSize = 0;
    Color outline;
    bool withOutline = false;
    enum class Align { left, centre, right } align = Align::left;
};

class ScreenLayer {
public:
    virtual ~ScreenLayer() = default;
    virtual const Camera* layerCamera() const = 0;  // null: the screen's overlay
    virtual int layerOrder() const = 0;
};

class ScreenDrawable {
public:
    virtual ~ScreenDrawable() = default;
    // warming: the stage may not be shown yet; fill what it will draw.
    virtual void fillDrawList(std::vector<ScreenPiece>& pieces, int width, int height, bool warming) const = 0;
};

}  // namespace engine
