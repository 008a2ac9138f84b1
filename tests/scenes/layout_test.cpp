// The layout holds on every landscape screen from 4:3 to 21:9: at every
// moment of a play-through (the autoplay's screenshot moments) and in every
// popup, each widget on screen lies inside the screen's safe area, no two
// buttons a finger can reach overlap, the world's dress-up furniture (step
// icons, bubbles, rabbit) stays in view, and in the show and its photo no
// part of the interface covers the girl or her pet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenShoot/ScreenshotController.h"
#include "Scriptes/StartUpDressController.h"
#include "old Script/PrefKeys.h"
#include "platform/core/asset_folder.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/image.h"
#include "platform/render/sprite.h"
#include "platform/services/desktop_device.h"
#include "platform/testing/harness.h"
#include "scenes/autoplay.h"
#include "scenes/common.h"
#include "scenes/scenes.h"

namespace {

using engine::Node;
using engine::Vec2;
using engine::Vec3;
using Rect = engine::ui::Widget::Rect;

struct Screen {
    const char* name;
    int width, height;
    engine::SafeAreaInsets insets;  // pixels
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }
// A phone held sideways: its notch and rounded corners take 59 CSS pixels at
// each side, the home bar 21 at the bottom, at density 3 on a 1080-pixel
// screen. A tablet's status bar and home bar take 24 and 20 CSS pixels.
constexpr engine::SafeAreaInsets kNotch{177, 0, 177, 63};
constexpr engine::SafeAreaInsets kNotchLeft{177, 0, 0, 63};  // an Android cut-out at one side only
constexpr engine::SafeAreaInsets kTablet{0, 24, 0, 20};
const Screen kScreens[] = {{"4:3", 1024, 768, {}},           {"16:9", 1920, 1080, {}},
                           {"20:9", 2400, 1080, {}},         {"21:9", 2560, 1080, {}},
                           {"4:3 tablet", 1024, 768, kTablet}, {"16:9 notch", 1920, 1080, kNotch},
                           {"20:9 notch", 2400, 1080, kNotch}, {"21:9 notch", 2560, 1080, kNotch},
                           {"20:9 cut-out left", 2400, 1080, kNotchLeft}, {"1180x820", 1180, 820, {}}};

// The part of the screen no rounded corner, notch or bezel takes, with a
// margin of 2% of its height inside it.
Rect safeArea(int w, int h, engine::SafeAreaInsets insets = {}) {
    const float sw = static_cast<float>(w - insets.left - insets.right);
    const float sh = static_cast<float>(h - insets.top - insets.bottom);
    const float margin = 0.02f * sh;
    return {static_cast<float>(insets.left) + margin, static_cast<float>(insets.bottom) + margin, sw - 2 * margin,
            sh - 2 * margin};
}
Rect safeArea(const engine::World& world) {
    return safeArea(world.screenWidth(), world.screenHeight(), world.safeAreaInsets());
}

// A harness on the case's screen, with its insets.
struct ScreenHarness : engine::Harness {
    explicit ScreenHarness(const Screen& s) : engine::Harness(s.width, s.height) {
        world.setSafeAreaInsets(s.insets);
    }
};

// True when r lies wholly in area, edges included; each side may stick out by up to half a pixel.
bool inside(const Rect& r, const Rect& area) {
    constexpr float slack = 0.5f;  // rounding
    return r.x >= area.x - slack && r.y >= area.y - slack && r.x + r.width <= area.x + area.width + slack &&
           r.y + r.height <= area.y + area.height + slack;
}
// The comparisons are strict, so rectangles that merely share an edge do not overlap: one that
// ends at x = 100 and one that starts there pass.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
std::string str(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << " " << r.width << " x " << r.height << ")";
    return s.str();
}

// Walks from the node up to its topmost ancestor and puts each name in front, so the path reads
// from the root down. The density test also compares these paths to match widgets between worlds.
std::string pathOf(const Node& n) {
    std::string p = n.name();
    for (const Node* up = n.parent(); up; up = up->parent()) p = up->name() + "/" + p;
    return p;
}

// A sprite's drawn rectangle on a screen of w x h through `camera`.
Rect spriteRect(const engine::SpriteRenderer& s, const engine::Camera& camera, int w, int h) {
    // The sprite may be scaled and turned, so its four corners are projected one by one and the
    // result is the upright box around them.
    const Node& n = s.node();
    const Vec2 size = s.sprite.worldSize();
    const Vec2 pivot = s.sprite.pivot();
    const Vec3 scale = n.worldScale();
    // The node's rotation is in degrees, while std::cos and std::sin take radians.
    const float angle = n.worldRotationZ() * 3.14159265f / 180;
    const Vec3 at = n.worldPosition();
    // The box starts inside out, so the first corner replaces all four limits.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (float fx : {0.0f, 1.0f})
        for (float fy : {0.0f, 1.0f}) {
            // fx and fy pick a corner as a fraction of the sprite, and the pivot is the fraction
            // that sits on the node. With a width of 2, a scale of 1 and a pivot at 0.5, the
            // corners lie at -1 and +1.
            const float lx = (fx - pivot.x) * size.x * scale.x, ly = (fy - pivot.y) * size.y * scale.y;
            // The scaled offset is turned about the pivot first and moved to the node's position
            // after; the other order would swing the sprite about the world's origin.
            const Vec3 world{at.x + lx * std::cos(angle) - ly * std::sin(angle),
                             at.y + lx * std::sin(angle) + ly * std::cos(angle), 0};
            const Vec3 p = camera.worldToScreenPoint(world, w, h);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    // For a turned sprite this box is larger than the sprite itself: a unit square at 45 degrees
    // gives a box about 1.41 wide. The checks therefore err towards reporting an overlap.
    return {x0, y0, x1 - x0, y1 - y0};
}

// A sprite counts when it is switched on, has a picture, is not fully transparent, and no inactive
// ancestor hides it.
bool drawn(const engine::SpriteRenderer& s) {
    return s.visible && s.sprite.valid() && s.color.a > 0 && s.node().activeInHierarchy();
}

// The union of the drawn sprites under `root` (optionally only those whose
// path contains one of `parts`).
Rect figure(Node& root, const engine::Camera& camera, int w, int h, const std::vector<std::string>& skip = {}) {
    // Walks the tree with a stack of its own and grows one box around every drawn sprite's
    // rectangle. A node whose name equals an entry of skip is left out.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::vector<Node*> stack{&root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        bool skipped = false;
        for (const auto& s : skip) skipped |= n->name() == s;
        // Leaving before the children are pushed drops the whole branch, not just this node's
        // sprite.
        if (skipped) continue;
        if (auto* s = n->get<engine::SpriteRenderer>(); s && drawn(*s)) {
            const Rect r = spriteRect(*s, camera, w, h);
            x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
        }
        for (const auto& c : n->children()) stack.push_back(c.get());
    }
    // With nothing drawn the limits are still inside out, and the result is an empty rectangle at
    // the origin. That point lies outside the safe area, so the dress-up check fails when its
    // furniture is missing from view.
    if (x1 < x0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// A widget that only dims or lights the whole screen (popup backdrops, flashes).
bool coversEverything(const Rect& r, int w, int h) {
    // All four screen edges must be reached, with no slack: a panel that stops one pixel short is
    // treated as an ordinary widget and has to respect the safe area.
    return r.x <= 0 && r.y <= 0 && r.x + r.width >= static_cast<float>(w) && r.y + r.height >= static_cast<float>(h);
}

// An open popup: a shown node with a backdrop that takes taps.
Node* topPopup(engine::World& world) {
    Node* top = nullptr;
    // Canvas orders are compared from -1 up, so a popup on a canvas of order 0 is already
    // accepted.
    int topOrder = -1;
    world.forEachNode([&](Node& n) {
        Node* backdrop = n.find("Backdrop");
        // The search may reach a backdrop deeper in the tree, so the parent test keeps just the
        // node that owns it directly; otherwise the popup's ancestors would qualify as well.
        if (!backdrop || !n.activeInHierarchy() || backdrop->parent() != &n) return;
        auto* image = backdrop->get<engine::ui::Image>();
        if (!image || !image->raycastTarget || !image->shown()) return;
        const int order = image->canvas() ? image->canvas()->sortingOrder : 0;
        // On equal orders the popup visited later wins, because the comparison lets a tie replace
        // the earlier find.
        if (order >= topOrder) top = &n, topOrder = order;
    });
    return top;
}

// A node counts as under itself, so a popup's own root passes. With a null root the answer is
// false.
bool under(const Node& n, const Node* root) {
    for (const Node* p = &n; p; p = p->parent())
        if (p == root) return true;
    return false;
}

// A label's drawn rectangle: its text at its drawn size (measured with the
// game's font), placed in its widget's rectangle as the renderer places it.
class TextMeasure {
public:
    TextMeasure() : display_(engine::Display::openHeadless(64, 64)) {
        if (display_) display_->setFontFile(engine::fontFileIn(VESTALO_ASSET_DIR));
    }
    Rect drawn(const engine::ui::Text& label) {
        const Rect r = label.screenRect();
        if (!display_ || label.size.y <= 0) return r;
        const engine::Vec2 size = display_->renderer().measureText(label.text, label.fontSize * r.height / label.size.y);
        float x = r.x + (r.width - size.x) / 2;
        if (label.align == engine::ui::Text::Align::left) x = r.x;
        if (label.align == engine::ui::Text::Align::right) x = r.x + r.width - size.x;
        return {x, r.y + (r.height - size.y) / 2, size.x, size.y};
    }

private:
    std::unique_ptr<engine::Display> display_;
};

// A panel's picture and the part of it a text may use: its art's size and
// the inner area (art pixels from the top left) inside its border and its
// bottom band.
struct PanelArea {
    const char* panel;  // node path
    float artW, artH, left, top, right, bottom;
};
const PanelArea kPanels[] = {
    // panel.svg: the cream area 48..1152 x 48..744, a pink band from 696.
    {"Popups/PrivacyPopup/Panel", 1200, 800, 48, 48, 1152, 696},
    {"Share sheet/Panel", 1200, 800, 48, 48, 1152, 696},
    {"Grown-ups check/Panel", 1200, 800, 48, 48, 1152, 696},
    // panel_small.svg: the cream area 48..852 x 48..504.
    {"Popups/ExitPopup/Panel", 900, 560, 48, 48, 852, 504},
    {"Popups/SettingsPopup/Panel", 900, 560, 48, 48, 852, 504},
    {"Popups/RatePopup/Panel", 900, 560, 48, 48, 852, 504},
    // comment_burst.svg: the word inside the starburst's rays.
    {"Canvas/DressUpHud/Comment", 500, 220, 70, 45, 430, 175},
    // The show's counters: the number on the pill, right of its disc; the
    // progress on its bar.
    {"ShowStage/ShowCanvas/Hearts", 360, 110, 120, 0, 340, 110},
    {"ShowStage/ShowCanvas/Views", 360, 110, 120, 0, 340, 110},
    {"ShowStage/ShowCanvas/Progress", 1, 1, 0, 0, 1, 1},
};

bool isUnder(const Node& n, const Node& root) {
    for (const Node* p = &n; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

class Layout : public ::testing::TestWithParam<Screen> {
protected:
    // Every text shown on a panel stays inside the panel's inner area with
    // a margin, and a margin away from every button on the panel it is not
    // printed on.
    void checkTextsInPanels(engine::World& world) {
        for (const PanelArea& p : kPanels) {
            Node* panel = world.find(p.panel);
            if (!panel || !panel->activeInHierarchy()) continue;
            const auto* picture = panel->get<engine::ui::Widget>();
            if (!picture || !picture->shown()) continue;
            const Rect r = picture->screenRect();
            if (r.width < 8 || r.height < 8) continue;  // popping in
            const float sx = r.width / p.artW, sy = r.height / p.artH;
            const Rect inner{r.x + p.left * sx, r.y + (p.artH - p.bottom) * sy, (p.right - p.left) * sx,
                             (p.bottom - p.top) * sy};
            // A line kept clear of the border all round; a title has more
            // room at its ends (one that fills its panel reads crammed).
            const float margin = 0.02f * r.height;
            std::vector<std::pair<const Node*, Rect>> buttons;
            std::vector<Node*> stack{panel};
            std::vector<std::pair<Node*, Rect>> texts;
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                for (const auto& c : n->children()) stack.push_back(c.get());
                if (!n->activeInHierarchy()) continue;
                if (auto* b = n->get<engine::ui::Button>(); b && b->shown() && n != panel)
                    buttons.emplace_back(n, b->screenRect());
                auto* label = n->get<engine::ui::Text>();
                if (!label || !label->shown() || label->text.empty() || label->color.a <= 0) continue;
                const Rect t = measure.drawn(*label);
                texts.emplace_back(n, t);
                const float ends = n->name() == "Title" ? 0.06f * inner.width : margin;
                const Rect within{inner.x + ends, inner.y + margin, inner.width - 2 * ends, inner.height - 2 * margin};
                EXPECT_TRUE(inside(t, within)) << pathOf(*n) << " \"" << label->text << "\" " << str(t)
                                               << " leaves its panel's inner area " << str(within);
            }
            for (const auto& [n, t] : texts)
                for (const auto& [b, br] : buttons) {
                    if (isUnder(*n, *b)) continue;  // its own label
                    const Rect around{t.x - margin, t.y - margin, t.width + 2 * margin, t.height + 2 * margin};
                    EXPECT_FALSE(overlap(around, br)) << pathOf(*n) << " " << str(t) << " comes within " << margin
                                                      << " of " << pathOf(*b) << " " << str(br);
                }
        }
    }

    // Each offered item lies inside its bubble's round (radius 180 of 420,
    // centred at 210, 200), the parts behind it too.
    void checkOffersInBubbles(engine::World& world, const engine::Camera& camera) {
        const int w = world.screenWidth(), h = world.screenHeight();
        for (const char* path : {"DressUpStage/LeftBubble", "DressUpStage/RightBubble"}) {
            Node* bubble = world.find(path);
            const auto* art = bubble ? bubble->get<engine::SpriteRenderer>() : nullptr;
            if (!art || !bubble->activeInHierarchy()) continue;
            const float scale = bubble->worldScale().x;
            if (scale < 0.9f) continue;  // growing or popping
            const Vec3 c = camera.worldToScreenPoint(bubble->worldPosition(), w, h);
            const Vec3 edge = camera.worldToScreenPoint(
                bubble->worldPosition() + Vec3{art->sprite.worldSize().x * scale * 180.0f / 420.0f, 0, 0}, w, h);
            const float radius = edge.x - c.x;
            Node* items = bubble->find("Items");
            // The offers breathe while the child decides: judged at rest.
            const float breath = std::max(1.0f, items->localScale().x);
            for (const auto& item : items->children()) {
                if (!item->activeInHierarchy()) continue;
                const Rect r = figure(*item, camera, w, h);
                float far = 0;
                for (const float x : {r.x, r.x + r.width})
                    for (const float y : {r.y, r.y + r.height})
                        far = std::max(far, std::hypot(x - c.x, y - c.y) / breath);
                EXPECT_LE(far, radius + 1) << path << "/" << item->name() << " " << str(r)
                                           << " crosses the bubble's outline (radius " << radius << ")";
            }
        }
    }

    void check(engine::World& world, const std::string& view) {
        SCOPED_TRACE(std::string(GetParam().name) + ", " + view);
        const int w = world.screenWidth(), h = world.screenHeight();
        const Rect safe = safeArea(world);
        Node* popup = topPopup(world);
        std::vector<std::pair<std::string, Rect>> buttons;
        int widgets = 0;
        world.forEachNode([&](Node& n) {
            auto* widget = n.get<engine::ui::Widget>();
            if (!widget || !widget->shown()) return;
            // A canvas with a camera of its own is drawn into the photo, not on the screen.
            if (const engine::ui::Canvas* canvas = widget->canvas(); canvas && canvas->renderCamera) return;
            const Rect r = widget->screenRect();
            if (r.width <= 0 || r.height <= 0 || coversEverything(r, w, h)) return;
            ++widgets;
            EXPECT_TRUE(inside(r, safe)) << pathOf(n) << " " << str(r) << " leaves the safe area " << str(safe);
            if (n.get<engine::ui::Button>() && (!popup || under(n, popup))) buttons.emplace_back(pathOf(n), r);
        });
        EXPECT_GT(widgets, 0);
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(overlap(buttons[i].second, buttons[j].second))
                    << buttons[i].first << " " << str(buttons[i].second) << " overlaps " << buttons[j].first
                    << " " << str(buttons[j].second);
        if (view.rfind("step", 0) == 0) checkDressUpWorld(world, safe);
        if (view == "show") checkShowLeavesTheStageFree(world);
        checkTextsInPanels(world);
        ++views;
    }

    void checkDressUpWorld(engine::World& world, const Rect& safe) {
        const engine::Camera* camera = mainCamera(world);
        ASSERT_NE(camera, nullptr);
        const int w = world.screenWidth(), h = world.screenHeight();
        // The icons lie in the safe area; the rabbit and the offers stand on
        // the stage, beside a notch but maybe over a home bar.
        const Rect screen = safeArea(w, h);
        const Rect stage{safe.x, screen.y, safe.width, screen.height};
        for (const char* path : {"DressUpStage/StepIcons", "DressUpStage/Rabbit", "DressUpStage/LeftBubbleRing",
                                 "DressUpStage/RightBubbleRing"}) {
            Node* n = world.find(path);
            ASSERT_NE(n, nullptr) << path;
            const Rect r = figure(*n, *camera, w, h);
            const Rect& area = std::string(path) == "DressUpStage/StepIcons" ? safe : stage;
            EXPECT_TRUE(inside(r, area)) << path << " " << str(r) << " leaves the safe area " << str(area);
        }
        checkOffersInBubbles(world, *camera);
    }

    // Nothing of the show's interface lies on the girl or on her pet, on the
    // screen and in the photo (which takes the show's canvas with it).
    void checkShowLeavesTheStageFree(engine::World& world) {
        const engine::Camera* camera = mainCamera(world);
        Node* showCanvas = world.find("ShowStage/ShowCanvas");
        ASSERT_TRUE(camera && showCanvas);
        const int w = world.screenWidth(), h = world.screenHeight();
        const int photoW = (w / 2) * 3;
        const engine::Camera* photo = ScreenshotController::instance.get()
                                          ? ScreenshotController::instance->node().get<engine::Camera>()
                                          : nullptr;
        ASSERT_NE(photo, nullptr);
        struct Frame {
            const char* name;
            const engine::Camera* camera;
            int w, h;
        } frames[] = {{"screen", camera, w, h}, {"photo", photo, photoW, h}};
        checkPhotoFraming(world, *photo, photoW, h);
        for (const Frame& f : frames) {
            Node* girl = world.find("Characters/Body");
            ASSERT_NE(girl, nullptr);
            std::vector<std::pair<std::string, Rect>> keep{{"the girl", figure(*girl, *f.camera, f.w, f.h, {"Shadow"})}};
            Node* pets = world.find("ShowStage/Pets");
            for (const auto& pet : pets->children())
                if (pet->activeInHierarchy()) keep.emplace_back(pet->name(), figure(*pet, *f.camera, f.w, f.h));
            std::vector<Node*> stack{showCanvas};
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                for (const auto& c : n->children()) stack.push_back(c.get());
                auto* widget = n->get<engine::ui::Widget>();
                if (!widget || !widget->shown()) continue;
                const Rect r = widget->screenRect(f.w, f.h);
                if (r.width <= 0 || coversEverything(r, f.w, f.h)) continue;
                if (auto* image = n->get<engine::ui::Image>(); image && image->color.a <= 0) continue;
                for (const auto& [what, area] : keep)
                    EXPECT_FALSE(overlap(r, area)) << f.name << ": " << pathOf(*n) << " " << str(r) << " covers "
                                                   << what << " " << str(area);
            }
        }
    }

    // The photo reads as a print of a stage: floor under her shoes above the
    // frame's bottom band, her crown below its top band, and the game's name
    // stamped on the stage, not on the speakers or curtains at its sides.
    void checkPhotoFraming(engine::World& world, const engine::Camera& photo, int w, int h) {
        const Rect girl = figure(*world.find("Characters/Body"), photo, w, h, {"Shadow"});
        auto band = [&](const char* name) {
            return world.find(std::string("PhotoFrame/") + name)->get<engine::ui::Widget>()->screenRect(w, h);
        };
        const Rect bottom = band("BottomShade"), top = band("TopShade");
        const float hh = static_cast<float>(h);
        EXPECT_GE(girl.y - (bottom.y + bottom.height), 0.04f * hh)
            << "floor under her shoes: the girl " << str(girl) << ", the bottom band " << str(bottom);
        EXPECT_GE(top.y - (girl.y + girl.height), 0.02f * hh)
            << "room above her crown: the girl " << str(girl) << ", the top band " << str(top);
        // The rooms' speakers stand from 2020 of their 2400 (the curtains' tie-backs further out).
        const Node* room = world.find("ShowStage/Disco");
        const auto* art = room->get<engine::SpriteRenderer>();
        const float roomWidth = art->sprite.worldSize().x * room->worldScale().x;
        const float speaker = room->worldPosition().x + (2020.0f / 2400.0f - 0.5f) * roomWidth;
        const float speakerX = photo.worldToScreenPoint({speaker, room->worldPosition().y, 0}, w, h).x;
        const Rect stamp = band("Stamp");
        EXPECT_LE(stamp.x + stamp.width, speakerX) << "the name " << str(stamp) << " on the speaker at x " << speakerX;
        EXPECT_GE(stamp.x, girl.x + girl.width) << "the name " << str(stamp) << " beside the girl " << str(girl);
    }

    // The room's curtain rod (680..1100 x 420..454 of its 2400 x 1700) is
    // hidden behind the album's card or clear above it, never a sliver
    // poking out over the card's top.
    void checkRodHiddenOrClear(engine::World& world, const Rect& card) {
        const Node* room = world.find("Background");
        const engine::Camera* camera = mainCamera(world);
        ASSERT_TRUE(room && camera);
        const auto* art = room->get<engine::SpriteRenderer>();
        const engine::Vec2 size = art->sprite.worldSize();
        const Vec3 at = room->worldPosition();
        const int w = world.screenWidth(), h = world.screenHeight();
        auto point = [&](float ax, float ay) {
            return camera->worldToScreenPoint({at.x + (ax / 2400 - 0.5f) * size.x, at.y + (0.5f - ay / 1700) * size.y, 0},
                                              w, h);
        };
        const Vec3 a = point(680, 454), b = point(1100, 420);
        const Rect rod{a.x, a.y, b.x - a.x, b.y - a.y};
        if (rod.x > card.x + card.width || rod.x + rod.width < card.x) return;  // not behind the card
        const float top = card.y + card.height, gap = 0.004f * static_cast<float>(h);  // the rod's outline
        EXPECT_TRUE(top >= rod.y + rod.height + gap || top <= rod.y - gap)
            << "the curtain rod " << str(rod) << " pokes above the card " << str(card);
    }

    // A photo in its card: drawn at its own shape (never cut, no bands), as
    // wide as the screen lets it be between the arrows, inside the safe area,
    // its frame's window on it, and under no button but its own.
    void checkPhotoWhole(engine::World& world, const std::string& cardPath, float aspect, const std::string& view) {
        SCOPED_TRACE(std::string(GetParam().name) + ", " + view);
        const int w = world.screenWidth(), h = world.screenHeight();
        Node* card = world.find(cardPath);
        ASSERT_TRUE(card && card->activeInHierarchy()) << cardPath;
        auto* picture = card->find("Picture")->get<engine::ui::Image>();
        ASSERT_TRUE(picture->sprite.valid()) << "the photo shows";
        const Rect photo = picture->screenRect();
        EXPECT_NEAR(photo.width / photo.height, aspect, 0.02f) << "the photo keeps its shape " << str(photo);
        EXPECT_TRUE(inside(photo, safeArea(world))) << str(photo);
        EXPECT_GT(photo.width, 0.45f * static_cast<float>(w)) << "a big photo " << str(photo);
        Rect frame{1e9f, 1e9f, 0, 0};
        float right = -1e9f, top = -1e9f;
        for (const char* part : {"FrameLeft", "FrameMiddle", "FrameRight"}) {
            const Rect r = card->find(part)->get<engine::ui::Image>()->screenRect();
            frame.x = std::min(frame.x, r.x), frame.y = std::min(frame.y, r.y);
            right = std::max(right, r.x + r.width), top = std::max(top, r.y + r.height);
        }
        frame.width = right - frame.x, frame.height = top - frame.y;
        EXPECT_TRUE(inside(photo, frame)) << "the frame holds the photo " << str(frame);
        EXPECT_TRUE(inside(frame, safeArea(world))) << "the card " << str(frame);
        if (cardPath == "Canvas/Page") checkRodHiddenOrClear(world, frame);
        // The frame's window is the photo: its sides 46 of 1000 wide, its top 42 of 520.
        const float s = frame.height / 520;
        EXPECT_NEAR(photo.x - frame.x, 46 * s, 2) << "no band at the left";
        EXPECT_NEAR(frame.x + frame.width - photo.x - photo.width, 46 * s, 2) << "no band at the right";
        EXPECT_NEAR(frame.y + frame.height - photo.y - photo.height, 42 * s, 2) << "no band at the top";
        Node* popup = topPopup(world);
        world.forEachNode([&](Node& n) {
            auto* button = n.get<engine::ui::Button>();
            if (!button || !button->shown() || (popup && !under(n, popup))) return;
            const Rect r = button->screenRect();
            if (coversEverything(r, w, h)) return;
            EXPECT_FALSE(overlap(r, frame)) << pathOf(n) << " " << str(r) << " lies on the photo's card " << str(frame);
        });
    }

    // Returns the main camera visited last, or null when the world has none; the callers assert on
    // it before they project anything.
    static const engine::Camera* mainCamera(engine::World& world) {
        const engine::Camera* found = nullptr;
        world.forEachNode([&](Node& n) {
            if (auto* c = n.get<engine::Camera>(); c && c->isMain) found = c;
        });
        return found;
    }

    int views = 0;
    TextMeasure measure;
};

// Every call makes a new context, so what one test leaves in it cannot reach the next.
std::shared_ptr<scenes::SceneContext> context(const std::filesystem::path& album = {}) {
    return std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, album, GameSettings::parse(""));
}

// Every moment the autoplay takes a picture of, from the loading screen to
// the collection.
TEST_P(Layout, EveryMomentOfAPlayThrough) {
    ScreenHarness h(GetParam());
    scenes::registerGameScenes(h.world, context());
    h.loadScene(scenes::kLoadingScene);
    scenes::Autoplay autoplay(h.world, 11);
    std::vector<std::string> seen;
    autoplay.onMoment = [&](const std::string& moment) {
        if (moment == "ad" || moment == "ad-close") return;
        seen.push_back(moment);
        check(h.world, moment);
    };
    bool collection = false;
    for (int frame = 0; frame < 60 * 180 && !collection; ++frame) {
        engine::Input in = autoplay.nextInput();
        if (in.pointerDown) h.tapAt(in.pointerPosition.x, in.pointerPosition.y);
        h.frame();
        collection = std::find(seen.begin(), seen.end(), "collection") != seen.end();
    }
    for (const char* moment : {"consent", "settings", "rating", "menu", "step1", "step3", "step6", "show", "share", "collection"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), moment), seen.end()) << moment;
}

// The popups and screens the autoplay does not stop at.
TEST_P(Layout, EveryPopup) {
    std::string name = std::string("vestalo_layout_") + GetParam().name;  // one album each, tests may run at once
    for (char& c : name)
        if (c == ' ' || c == ':') c = '_';
    const auto album = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(album);
    // Photos of this screen's shape (one and a half screens wide).
    const float aspect = static_cast<float>((GetParam().width / 2) * 3) / static_cast<float>(GetParam().height);
    engine::Image picture(static_cast<int>(std::lround(40 * aspect)), 40);
    for (int i = 0; i < 8; ++i) {
        const auto bytes = engine::encodePng(picture);
        std::FILE* f = std::fopen((album / ("Vestalo" + std::to_string(i) + ".png")).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ScreenHarness h(GetParam());
    h.prefs.setInt(PrefKeys::FirstTermPolicy, 1);
    const auto ctx = context(album);
    scenes::registerGameScenes(h.world, ctx);
    auto open = [&](int scene) {
        h.loadScene(scene);
        h.advance(1.0);
    };
    auto popup = [&](const std::string& button, const std::string& view) {
        ASSERT_TRUE(engine::ui::tap(h.world, button)) << button;
        h.advance(1.0);
        EXPECT_NE(topPopup(h.world), nullptr) << view;
        check(h.world, view);
    };

    open(scenes::kMenuScene);
    check(h.world, "menu");
    popup("Canvas/Rate", "menu, rating");
    open(scenes::kMenuScene);
    h.back();
    h.advance(1.0);
    EXPECT_NE(topPopup(h.world), nullptr);
    check(h.world, "menu, leave?");

    open(scenes::kDressUpScene);
    h.advance(2.0);
    popup("Canvas/SettingsButton", "dress-up, settings");
    open(scenes::kDressUpScene);
    h.back();
    h.advance(1.0);
    EXPECT_NE(topPopup(h.world), nullptr);
    check(h.world, "dress-up, leave?");

    // The consent popup, with and without a policy page to open.
    for (const char* settings : {"", "privacy_policy_url = https://example.org/privacy\n"}) {
        ScreenHarness fresh(GetParam());
        scenes::registerGameScenes(fresh.world, std::make_shared<scenes::SceneContext>(
                                                    VESTALO_ASSET_DIR, std::filesystem::path{},
                                                    GameSettings::parse(settings)));
        fresh.loadScene(scenes::kMenuScene);
        fresh.advance(1.0);
        EXPECT_NE(topPopup(fresh.world), nullptr);
        EXPECT_NE(fresh.world.find("Popups/PrivacyPopup/Panel/Policy"), nullptr);
        check(fresh.world, *settings ? "menu, consent with a policy" : "menu, consent");
        if (*settings) continue;
        // The game's own notice over it (the double's grown-up passes at once).
        ASSERT_TRUE(engine::ui::tap(fresh.world, "Popups/PrivacyPopup/Panel/Policy"));
        fresh.advance(1.0);
        ASSERT_TRUE(fresh.world.find("Popups/PrivacyNotice")->activeSelf());
        check(fresh.world, "menu, privacy notice");
    }

    // The phone stand-ins' popups in the game's look, over the dress-up:
    // the grown-ups' check, then the share sheet behind it.
    {
        engine::DesktopDeviceConfig config;
        config.world = &h.world;
        config.urlOpener = [](const std::string&) { return true; };
        config.clipboard = [](const std::string&) { return true; };
        engine::DesktopDevice device(std::move(config));
        scenes::Assets assets(VESTALO_ASSET_DIR);
        device.setLook(scenes::overlayLook(assets));
        device.share("In Vestalo I Achieve  24.37 M Views", std::make_shared<const std::vector<std::uint8_t>>(
                                                                 engine::encodePng(engine::Image(90, 20))));
        h.advance(0.3);
        ASSERT_TRUE(device.grownUpCheck() && device.grownUpCheck()->isOpen());
        check(h.world, "the grown-ups' check");
        for (char digit : std::to_string(device.grownUpCheck()->sum()->answer()))
            device.grownUpCheck()->press(std::string(1, digit));
        device.grownUpCheck()->press("OK");
        h.advance(0.3);
        ASSERT_TRUE(device.shareSheetOpen());
        check(h.world, "the share sheet");
        device.pressShareButton("Close");
        h.frame();
    }

    open(scenes::kCollectionScene);
    ctx->albumPictures->waitIdle();
    h.advance(0.2);
    check(h.world, "collection with photos");
    checkPhotoWhole(h.world, "Canvas/Page", aspect, "collection");
    // The photo opens large with a tap on it (a press and a release in place).
    const Rect page = h.world.find("Canvas/Page/Picture")->get<engine::ui::Image>()->screenRect();
    h.tapAt(page.x + page.width / 2, page.y + page.height / 2);
    h.frame();
    h.releaseAt(page.x + page.width / 2, page.y + page.height / 2);
    h.advance(1.0);
    ASSERT_TRUE(h.world.find("Popups/Large")->activeInHierarchy());
    check(h.world, "collection, a photo large");
    checkPhotoWhole(h.world, "Popups/Large/Photo", aspect, "collection, a photo large");
    std::filesystem::remove_all(album);
}

// A praise word stands beside the girl on the side just picked: clear of
// her head (face and crown), of the step icons, of the offers and of the
// buttons, on every screen.
TEST_P(Layout, PraiseKeepsClearOfTheFaceTheIconsAndTheOffers) {
    ScreenHarness h(GetParam());
    h.prefs.setInt(PrefKeys::FirstTermPolicy, 1);
    scenes::registerGameScenes(h.world, context());
    h.loadScene(scenes::kDressUpScene);
    h.advance(2.5);  // the first pair is presented
    auto* dress = StartUpDressController::instance.get();
    ASSERT_NE(dress, nullptr);
    const engine::Camera* camera = mainCamera(h.world);
    const int w = h.world.screenWidth(), hh = h.world.screenHeight();
    Node* comment = h.world.find("Canvas/DressUpHud/Comment");
    ASSERT_NE(comment, nullptr);
    const std::pair<const char*, Rect> keep[] = {
        {"her head", figure(*h.world.find("Characters/Body/Head"), *camera, w, hh)},
        {"the step icons", figure(*h.world.find("DressUpStage/StepIcons"), *camera, w, hh)},
        {"the left offer", figure(*h.world.find("DressUpStage/LeftBubble"), *camera, w, hh)},
        {"the right offer", figure(*h.world.find("DressUpStage/RightBubble"), *camera, w, hh)},
        {"the reshuffle", h.world.find("Canvas/DressUpHud/Reshuffle")->get<engine::ui::Widget>()->screenRect()},
        {"the pet frame", h.world.find("Canvas/DressUpHud/PetPanel")->get<engine::ui::Widget>()->screenRect()},
    };
    // Each word on its starburst.
    for (const char* word : {"Cool", "Wow", "Awesome", "Amazing"}) {
        SCOPED_TRACE(word);
        comment->setActive(true);
        comment->get<engine::ui::Text>()->text = word;
        h.frame();
        checkTextsInPanels(h.world);
    }
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "picked right" : "picked left");
        dress->rightclick = right;
        comment->setActive(true);
        comment->get<engine::ui::Text>()->text = "AMAZING";
        h.frame();
        const Rect praise = comment->get<engine::ui::Image>()->screenRect();
        EXPECT_TRUE(inside(praise, safeArea(h.world))) << str(praise);
        EXPECT_EQ(praise.x + praise.width / 2 > static_cast<float>(w) / 2, right) << "on the picked side";
        for (const auto& [what, area] : keep)
            EXPECT_FALSE(overlap(praise, area)) << "the praise " << str(praise) << " covers " << what << " " << str(area);
    }
}

// The browser draws below the device's density while frames are slow (a
// phone's 915 x 412 CSS pixels at 2.625, 2, 1.5 or 1 device pixels each):
// every widget keeps its place as a share of the screen, on a scene loaded
// at that density and on one whose density changes under it, and stays in
// the safe area.
struct Density {
    const char* name;
    // Device pixels drawn for each CSS pixel, so the screen's size in pixels is the CSS size times
    // this.
    double density;
};
void PrintTo(const Density& d, std::ostream* os) { *os << d.name; }

// A suite of its own, because its parameter is a density and the other tests take a screen.
class LayoutAtDensity : public ::testing::TestWithParam<Density> {};

// Every shown screen widget's rectangle as shares of the screen, by path.
std::vector<std::pair<std::string, Rect>> shares(engine::World& world) {
    // A list in visiting order, not a map, so two worlds with the same scene can be compared entry
    // by entry.
    std::vector<std::pair<std::string, Rect>> out;
    const float w = static_cast<float>(world.screenWidth()), h = static_cast<float>(world.screenHeight());
    world.forEachNode([&](Node& n) {
        auto* widget = n.get<engine::ui::Widget>();
        if (!widget || !widget->shown()) return;
        // Widgets drawn just into the photo are left out, as in check.
        if (const engine::ui::Canvas* canvas = widget->canvas(); canvas && canvas->renderCamera) return;
        const Rect r = widget->screenRect();
        // Dividing by the screen's size makes worlds of different density comparable: a button at
        // x = 240 of 2400 and one at 120 of 1200 both give 0.1.
        out.emplace_back(pathOf(n), Rect{r.x / w, r.y / h, r.width / w, r.height / h});
    });
    return out;
}

TEST_P(LayoutAtDensity, EveryWidgetKeepsItsPlace) {
    constexpr int cssW = 915, cssH = 412;
    constexpr double device = 2.625;
    // Rounds to whole pixels, halves away from zero: 2.625 gives 2402 x 1082, and 1.5 gives 1373 x
    // 618. The two sides round apart, so the shape shifts slightly between densities, which the
    // slack below allows for.
    const auto size = [](double d) {
        return std::pair<int, int>{static_cast<int>(std::lround(cssW * d)), static_cast<int>(std::lround(cssH * d))};
    };
    const auto [fullW, fullH] = size(device);
    const auto [w, h] = size(GetParam().density);
    struct View {
        const char* name;
        int scene;
        double after;
    } views[] = {{"menu", scenes::kMenuScene, 1.0},
                 {"dress-up", scenes::kDressUpScene, 2.0},
                 {"collection", scenes::kCollectionScene, 1.0}};
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        // full is the reference at the device's density, drawn loads the scene at the lower one,
        // and changed loads at full density and is stepped down afterwards.
        engine::Harness full(fullW, fullH), drawn(w, h), changed(fullW, fullH);
        // All three get the same preferences, scene and running time, so a difference between them
        // can be put down to the size.
        for (engine::Harness* hs : {&full, &drawn, &changed}) {
            hs->prefs.setInt(PrefKeys::FirstTermPolicy, 1);
            scenes::registerGameScenes(hs->world, context());
            hs->loadScene(v.scene);
            hs->advance(v.after);
        }
        // Stepped down under a running scene, as the page does.
        changed.world.setDeviceScreenSize(fullW, fullH);
        // The drawn size drops while the device size set just before stays, and the next frame
        // lays the widgets out anew.
        changed.world.setScreenSize(w, h);
        changed.frame();
        const auto expected = shares(full.world);
        // An empty reference would match another empty list and prove nothing.
        ASSERT_FALSE(expected.empty());
        // A pixel and a half of the drawn screen, for rounding at each size.
        const float slackX = 1.5f / static_cast<float>(w), slackY = 1.5f / static_cast<float>(h);
        const Rect safe = safeArea(w, h);
        for (engine::Harness* hs : {&drawn, &changed}) {
            const auto got = shares(hs->world);
            // Fatal on purpose: the loop below reads expected by the same index and would run past
            // its end if the lists differed in length.
            ASSERT_EQ(got.size(), expected.size()) << (hs == &drawn ? "loaded at" : "changed to") << " the density";
            for (std::size_t i = 0; i < got.size(); ++i) {
                const auto& [path, r] = got[i];
                const Rect& e = expected[i].second;
                // Equal paths show that the two entries are the same widget, which the comparison
                // by index relies on.
                EXPECT_EQ(path, expected[i].first);
                // Back to pixels of the drawn screen, the unit in which the safe area is given.
                const Rect px{r.x * static_cast<float>(w), r.y * static_cast<float>(h), r.width * static_cast<float>(w),
                              r.height * static_cast<float>(h)};
                if (coversEverything(px, w, h)) continue;  // a flash or backdrop: its edges are off the screen
                EXPECT_TRUE(std::abs(r.x - e.x) <= slackX && std::abs(r.y - e.y) <= slackY &&
                            std::abs(r.width - e.width) <= slackX && std::abs(r.height - e.height) <= slackY)
                    << path << (hs == &drawn ? " loaded" : " changed") << ": " << str(r) << " against " << str(e);
                // A widget without area has no place on the screen to judge, so just its shares
                // are compared.
                if (px.width > 0 && px.height > 0) {
                    EXPECT_TRUE(inside(px, safe)) << path << " " << str(px) << " leaves the safe area";
                }
            }
        }
        // The photo keeps the device's full density.
        EXPECT_EQ(changed.world.deviceScreenWidth(), fullW);
        // This world was never told a device size, so the drawn width stands in for it.
        EXPECT_EQ(drawn.world.deviceScreenWidth(), w) << "no device size given: the screen's";
    }
}

// Test names may hold just letters, digits and underscores, hence "device_2_625". That entry
// equals the device's own density, so it compares worlds of the same size.
INSTANTIATE_TEST_SUITE_P(PhoneInTheBrowser, LayoutAtDensity,
                         ::testing::Values(Density{"device_2_625", 2.625}, Density{"two", 2.0},
                                           Density{"one_and_a_half", 1.5}, Density{"one", 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(LandscapeScreens, Layout, ::testing::ValuesIn(kScreens), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ':', 'x');
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '-', '_');
    return "ratio_" + name;
});

}  // namespace
