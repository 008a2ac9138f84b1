// Widget layout and the widgets' own small logic (press, clamp).
//
// A widget's screen point is worked out from the top of its canvas down:
// a node right under the canvas sits at its anchor point of the screen plus
// its local position; deeper nodes sit at their parent's point (the centre
// of the parent's rectangle when the parent is a widget) plus their local
// position. Local positions and sizes are reference pixels, scaled by the
// canvas scale and by the node scales above them, so a popup that grows from
// nothing takes its buttons with it.
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "ui.h"

namespace engine::ui {

float Canvas::scaleFor(int, int screenHeight) const {
    if (referenceSize.y <= 0) return 1;
    return float(screenHeight) / referenceSize.y;
}

Canvas::Area Canvas::layoutArea(int screenWidth, int screenHeight) const {
    const World& w = world();
    if (renderCamera || screenWidth != w.screenWidth() || screenHeight != w.screenHeight())
        return {0, 0, float(screenWidth), float(screenHeight)};
    const World::Area safe = w.safeArea();
    return {float(safe.x), float(safe.y), float(safe.width), float(safe.height)};
}

float Canvas::layoutScale(int screenWidth, int screenHeight) const {
    const Area area = layoutArea(screenWidth, screenHeight);
    return scaleFor(int(area.width), int(area.height));
}

namespace {

struct Frame {
    Vec2 point;  // where the node's position lands, in screen pixels
    Vec2 scale;  // reference pixels to screen pixels at this node (canvas scale x node scales)
};

// The area a widget's anchor is a point of.
Canvas::Area anchorArea(const Widget* widget, const Canvas::Area& safe, int w, int h) {
    if (widget && widget->fillsScreen) return {0, 0, float(w), float(h)};
    return safe;
}

Widget* widgetOn(const Node& node) { return node.get<Widget>(); }

// Whether a widget sits on this node or on a node above it (below the canvas).
bool hasWidgetAbove(const Node& node, const Node* canvasNode) {
    for (const Node* n = &node; n && n != canvasNode; n = n->parent())
        if (widgetOn(*n)) return true;
    return false;
}

Frame frameOf(const Node& node, const Node* canvasNode, float canvasScale, const Canvas::Area& safe, int w,
              int h) {
    const Vec3 local = node.localPosition();
    const Vec3 own = node.localScale();
    const Node* parent = node.parent();
    if (!parent || parent == canvasNode || node.get<Canvas>()) {
        const Widget* widget = widgetOn(node);
        const Vec2 anchor = widget ? widget->anchor : Vec2{0.5f, 0.5f};
        const Canvas::Area area = anchorArea(widget, safe, w, h);
        const Vec2 point{area.x + anchor.x * area.width + local.x * canvasScale,
                         area.y + anchor.y * area.height + local.y * canvasScale};
        return {point, {canvasScale * own.x, canvasScale * own.y}};
    }
    const Frame up = frameOf(*parent, canvasNode, canvasScale, safe, w, h);
    Vec2 origin = up.point;
    if (const Widget* pw = widgetOn(*parent)) {
        // The centre of the parent's rectangle.
        origin.x += (0.5f - pw->pivot.x) * pw->size.x * up.scale.x;
        origin.y += (0.5f - pw->pivot.y) * pw->size.y * up.scale.y;
    } else if (const Widget* self = widgetOn(node); self && !hasWidgetAbove(*parent, canvasNode)) {
        // Plain nodes straight under the canvas only group widgets: each
        // widget keeps its own anchor on the screen, the group's offset adds
        // (the group's own point is the safe area's centre).
        const Canvas::Area area = anchorArea(self, safe, w, h);
        origin.x += area.x + self->anchor.x * area.width - (safe.x + 0.5f * safe.width);
        origin.y += area.y + self->anchor.y * area.height - (safe.y + 0.5f * safe.height);
    }
    return {{origin.x + local.x * up.scale.x, origin.y + local.y * up.scale.y},
            {up.scale.x * own.x, up.scale.y * own.y}};
}

}  // namespace

Widget::Rect Widget::screenRect() const {
    return screenRect(world().screenWidth(), world().screenHeight());
}

Widget::Rect Widget::screenRect(int screenWidth, int screenHeight) const {
    const Canvas* c = canvas();
    const Canvas::Area safe =
        c ? c->layoutArea(screenWidth, screenHeight) : Canvas::Area{0, 0, float(screenWidth), float(screenHeight)};
    const float scale = c ? c->scaleFor(int(safe.width), int(safe.height)) : float(screenHeight) / 1080.0f;
    const Frame f = frameOf(node(), c ? &c->node() : nullptr, scale, safe, screenWidth, screenHeight);
    Rect r;
    r.width = std::fabs(size.x * f.scale.x);
    r.height = std::fabs(size.y * f.scale.y);
    r.x = f.point.x - pivot.x * r.width;
    r.y = f.point.y - pivot.y * r.height;
    return r;
}

Widget::Rect Widget::drawnRect(int screenWidth, int screenHeight) const {
    Rect r = screenRect(screenWidth, screenHeight);
    const Node* canvasNode = nullptr;
    if (const Canvas* c = canvas()) canvasNode = &c->node();
    for (const Node* n = &node(); n && n != canvasNode; n = n->parent()) {
        const Button* button = n->get<Button>();
        if (!button) continue;
        const Vec2 look = button->pressLook();
        if (look.x == 1 && look.y == 1) continue;
        const Rect around = button->screenRect(screenWidth, screenHeight);
        const Vec2 centre{around.x + around.width / 2, around.y + around.height / 2};
        r.x = centre.x + (r.x - centre.x) * look.x;
        r.y = centre.y + (r.y - centre.y) * look.y;
        r.width *= look.x;
        r.height *= look.y;
    }
    return r;
}

Canvas* Widget::canvas() const {
    for (const Node* n = &node(); n; n = n->parent())
        if (auto* c = n->get<Canvas>()) return c;
    return nullptr;
}

bool Widget::shown() const {
    return node().activeInHierarchy() && !node().destroyed() && canvas() != nullptr;
}

std::unique_ptr<Component> Image::cloneFor(Node&) const {
    auto copy = std::make_unique<Image>(sprite);
    copy->anchor = anchor;
    copy->size = size;
    copy->pivot = pivot;
    copy->raycastTarget = raycastTarget;
    copy->color = color;
    copy->preserveAspect = preserveAspect;
    return copy;
}

Image* Button::image() const { return node().get<Image>(); }

Vec2 Button::pressLookAt(double age) {
    if (age < 0 || age >= kPressLookSeconds) return {1, 1};
    // A damped spring: flattened at once, then taller, settling to rest.
    const double squash = -0.16 * std::exp(-age / 0.09) * std::cos(2 * 3.14159265 * age / 0.22);
    return {static_cast<float>(1 - 0.5 * squash), static_cast<float>(1 + squash)};
}

Vec2 Button::pressLook() const {
    if (pressedAt_ < 0) return {1, 1};
    return pressLookAt(world().time().realTime - pressedAt_);
}

void Button::press() {
    if (!interactable) return;
    pressDown();
    release();
}

void Button::pressDown() {
    if (!interactable) return;
    pressedAt_ = world().time().realTime;
}

void Button::release() {
    if (!interactable) return;
    // Copy: a bound call may bind more (the press runs what was bound before it).
    const std::vector<Binding> bindings = bindings_;
    for (const Binding& b : bindings)
        if (b.owner.get() && b.call) b.call();
}

void Slider::setValue(float v) {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value_ = std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

float Slider::normalized() const {
    if (maxValue == minValue) return 0;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

bool Widget::drawsFor(bool warming) const {
    // Warming looks at widgets not shown yet (their stage is still off).
    return warming ? !node().destroyed() && canvas() != nullptr : shown();
}

namespace {
// Screen rectangles are bottom-left; the draw list's pieces are top-left.
float topOf(const Widget::Rect& r, int height) { return static_cast<float>(height) - (r.y + r.height); }
}  // namespace

void Image::fillDrawList(std::vector<ScreenPiece>& pieces, int width, int height, bool warming) const {
    if (!drawsFor(warming)) return;
    const Rect rect = drawnRect(width, height);
    ScreenPiece piece;
    piece.x = rect.x;
    piece.y = topOf(rect, height);
    piece.w = rect.width;
    piece.h = rect.height;
    piece.color = color;
    if (!sprite.valid()) {
        piece.kind = ScreenPiece::Kind::fill;
        pieces.push_back(std::move(piece));
        return;
    }
    if (preserveAspect) {
        const Vec2 art = sprite.worldSize();
        if (art.x > 0 && art.y > 0) {
            const float s = std::min(piece.w / art.x, piece.h / art.y);
            piece.x += (piece.w - art.x * s) * 0.5f;
            piece.y += (piece.h - art.y * s) * 0.5f;
            piece.w = art.x * s;
            piece.h = art.y * s;
        }
    }
    piece.sprite = sprite;
    // A node scaled by -1 on the way down from the canvas mirrors its picture.
    const Canvas* on = canvas();
    const Node* canvasNode = on ? &on->node() : nullptr;
    for (const Node* n = &node(); n && n != canvasNode; n = n->parent()) {
        if (n->localScale().x < 0) piece.flipX = !piece.flipX;
        if (n->localScale().y < 0) piece.flipY = !piece.flipY;
    }
    pieces.push_back(std::move(piece));
}

void Slider::fillDrawList(std::vector<ScreenPiece>& pieces, int width, int height, bool warming) const {
    if (!drawsFor(warming)) return;
    const Rect rect = drawnRect(width, height);
    ScreenPiece track;
    track.sprite = background;
    track.x = rect.x;
    track.y = topOf(rect, height);
    track.w = rect.width;
    track.h = rect.height;
    pieces.push_back(track);
    const float part = std::clamp(normalized(), 0.0f, 1.0f);
    if (!fill.valid() || part <= 0) return;
    // The fill at the full track size, cut at the value.
    ScreenPiece cut = track;
    cut.kind = ScreenPiece::Kind::cut;
    cut.sprite = fill;
    cut.part = part;
    pieces.push_back(std::move(cut));
}

void Text::fillDrawList(std::vector<ScreenPiece>& pieces, int width, int height, bool warming) const {
    if (!drawsFor(warming)) return;
    const Rect rect = drawnRect(width, height);
    // A label scaled to nothing (a notice waiting to pop) draws nothing,
    // rather than a speck at the smallest font size.
    if (text.empty() || color.a <= 0 || rect.height <= 0 || rect.width <= 0 || warming) return;
    // Reference pixels to screen pixels here, node scales included (a label can pop).
    const Canvas* on = canvas();
    const float scale = size.y > 0 ? rect.height / size.y : on ? on->scaleFor(width, height) : 1.0f;
    ScreenPiece piece;
    piece.kind = ScreenPiece::Kind::text;
    piece.x = rect.x;
    piece.y = topOf(rect, height);
    piece.w = rect.width;
    piece.h = rect.height;
    piece.color = color;
    piece.text = text;
    piece.pixelSize = fontSize * scale;
    piece.outline = outline;
    piece.withOutline = outline.a > 0;
    piece.align = align == Align::centre ? ScreenPiece::Align::centre
                  : align == Align::right ? ScreenPiece::Align::right
                                          : ScreenPiece::Align::left;
    pieces.push_back(std::move(piece));
}

}  // namespace engine::ui
