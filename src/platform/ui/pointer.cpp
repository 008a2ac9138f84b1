// The pointer test and the tap dispatch.
//
// Only screen-overlay canvases (no renderCamera) take pointer hits: a canvas
// that a camera draws into a photo is not under the player's finger. The
// topmost widget is the one drawn last: canvases by sortingOrder, then tree
// order; inside a canvas, tree order (later on top).
#include <algorithm>

#include "platform/core/world.h"
#include "ui.h"

namespace engine::ui {

namespace {

// A button whose node has an image is hit through that image: the image is
// its surface, the button's own rectangle is not used for hits.
bool takesHits(const Widget& w) {
    if (!w.raycastTarget) return false;
    if (dynamic_cast<const Button*>(&w) && w.node().get<Image>()) return false;
    return true;
}

void collectHits(const Node& node, const Canvas& canvas, Vec2 screen, int sw, int sh,
                 Widget*& top) {
    if (!node.activeInHierarchy() || node.destroyed()) return;
    for (const auto& c : node.components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (!w || !takesHits(*w) || w->canvas() != &canvas) continue;
        if (w->screenRect(sw, sh).contains(screen)) top = w;
    }
    for (const auto& child : node.children()) {
        // A nested canvas is a canvas of its own, ordered with the others.
        if (child->get<Canvas>()) continue;
        collectHits(*child, canvas, screen, sw, sh, top);
    }
}

}  // namespace

Widget* widgetAt(const World& world, Vec2 screen) {
    std::vector<Canvas*> canvases;
    world.forEachNode([&](Node& n) {
        if (auto* c = n.get<Canvas>())
            if (!c->renderCamera && n.activeInHierarchy() && !n.destroyed()) canvases.push_back(c);
    });
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Widget* top = nullptr;
        collectHits((*it)->node(), **it, screen, world.screenWidth(), world.screenHeight(), top);
        if (top) return top;
    }
    return nullptr;
}

bool pointerOverWidget(const World& world) {
    return widgetAt(world, world.input().pointerPosition) != nullptr;
}

namespace {

// The button a tap on this widget presses: its own, or the nearest one up
// the tree (a picture or label on a button presses the button).
Button* buttonOf(Widget& w) {
    if (auto* b = dynamic_cast<Button*>(&w)) return b;
    for (Node* n = &w.node(); n; n = n->parent()) {
        if (auto* b = n->get<Button>()) return b;
        if (n->get<Canvas>()) break;
    }
    return nullptr;
}

}  // namespace

void installPointerDispatch(World& world) {
    World* self = &world;
    // The button under a finger that has not lifted yet, or whose squash is
    // still being seen.
    struct Held {
        Weak<Component> button;
        double since = 0;
    };
    auto held = std::make_shared<Held>();
    world.addHook(Hook::beforeUpdate, [self, held] {
        const Input& in = self->input();
        const double now = self->time().realTime;
        if (Component* c = held->button.get()) {
            auto* b = dynamic_cast<Button*>(c);
            // A new touch means the finger was lifted in between.
            const bool lifted = in.pointerDown || !in.pointerHeld;
            if (!b || !b->shown()) {
                held->button = {};
            } else if (lifted && (in.pointerDown || now - held->since >= Button::kActionDelay - 1e-9)) {
                held->button = {};
                b->release();
            }
        }
        if (!in.pointerDown) return;
        Widget* hit = widgetAt(*self, in.pointerPosition);
        if (!hit) return;
        if (Button* b = buttonOf(*hit); b && b->shown() && b->interactable) {
            b->pressDown();
            held->button = b->weak();
            held->since = now;
        }
    });
}

bool tap(World& world, const std::string& nodePath) {
    Node* node = world.find(nodePath);
    if (!node) return false;
    Button* b = node->get<Button>();
    if (!b || !b->shown() || !b->interactable) return false;
    b->press();
    return true;
}

}  // namespace engine::ui
