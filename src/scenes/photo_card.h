// A photo in its taped card, shaped to the photo: the picture keeps its own
// shape (never cut, never banded) and the card's frame is cut in three
// (two ends and a middle that only stretches sideways), so its window wraps
// any photo from a 4:3 screen's to a 21:9 one's. Laid out every frame, so a
// photo set later or a window resized is fitted at once.
#pragma once

#include <vector>

#include "platform/core/controller.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"

namespace scenes {

class PhotoCard : public engine::Controller {
public:
    engine::ui::Image* picture = nullptr;  // the photo, behind the frame
    engine::ui::Image* left = nullptr;     // the frame's three parts
    engine::ui::Image* middle = nullptr;
    engine::ui::Image* right = nullptr;
    engine::Vec2 box{1000, 520};  // the most the card may take (reference pixels, at the node's scale)
    // When set, the box is also kept this far inside the screen's left and right edges.
    float screenMargin = -1;
    float fallbackAspect = 3;  // the photo's shape while it has none yet
    // Kept in the frame's bottom band, under the photo (the page counter).
    engine::Node* caption = nullptr;
    // Nodes kept at a share of the card's size from its centre (sparkles at its corners).
    struct Pin {
        engine::Node* node;
        engine::Vec2 at;
    };
    std::vector<Pin> pins;
    float frame() const { return frame_; }  // the frame's scale, last placed

    void onStart() override { place(); }
    void onUpdate() override { place(); }
    void place();
    // The card's frame scale for a photo of this shape in a box: the frame's
    // art is 1000 x 520 with its window at (46..954, 42..418).
    static float frameScale(float aspect, engine::Vec2 box);

private:
    float frame_ = 1;
};

// Builds a card under `parent`: Picture, then the frame's three parts
// (the picture has no sprite yet). `box` as in PhotoCard.
PhotoCard& buildPhotoCard(engine::Node& parent, class Assets& assets, engine::Vec2 box);

}  // namespace scenes
