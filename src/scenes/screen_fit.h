// Layout that follows the screen's shape, for the few places where anchors
// alone cannot keep a picture whole from 4:3 to 21:9. Both work every frame,
// so a window resized while playing is laid out again at once.
//
//   AspectLayout: a widget (or a group) placed between two authored
//   placements, one for a 4:3 screen and one for 20:9 and wider, by how wide
//   the screen is (the logo and the menu's buttons, the collection's grid).
//
//   KeepUnderViewTop: a row of world pictures (the step icons) that stays
//   under the top edge of the camera's view (and under the top inset of the
//   safe area) and above a floor line (the top of the girl's head),
//   shrinking only when the view is too short for both, or when buttons at
//   the row's height (moved in from a notch) would otherwise meet it.
//
//   KeepBesideNotch: a world figure near a side of the screen (the rabbit)
//   that steps in from a notch or cut-out at that side, never further.
//
//   CoverOrClear: a card on the interface (the album's page) moved up a
//   little so that it hides a strip of the room behind its top edge (the
//   curtain rod) whole, or, with no room for that under the title, down so
//   that the strip is wholly clear above it (or, with no room for that
//   either, made a little smaller): never a sliver peeking out.
#pragma once

#include "platform/core/controller.h"
#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

#include <vector>

namespace scenes {

class AspectLayout : public engine::Controller {
public:
    struct Placement {
        engine::Vec2 at;
        float scale = 1;
    };
    Placement narrow;  // at 4:3
    Placement wide;    // at 20:9 and wider
    void onStart() override { place(); }
    void onUpdate() override { place(); }
    // How far from 4:3 (0) to 20:9 (1) a screen of w x h is.
    static float wideness(int w, int h);

private:
    void place();
};

class KeepUnderViewTop : public engine::Controller {
public:
    const engine::Camera* camera = nullptr;
    float authoredY = 0;      // local y where the row sits when there is room
    float authoredScale = 1;  // and its scale
    float halfHeight = 0;     // half the row's height at scale 1, world units
    float floorY = 0;         // the row's bottom never goes below this (world y)
    float margin = 0.02f;     // kept free under the view's top, as a share of the view's height
    float halfWidth = 0;      // half the row's width at scale 1, world units
    // Widgets the row keeps beside, a margin's width away, where they stand
    // at its height (the buttons in the top corners).
    std::vector<const engine::ui::Widget*> keepClearOf;
    void onStart() override { place(); }
    void onUpdate() override { place(); }

private:
    void place();
    // The largest scale up to `scale` at which the row, its centre at world
    // height y, stays beside the widgets to keep clear of.
    float besideButtons(float y, float scale) const;
};

class KeepBesideNotch : public engine::Controller {
public:
    const engine::Camera* camera = nullptr;
    float centreX = 0;     // the figure's authored centre, world x
    float halfWidth = 0;   // half its width, world units
    float margin = 0.02f;  // kept free beside an inset, as a share of the screen's height
    void onStart() override { place(); }
    void onUpdate() override { place(); }

private:
    void place();
};

class CoverOrClear : public engine::Controller {
public:
    const engine::Camera* camera = nullptr;
    float stripTop = 0, stripBottom = 0;                 // the strip's world heights
    std::vector<const engine::ui::Widget*> card;         // the card's pictures: its top is theirs
    const engine::ui::Widget* above = nullptr;           // stays clear under this (the title)
    const engine::ui::Widget* below = nullptr;           // and over this (Play)
    float margin = 0.005f;                               // share of the screen's height (the strip's outline and a hair)
    void onStart() override;
    void onUpdate() override { place(); }

private:
    void place();
    float authoredY_ = 0;
};

}  // namespace scenes
