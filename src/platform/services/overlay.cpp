/*
 * Builds the parts of screens drawn above the game: a canvas of their own, then panels, pictures,
 * texts, buttons and edge glows as child nodes of a parent the caller gives. Simple shapes are
 * painted into small images in code, and a missing sprite becomes a plain coloured panel. Sizes
 * are in canvas units, which screenSize() and safeAreaSize() work out from the screen's pixels. No
 * state is kept between calls, so callers hold on to the nodes and resize or destroy them.
 */
#include "overlay.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/image.h"
#include "platform/render/render_service.h"

namespace engine::overlay {

namespace {

// A strip 64 pixels long and one thick, lying across for left and right and upright for top and
// bottom. It is white, so its colour comes from the ui image that shows it.
Sprite gradient(Edge edge) {
    constexpr int length = 64;
    const bool horizontal = edge == Edge::left || edge == Edge::right;
    auto image = std::make_shared<Image>(horizontal ? length : 1, horizontal ? 1 : length);
    for (int i = 0; i < length; ++i) {
        // Distance from the glowing edge; rows run top to bottom.
        const int fromEdge = (edge == Edge::left || edge == Edge::top) ? i : length - 1 - i;
        // Divided by 63, not 64, so the last pixel fades out fully. Squaring makes the fade steep
        // near the edge: distance 0 gives alpha 255, distance 32 gives t = 31/63 and alpha 61,
        // distance 63 gives 0.
        const float t = 1.0f - static_cast<float>(fromEdge) / (length - 1);
        const auto alpha = static_cast<std::uint8_t>(255.0f * t * t);
        image->setPixel(horizontal ? i : 0, horizontal ? 0 : i, {255, 255, 255, alpha});
    }
    return Sprite::fromImage(std::move(image), 100);
}

}  // namespace

Node& makeCanvas(World& world, const std::string& name, int sortingOrder) {
    Node& node = world.createNode(name);
    // The node is not tied to the current scene, so whoever made the canvas has to destroy it, as
    // GrownUpCheck::close() does.
    node.keepAcrossLoads();
    node.add<ui::Canvas>().sortingOrder = sortingOrder;
    return node;
}

// One white pixel, stretched to any size and coloured by the image that uses it.
Sprite solid() {
    auto image = std::make_shared<Image>(1, 1);
    image->setPixel(0, 0, {255, 255, 255, 255});
    return Sprite::fromImage(std::move(image), 100);
}

Sprite edgeGlow(Edge edge) { return gradient(edge); }

void makePicturesAhead(World& world, Node& canvasNode) {
    RenderService* render = world.services().render;
    if (!render) return;
    Camera* camera = nullptr;  // a canvas on the screen: any camera will do
    world.forEachNode([&](Node& n) {
        // Takes the first active camera; the test for !camera keeps later ones from replacing it.
        // With none, nothing is warmed.
        if (auto* c = n.get<Camera>(); c && !camera && n.activeInHierarchy()) camera = c;
    });
    if (camera) render->warm(canvasNode, *camera, world.screenWidth(), world.screenHeight());
}

// The whole screen in canvas units: 1920 pixels at a scale of 1.5 are 1280 units. A scale of zero
// or less would spoil the division, so the reference size stands in.
Vec2 screenSize(const World& world, const ui::Canvas& canvas) {
    const float scale = canvas.layoutScale(world.screenWidth(), world.screenHeight());
    if (scale <= 0) return canvas.referenceSize;
    return {static_cast<float>(world.screenWidth()) / scale,
            static_cast<float>(world.screenHeight()) / scale};
}

// As screenSize(), but measured on the canvas's layout area, so content sized by it keeps within
// that area.
Vec2 safeAreaSize(const World& world, const ui::Canvas& canvas) {
    const float scale = canvas.layoutScale(world.screenWidth(), world.screenHeight());
    if (scale <= 0) return canvas.referenceSize;
    const ui::Canvas::Area area = canvas.layoutArea(world.screenWidth(), world.screenHeight());
    return {area.width / scale, area.height / scale};
}

ui::Image& addPanel(Node& parent, const std::string& name, Vec2 size, Color color,
                    bool raycastTarget) {
    Node& node = parent.createChild(name);
    auto& image = node.add<ui::Image>(solid());
    image.size = size;
    image.color = color;
    // The sprite is a single square pixel; keeping its aspect would stop it from filling an oblong
    // panel.
    image.preserveAspect = false;
    image.raycastTarget = raycastTarget;
    return image;
}

ui::Text& addText(Node& parent, const std::string& name, const std::string& text,
                  float fontSize, Color color, Vec2 size) {
    Node& node = parent.createChild(name);
    auto& label = node.add<ui::Text>(text);
    label.fontSize = fontSize;
    label.color = color;
    label.size = size;
    label.raycastTarget = false;
    return label;
}

Node& addEdgeGlows(Node& parent, const std::string& name, Color color, float thickness,
                   Vec2 screen) {
    Node& glows = parent.createChild(name);
    const char* names[] = {"Left", "Right", "Top", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        // The index is cast to Edge, so the names here, the values of Edge and the places in
        // resizeEdgeGlows() must all run left, right, top, bottom.
        auto& image = glows.createChild(names[i]).add<ui::Image>(edgeGlow(static_cast<Edge>(i)));
        image.color = color;
        image.preserveAspect = false;
        image.raycastTarget = false;
    }
    resizeEdgeGlows(glows, thickness, screen);
    return glows;
}

// Can be called again whenever the screen or the thickness changes. It goes by the order of the
// children, not their names, and skips a child without an image.
void resizeEdgeGlows(Node& glows, float thickness, Vec2 screen) {
    struct Place {
        Vec2 anchor, pivot;
        bool horizontal;
    };
    // Anchor and pivot are the same point, so each strip sits on its edge and grows inwards.
    static constexpr Place places[] = {{{0, 0.5f}, {0, 0.5f}, true},
                                       {{1, 0.5f}, {1, 0.5f}, true},
                                       {{0.5f, 1}, {0.5f, 1}, false},
                                       {{0.5f, 0}, {0.5f, 0}, false}};
    for (std::size_t i = 0; i < 4 && i < glows.childCount(); ++i) {
        auto* image = glows.children()[i]->get<ui::Image>();
        if (!image) continue;
        image->fillsScreen = true;  // at the screen's very edges, notch or not
        image->anchor = places[i].anchor;
        image->pivot = places[i].pivot;
        // With thickness 40 on a 1280 by 720 screen, the left strip is 40 by 720 and the top one
        // 1280 by 40.
        image->size = places[i].horizontal ? Vec2{thickness, screen.y} : Vec2{screen.x, thickness};
    }
}

// The fallback colour is used only without a valid sprite; a real picture keeps its own colours.
// Either way taps are off, and a caller that wants them turns them on afterwards.
ui::Image& addPicture(Node& parent, const std::string& name, const Sprite& sprite, Vec2 size,
                      Color fallback) {
    if (!sprite.valid()) return addPanel(parent, name, size, fallback, false);
    Node& node = parent.createChild(name);
    auto& image = node.add<ui::Image>(sprite);
    image.size = size;
    image.preserveAspect = false;
    image.raycastTarget = false;
    return image;
}

// Look and button share one node, called name, which is how pressPanelButton() finds it. The label
// is a child that takes no taps, so it does not get in the way of the look.
ui::Button& addButton(Node& parent, const std::string& name, const Sprite& sprite, Vec2 size,
                      Color fallback, const std::string& label, float fontSize, Color labelColor) {
    ui::Image& look = addPicture(parent, name, sprite, size, fallback);
    look.raycastTarget = true;  // the button is hit through its look
    auto& button = look.node().add<ui::Button>();
    button.size = size;
    if (!label.empty()) addText(look.node(), "Label", label, fontSize, labelColor, size);
    return button;
}

void fitToScreen(Node& panel, Vec2 size, const World& world, const ui::Canvas& canvas) {
    const Vec2 screen = safeAreaSize(world, canvas);
    // Only ever shrinks, by the tighter side. A 1300 by 980 panel in a 1280 by 900 area gets
    // min(1, 0.926, 0.863) = 0.863. Both sides of size must be above zero.
    const float fit = std::min({1.0f, screen.x * 0.94f / size.x, screen.y * 0.94f / size.y});
    panel.setLocalScale({fit, fit, 1});
}

Sprite crossMark() {
    // Drawn at 4x and averaged down, so the edges are smooth.
    constexpr int side = 96, ss = 4;
    auto image = std::make_shared<Image>(side, side);
    // The disc has a radius of 47 around (48, 48), and its outer 5 pixels form the light ring.
    const float c = side / 2.0f, outer = side / 2.0f - 1, rim = outer - 5;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const float px = x + (sx + 0.5f) / ss - c, py = y + (sy + 0.5f) / ss - c;
                    const float d = std::sqrt(px * px + py * py);
                    if (d > outer) continue;
                    // The two strokes of the cross, a fifth of the disc long each way.
                    const float along1 = std::fabs(px - py) / std::sqrt(2.0f);
                    // Distances from the two diagonals: under 5.5 makes a stroke 11 wide, and the
                    // limit of 19 on px and py cuts its ends.
                    const float along2 = std::fabs(px + py) / std::sqrt(2.0f);
                    const bool stroke = (along1 < 5.5f || along2 < 5.5f) && std::fabs(px) < 19 && std::fabs(py) < 19;
                    const bool ring = d > rim;
                    const float v = stroke || ring ? 1.0f : 0.1f;
                    r += v, g += v, b += stroke || ring ? 1.0f : 0.14f, a += 1;
                }
            const float n = ss * ss;
            // No sample fell inside the disc, so there is no colour to average and r / a would
            // divide by zero.
            if (a <= 0) continue;
            const auto to8 = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255 + 0.5f); };
            // Colour is averaged over the samples inside the disc, alpha over all 16. A rim pixel
            // with 8 samples inside stays fully white at alpha 128, instead of darkening towards
            // the edge.
            image->setPixel(x, y, {to8(r / a), to8(g / a), to8(b / a), to8(a / n)});
        }
    return Sprite::fromImage(std::move(image), 100);
}

// The label must equal the button's node name under "Panel". Returns false, pressing nothing, for
// a null or destroyed overlay, an unknown label or a button that is not shown.
bool pressPanelButton(Node* overlay, const std::string& label) {
    if (!overlay || overlay->destroyed()) return false;
    Node* key = overlay->find("Panel/" + label);
    auto* button = key ? key->get<ui::Button>() : nullptr;
    if (!button || !button->shown()) return false;
    button->press();
    return true;
}

}  // namespace engine::overlay
