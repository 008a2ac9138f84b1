// User-interface widgets: canvas, image, button, slider, text label, and the
// pointer-over-widget test.
//
// Layout is in reference pixels of a 2400 x 1080 screen, scaled by the
// height of the area laid out in (so the layout holds from 4:3 to 21:9). A
// screen canvas lays out inside the world's safe area (the screen less the
// notch, the rounded corners and the system's bars), a widget marked
// fillsScreen against the whole screen (backdrops, glows at the screen's
// edges); a canvas drawn into a camera's picture has the whole picture. A
// widget's node position is its offset in reference pixels from its anchor,
// a point of that area given as fractions (0,0 bottom-left .. 1,1 top-right;
// default the centre). Children offset from the centre of their parent widget's
// rectangle; node scales above a widget scale it and its offsets. A canvas
// draws after the world (an overlay), or, when it has a renderCamera, into
// what that camera renders (the photo takes the show's canvas with it).
//
// Pointer: a touch that lands on a button (topmost raycast target under the
// pointer, by draw order) gives it its pressed look at once (a squash and a
// bounce, drawn only: see Widget::drawnRect); its action runs when the
// finger lifts, and never before the squash was seen (kActionDelay after the
// touch): a child sees the button go down before anything opens.
// pointerOverWidget() is the test controllers use to ignore such taps.
// Only screen-overlay canvases take hits. A button with an image on its node
// is hit through the image (its look is its surface).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/render/draw_list.h"
#include "platform/render/sprite.h"

namespace engine {
class Camera;
class World;
}

namespace engine::ui {

class Canvas : public Component, public ScreenLayer {
public:
    Camera* renderCamera = nullptr;  // null: screen overlay
    int sortingOrder = 0;            // canvases draw in this order, then tree order
    Vec2 referenceSize{2400, 1080};
    // Reference pixels to screen pixels for an area of that size.
    float scaleFor(int screenWidth, int screenHeight) const;
    // Where its widgets are laid out on a screen (or picture) of that size,
    // in its pixels, y up from the bottom: the world's safe area for a
    // screen canvas on the world's screen, else all of it.
    struct Area {
        float x = 0, y = 0, width = 0, height = 0;
    };
    Area layoutArea(int screenWidth, int screenHeight) const;
    // Reference pixels to screen pixels for the widgets of this canvas.
    float layoutScale(int screenWidth, int screenHeight) const;

    const Camera* layerCamera() const override { return renderCamera; }
    int layerOrder() const override { return sortingOrder; }
};

// Common to everything drawn on a canvas. What a widget draws goes on the
// draw list (fillDrawList); a plain widget draws nothing.
class Widget : public Component, public ScreenDrawable {
public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 size{100, 100};     // reference pixels
    Vec2 pivot{0.5f, 0.5f};
    bool raycastTarget = true;
    // Anchored to the whole screen, not the safe area (a backdrop, a glow at
    // the screen's edge, a cover over world pictures); sizes keep the
    // canvas's scale. Meaningful on a widget whose anchor applies.
    bool fillsScreen = false;
    // The rectangle in screen pixels (x, y bottom-left, w, h) on the world's screen.
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
        bool contains(Vec2 p) const {
            return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
        }
    };
    Rect screenRect() const;
    Rect screenRect(int screenWidth, int screenHeight) const;
    // Where it is drawn: its screen rectangle, squashed about the centre of
    // any button at or above it that was just pressed (the pressed look).
    // Hits keep using screenRect, so a squashing button stays under the finger.
    Rect drawnRect(int screenWidth, int screenHeight) const;
    Canvas* canvas() const;  // the nearest canvas up the tree, or null
    // Drawn and hit only when the node is active in the hierarchy and under a canvas.
    bool shown() const;
    void fillDrawList(std::vector<ScreenPiece>&, int, int, bool) const override {}

protected:
    // Whether it draws now (shown), or, warming, whether it will once its stage shows.
    bool drawsFor(bool warming) const;
};

class Image : public Widget {
public:
    explicit Image(Sprite sprite = {}) : sprite(std::move(sprite)) {}
    Sprite sprite;
    Color color{1, 1, 1, 1};
    bool preserveAspect = true;
    std::unique_ptr<Component> cloneFor(Node& copy) const override;
    void fillDrawList(std::vector<ScreenPiece>& pieces, int width, int height, bool warming) const override;
};

class Button : public Widget {
public:
    // Its image is the Image on the same node (the button's look).
    Image* image() const;
    bool interactable = true;
    // Binds a member of a controller; pressing runs every binding in order.
    // A binding whose controller is gone is skipped.
    template <class C>
    void onClick(C& controller, void (C::*member)()) {
        C* self = &controller;
        bindings_.push_back({controller.weak(), [self, member] { (self->*member)(); }});
    }
    void onClick(const Component& owner, std::function<void()> fn) {
        bindings_.push_back({owner.weak(), std::move(fn)});
    }
    void press();      // what a tap on it does: the look and the action, now
    void pressDown();  // the finger lands: the pressed look only
    void release();    // the finger lifts: the action (when still interactable)
    // The shortest time from the touch to the action: the squash is seen first.
    static constexpr double kActionDelay = 0.08;

    // The pressed look, in real time so it plays even while an advert holds
    // game time: squashed in the frame of the press, then a springy bounce
    // back to rest. The x and y scale of the look at `age` seconds after a
    // press, and now.
    static constexpr double kPressLookSeconds = 0.4;
    static Vec2 pressLookAt(double age);
    Vec2 pressLook() const;

private:
    double pressedAt_ = -1;
    struct Binding {
        Weak<Component> owner;
        std::function<void()> call;
    };
    std::vector<Binding> bindings_;
};

class Slider : public Widget {
public:
    float minValue = 0, maxValue = 1;
    float value() const { return value_; }
    void setValue(float v);  // clamped to min..max
    float normalized() const;
    Sprite background, fill;  // drawn as a track with a fill up to the value
    void fillDrawList(std::vector<ScreenPiece>& pieces, int width, int height, bool warming) const override;

private:
    float value_ = 0;
};

class Text : public Widget {
public:
    enum class Align { left, centre, right };
    explicit Text(std::string text = {}) : text(std::move(text)) {}
    std::string text;
    Color color{1, 1, 1, 1};
    Color outline{0.29f, 0.17f, 0.25f, 1};  // drawn around the glyphs
    float fontSize = 64;  // reference pixels
    Align align = Align::centre;
    void fillDrawList(std::vector<ScreenPiece>& pieces, int width, int height, bool warming) const override;
};

// Does the pointer, at its current position, hit any raycast-target widget
// of the world's canvases?
bool pointerOverWidget(const World& world);
// The topmost raycast-target widget at a screen point, or null.
Widget* widgetAt(const World& world, Vec2 screen);
// Installs the tap dispatch (a tap on a button presses it) on a world.
void installPointerDispatch(World& world);
// Finds a button by node path and presses it, as a tap on it would (tests).
// False (nothing pressed) when there is no such button, it is not shown or
// not interactable.
bool tap(World& world, const std::string& nodePath);

}  // namespace engine::ui
