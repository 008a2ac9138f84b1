// Layout from 4:3 to 20:9, which widget a finger hits, that a tap on a
// button presses it before the controllers look at the tap, and the pressed
// look every button gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace engine::ui {
namespace {

// Compares two rectangles to within a thousandth of a pixel, since the scaled layouts don't come
// out as exact floats. x and y are the lower left corner, with y growing upwards; `what` names the
// case when an edge is off.
void expectRect(const Widget::Rect& r, float x, float y, float w, float h, const std::string& what) {
    EXPECT_NEAR(r.x, x, 1e-3) << what;
    EXPECT_NEAR(r.y, y, 1e-3) << what;
    EXPECT_NEAR(r.width, w, 1e-3) << what;
    EXPECT_NEAR(r.height, h, 1e-3) << what;
}

// One widget directly on a canvas. position and size are in canvas units, expected is in screen
// pixels, and in every case here one unit is screenH / 1080 pixels.
struct LayoutCase {
    const char* what;
    int screenW, screenH;
    Vec2 anchor, position, size, pivot;
    float nodeScale;
    Widget::Rect expected;
};

// The widget's point is the anchor's share of the screen plus the scaled position; the rectangle
// then hangs on that point by its pivot. At 1600x1200 the scale is 10/9: anchor {0, 1} gives (0,
// 1200), the offset {90, -90} becomes (100, -100), so the point is (100, 1100). Size 90 becomes
// 100, and half of it off each way gives (50, 1050).
TEST(UiLayoutTest, ScreenRectFollowsAnchorsFrom4x3To20x9) {
    const LayoutCase cases[] = {
        {"centre, 20:9", 2400, 1080, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}, 1, {1100, 490, 200, 100}},
        {"centre, 4:3", 1440, 1080, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}, 1, {620, 490, 200, 100}},
        {"top right corner, 20:9", 2400, 1080, {1, 1}, {-100, -80}, {120, 120}, {0.5f, 0.5f}, 1,
         {2240, 940, 120, 120}},
        {"top right corner, 4:3", 1440, 1080, {1, 1}, {-100, -80}, {120, 120}, {0.5f, 0.5f}, 1,
         {1280, 940, 120, 120}},
        {"bottom left, half-height screen scales by 0.5", 1200, 540, {0, 0}, {100, 100}, {120, 60},
         {0, 0}, 1, {50, 50, 60, 30}},
        {"4:3 at 1600x1200 scales by 10/9", 1600, 1200, {0, 1}, {90, -90}, {90, 90}, {0.5f, 0.5f}, 1,
         {50, 1050, 100, 100}},
        {"node scale grows the size, not the offset", 2400, 1080, {0.5f, 0}, {0, 100}, {100, 100},
         {0.5f, 0.5f}, 2, {1100, 0, 200, 200}},
    };
    // Each case gets a world of its own, so no canvas or widget is left over from the case before.
    // The screen size is passed to screenRect and isn't set on the world.
    for (const LayoutCase& c : cases) {
        World world;
        Node& root = world.createNode("Canvas");
        root.add<Canvas>();
        Node& n = root.createChild("Widget");
        n.setLocalPosition({c.position.x, c.position.y, 0});
        n.setLocalScale({c.nodeScale, c.nodeScale, 1});
        auto& image = n.add<Image>();
        image.anchor = c.anchor;
        image.size = c.size;
        image.pivot = c.pivot;
        expectRect(image.screenRect(c.screenW, c.screenH), c.expected.x, c.expected.y,
                   c.expected.width, c.expected.height, c.what);
    }
}

// Insets of 180 at the sides and 60 at the bottom leave a 2040 x 1020 safe
// area: a screen canvas lays out in it at 1020/1080, a widget that fills
// the screen keeps to the screen, and a picture (another size, or a canvas
// with a camera of its own) has the whole of itself.
TEST(UiLayoutTest, ScreenCanvasesLayOutInTheSafeArea) {
    World world;
    world.setScreenSize(2400, 1080);
    // The second inset is the top and the fourth the bottom, so the safe area runs from x 180 to
    // 2220 and from y 60 to 1080.
    world.setSafeAreaInsets({180, 0, 180, 60});
    const float s = 1020.0f / 1080.0f;
    Node& root = world.createNode("Canvas");
    root.add<Canvas>();
    // Leaves the pivot at its default, the centre, which is why the corner's expected rectangle
    // takes off half its size, 60 * s. A widget that needs another pivot sets it after this
    // returns.
    auto place = [](Node& n, Vec2 anchor, Vec2 at, Vec2 size) -> Image& {
        n.setLocalPosition({at.x, at.y, 0});
        auto& image = n.add<Image>();
        image.anchor = anchor;
        image.size = size;
        return image;
    };
    Image& corner = place(root.createChild("Corner"), {1, 1}, {-100, -80}, {120, 120});
    expectRect(corner.screenRect(), 2220 - 100 * s - 60 * s, 1080 - 80 * s - 60 * s, 120 * s, 120 * s,
               "the top right corner of the safe area");
    // Group is a plain node at the origin with no widget on it, so InGroup still measures from the
    // safe area's lower left corner, (180, 60), and not from a parent's centre.
    Image& grouped = place(root.createChild("Group").createChild("InGroup"), {0, 0}, {100, 100}, {120, 120});
    grouped.pivot = {0, 0};
    expectRect(grouped.screenRect(), 180 + 100 * s, 60 + 100 * s, 120 * s, 120 * s, "a grouped widget keeps its anchor");
    // The size is divided by s because the canvas multiplies it by s again, which makes exactly
    // 2400 x 1080 pixels. The safe area's centre is (1200, 570) and the screen's is (1200, 540),
    // so it is y that shows which of the two the backdrop is centred on.
    Image& backdrop = place(root.createChild("Backdrop"), {0.5f, 0.5f}, {0, 0}, {2400 / s, 1080 / s});
    backdrop.fillsScreen = true;
    expectRect(backdrop.screenRect(), 0, 0, 2400, 1080, "a backdrop fills the screen");
    Image& child = place(backdrop.node().createChild("OnBackdrop"), {0.5f, 0.5f}, {0, 0}, {100, 100});
    expectRect(child.screenRect(), 1200 - 50 * s, 540 - 50 * s, 100 * s, 100 * s, "its child sits on its centre");
    // A size other than the world's own lays out on the full 3600 x 1080 at scale 1, so the
    // offsets are whole numbers with no s in them.
    expectRect(corner.screenRect(3600, 1080), 3600 - 100 - 60, 1080 - 80 - 60, 120, 120, "a photo's size: no insets");
    Camera& camera = world.createNode("Camera").add<Camera>();
    // Same canvas and same screen size as the first check; only the camera changes, and it alone
    // turns the insets off.
    root.get<Canvas>()->renderCamera = &camera;
    expectRect(corner.screenRect(), 2400 - 100 - 60, 1080 - 80 - 60, 120, 120, "drawn into a camera: no insets");
    // Insets wider than the screen leave a pixel, never a negative area.
    world.setSafeAreaInsets({3000, 2000, 3000, 2000});
    // The left inset of 3000 and the bottom one of 2000 are held back to the last column and row,
    // 2399 and 1079, so the one pixel left still lies on the screen.
    const World::Area area = world.safeArea();
    EXPECT_EQ(area.width, 1);
    EXPECT_EQ(area.height, 1);
    EXPECT_EQ(area.x, 2399);
    EXPECT_EQ(area.y, 1079);
}

// A child of a widget is placed from the centre of its parent's rectangle, whatever the parent's
// pivot, and the parent's scale applies to the child's offset as well as its size.
TEST(UiLayoutTest, ChildrenSitOnTheirParentsCentreAndScaleWithIt) {
    World world;
    world.setScreenSize(2400, 1080);
    Node& root = world.createNode("Canvas");
    root.add<Canvas>();
    Node& panel = root.createChild("Panel");
    auto& panelImage = panel.add<Image>();
    panelImage.anchor = {0, 0};
    panelImage.pivot = {0, 0};  // the panel's rectangle starts at its point
    panelImage.size = {400, 200};
    Node& button = panel.createChild("Button");
    button.setLocalPosition({50, -20, 0});
    auto& buttonImage = button.add<Image>();
    buttonImage.size = {100, 40};
    // Panel centre (200, 100), plus (50, -20).
    expectRect(buttonImage.screenRect(), 200, 60, 100, 40, "child of a widget");

    // A popup growing from half size takes its children with it.
    panel.setLocalScale({0.5f, 0.5f, 1});
    expectRect(panelImage.screenRect(), 0, 0, 200, 100, "scaled panel");
    // The panel now covers 200 x 100 with its centre at (100, 50). The offset (50, -20) halves to
    // (25, -10) and the button to 50 x 20, so its lower left corner is (100, 30).
    expectRect(buttonImage.screenRect(), 100 + 25 - 25, 50 - 10 - 10, 50, 20, "child of a scaled panel");

    // A plain node in between offsets its children too.
    Node& group = root.createChild("Group");
    group.setLocalPosition({100, 0, 0});
    Node& label = group.createChild("Label");
    label.setLocalPosition({0, 50, 0});
    auto& text = label.add<Text>("12");
    text.size = {100, 100};
    // The group has no rectangle, so the label still starts from the screen's centre, (1200, 540),
    // and adds both offsets, 100 across and 50 up, before half its own size comes off.
    expectRect(text.screenRect(), 1200 + 100 - 50, 540 + 50 - 50, 100, 100, "under a plain node");
}

TEST(UiWidgetTest, ShownNeedsACanvasAndAnActiveNode) {
    World world;
    Node& root = world.createNode("Canvas");
    root.add<Canvas>();
    auto& inside = root.createChild("In").add<Image>();
    auto& stray = world.createNode("Stray").add<Image>();
    EXPECT_TRUE(inside.shown());
    EXPECT_EQ(inside.canvas(), root.get<Canvas>());
    EXPECT_FALSE(stray.shown());
    // Only the canvas node is switched off; the image's own node stays active, so this checks that
    // shown() looks at the nodes above it too.
    root.setActive(false);
    EXPECT_FALSE(inside.shown());
}

// normalized is the value's share of the range: 15 in 10..20 gives 0.5. The last case has an empty
// range, where min equals max, and must give 0 instead of dividing by zero.
TEST(UiWidgetTest, SliderClampsItsValue) {
    struct Case {
        float min, max, set, value, normalized;
    } cases[] = {
        {0, 1, 0.25f, 0.25f, 0.25f}, {0, 1, -3, 0, 0},   {0, 1, 7, 1, 1},
        {10, 20, 15, 15, 0.5f},      {10, 20, 0, 10, 0}, {5, 5, 9, 5, 0},
    };
    World world;
    for (const Case& c : cases) {
        auto& slider = world.createNode("Slider").add<Slider>();
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.setValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.value) << c.min << ".." << c.max << " set " << c.set;
        EXPECT_FLOAT_EQ(slider.normalized(), c.normalized) << c.min << ".." << c.max << " set " << c.set;
    }
}

// The values are set away from their defaults, raycastTarget above all, which is true unless
// switched off; a copy that merely started afresh would show up here.
TEST(UiWidgetTest, ImageCopiesWithItsNode) {
    World world;
    Node& n = world.createNode("Icon");
    auto& image = n.add<Image>();
    image.color = {1, 0, 0, 0.5f};
    image.size = {64, 32};
    image.raycastTarget = false;
    Node& copy = n.cloneAt({1, 2, 0});
    auto* copied = copy.get<Image>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->color, image.color);
    EXPECT_EQ(copied->size, image.size);
    EXPECT_FALSE(copied->raycastTarget);
}

// A small screen of widgets for the pointer test.
struct PointerStage : ::testing::Test {
    World world;
    Node* overlay = nullptr;
    Image* back = nullptr;   // big, at the centre
    Image* front = nullptr;  // smaller, on top of back
    Image* decor = nullptr;  // on top of both, takes no hits
    Image* hidden = nullptr;
    Image* photoOnly = nullptr;
    Image* popup = nullptr;  // on a canvas with a higher sorting order, earlier in the tree

    // Adds an image under `parent`, offset from the screen's centre. The references and pointers
    // kept from it belong to the world's nodes and are good only as long as those live.
    Image& image(Node& parent, const std::string& name, Vec2 position, Vec2 size) {
        Node& n = parent.createChild(name);
        n.setLocalPosition({position.x, position.y, 0});
        auto& img = n.add<Image>();
        img.size = size;
        return img;
    }

    // On a 2400 x 1080 screen Back covers 800..1600 by 240..840, Front 1200..1400 by 440..640,
    // Decor 1300..1400 by 490..590 and Popup 300..500 by 440..640. The points in the tests are
    // picked from these ranges, so moving a widget means checking them again.
    PointerStage() {
        Node& popupCanvas = world.createNode("PopupCanvas");
        popupCanvas.add<Canvas>().sortingOrder = 5;
        popup = &image(popupCanvas, "Popup", {-800, 0}, {200, 200});

        overlay = &world.createNode("Canvas");
        overlay->add<Canvas>();
        back = &image(*overlay, "Back", {0, 0}, {800, 600});
        front = &image(*overlay, "Front", {100, 0}, {200, 200});
        decor = &image(*overlay, "Decor", {150, 0}, {100, 100});
        decor->raycastTarget = false;
        hidden = &image(*overlay, "Hidden", {-200, 0}, {200, 200});
        hidden->node().setActive(false);

        Node& photoCanvas = world.createNode("PhotoCanvas");
        Node& cam = world.createNode("PhotoCamera");
        // Having a camera of its own takes this canvas off the screen, so its image at 1100..1300
        // by 840..1040 can't be hit although nothing lies over it.
        photoCanvas.add<Canvas>().renderCamera = &cam.add<Camera>();
        photoOnly = &image(photoCanvas, "OnlyInThePhoto", {0, 400}, {200, 200});
    }
};

// expected is a pointer to a member of the fixture, so the table can name a widget before it is
// looked up in this test's own stage; a null one means that no widget may be hit.
TEST_F(PointerStage, TheTopmostShownTargetTakesThePointer) {
    struct Case {
        const char* what;
        Vec2 screen;
        Image* PointerStage::*expected;
    } cases[] = {
        {"the front widget covers the back one", {1300, 540}, &PointerStage::front},
        {"a widget that takes no hits lets it through", {1350, 540}, &PointerStage::front},
        {"the back widget where nothing covers it", {900, 700}, &PointerStage::back},
        {"a hidden widget takes nothing", {1000, 540}, &PointerStage::back},
        {"a canvas with a higher order is on top", {400, 540}, &PointerStage::popup},
        {"a canvas drawn only into the photo is not under the finger", {1200, 1000}, nullptr},
        {"nothing", {50, 50}, nullptr},
    };
    for (const Case& c : cases) {
        Widget* expected = c.expected ? this->*(c.expected) : nullptr;
        EXPECT_EQ(widgetAt(world, c.screen), expected) << c.what;
    }
}

TEST_F(PointerStage, PointerOverWidgetReadsTheCurrentPointer) {
    // The popup canvas, later in sorting order, wins even over the earlier tree.
    popup->node().setLocalPosition({100, 0, 0});
    Input in;
    in.pointerPosition = {1300, 540};
    // pointerOverWidget takes no position and reads the world's current input, so a new position
    // counts only once a frame has been run with it.
    world.frame(1.0 / 60, in);
    EXPECT_TRUE(pointerOverWidget(world));
    EXPECT_EQ(widgetAt(world, in.pointerPosition), popup);
    in.pointerPosition = {50, 50};
    world.frame(1.0 / 60, in);
    EXPECT_FALSE(pointerOverWidget(world));
}

// Shared by all the tap tests and written in the order things happen, so comparing it whole checks
// order as well as content. TapStage empties it at the start of each test.
std::vector<std::string> journal;

struct Menu : Controller {
    void onUpdate() override {
        // Writes only in the frame a finger comes down, so held and idle frames leave no entry and
        // a test can run as many of them as it needs.
        if (input().pointerDown) journal.push_back(pointerOverWidget(world()) ? "update: over widget" : "update: stage");
    }
    void Play() { journal.push_back("Play"); }
};

struct TapStage : ::testing::Test {
    World world;
    Menu* menu = nullptr;
    Button* button = nullptr;
    TapStage() {
        journal.clear();
        installPointerDispatch(world);
        // menu and button are filled in when this function runs, so they can't be used before the
        // scene has been built. The button covers 1050..1350 by 480..600: (1200, 540) hits it and
        // (200, 200) misses.
        world.openScene([this](World& w) {
            menu = &w.createNode("Menu").add<Menu>();
            Node& canvas = w.createNode("Canvas");
            canvas.add<Canvas>();
            Node& b = canvas.createChild("playbtn");
            b.add<Image>().size = {300, 120};
            button = &b.add<Button>();
            button->onClick(*menu, &Menu::Play);
        });
        world.frame(1.0 / 60, {});
    }
    // A touch at `screen`; a quick tap lifts within its frame, a held one stays down.
    void tapAt(Vec2 screen, bool held = false) {
        Input in;
        in.pointerDown = true;
        in.pointerHeld = held;
        in.pointerPosition = screen;
        world.frame(1.0 / 60, in);
    }
    // Frames of 1/60 s for `seconds`, the finger held or not.
    void frames(double seconds, bool held = false) {
        Input in;
        in.pointerHeld = held;
        in.pointerPosition = {1200, 540};
        // The added 0.5 rounds to the nearest whole frame; without it a product just under a whole
        // number would lose a frame.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) world.frame(1.0 / 60, in);
    }
    // The seconds from the touch to the button's action, for a quick tap.
    double tapToAction(Vec2 screen) {
        // The clock is read before the tap, so the touch's own frame counts. If the action doesn't
        // come, the loop gives up after 60 more frames and returns about a second, which fails the
        // caller's upper limit.
        const double at = world.time().realTime;
        tapAt(screen);
        for (int i = 0; i < 60; ++i) {
            if (std::find(journal.begin(), journal.end(), "Play") != journal.end()) break;
            world.frame(1.0 / 60, {});
        }
        return world.time().realTime - at;
    }
};

TEST_F(TapStage, ATouchOnAButtonIsNoStageTapAndItsActionFollowsTheSquash) {
    tapAt({1200, 540});
    // The controllers see a touch on the interface; the button is squashed
    // and its action waits until the squash was seen.
    EXPECT_EQ(journal, (std::vector<std::string>{"update: over widget"}));
    EXPECT_LT(button->drawnRect(2400, 1080).height, button->screenRect(2400, 1080).height);
    // With the touch's own frame this stops about one frame short of the delay; the four frames
    // further on carry it past, so neither check hangs on the exact frame.
    frames(Button::kActionDelay - 2.0 / 60);
    EXPECT_EQ(journal.size(), 1u) << "not before the squash";
    frames(4.0 / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"update: over widget", "Play"}));
    journal.clear();
    tapAt({200, 200});
    // Twelve frames, longer than a button's action takes, so an action wrongly started by this tap
    // would be in the journal by now.
    frames(0.2);
    EXPECT_EQ(journal, (std::vector<std::string>{"update: stage"}));
}

TEST_F(TapStage, AQuickTapActsWithin120Milliseconds) {
    const double took = tapToAction({1200, 540});
    EXPECT_GE(took, Button::kActionDelay - 1e-9);
    // At 60 frames a second this allows seven frames, 0.117 s, counting the one with the touch; an
    // eighth would make 0.133 s.
    EXPECT_LE(took, 0.12);
}

// Half a second is well past the action delay, so holding alone must not set the action off. With
// the delay already over, the single frame in which the finger lifts is enough to run it.
TEST_F(TapStage, AHeldFingerActsWhenItLifts) {
    tapAt({1200, 540}, true);
    frames(0.5, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"update: over widget"})) << "still held";
    frames(1.0 / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"update: over widget", "Play"})) << "lifted";
    frames(0.5);
    EXPECT_EQ(journal.size(), 2u) << "once";
}

// No frame passes between the two taps, so the first action is still waiting when the second touch
// lands. It has to run before the controllers see the new touch, hence Play ahead of the stage
// entry.
TEST_F(TapStage, ANewTouchFirstRunsTheActionOfTheOneBefore) {
    tapAt({1200, 540});
    tapAt({200, 200});
    EXPECT_EQ(journal, (std::vector<std::string>{"update: over widget", "Play", "update: stage"}));
}

// The action is looked at again when it is due: hiding the button during the press drops it, so a
// menu that has closed can't act afterwards.
TEST_F(TapStage, AButtonHiddenBeforeTheFingerLiftsDoesNothing) {
    tapAt({1200, 540}, true);
    button->node().setActive(false);
    frames(0.3);
    EXPECT_EQ(journal, (std::vector<std::string>{"update: over widget"}));
}

// tap() presses a button by its path and tells whether the press was taken. It runs the action at
// once, with no frame and no pointer, so its Play appears without an update entry.
TEST_F(TapStage, APressSkipsWhatCannotTakeIt) {
    button->interactable = false;
    tapAt({1200, 540});
    EXPECT_FALSE(tap(world, "Canvas/playbtn"));
    // A button that can't be pressed still covers the stage: the touch counts as over a widget and
    // doesn't fall through to the game.
    EXPECT_EQ(journal, (std::vector<std::string>{"update: over widget"})) << "not interactable";
    journal.clear();

    button->interactable = true;
    EXPECT_TRUE(tap(world, "Canvas/playbtn"));
    EXPECT_FALSE(tap(world, "Canvas/nothing"));
    button->node().setActive(false);
    EXPECT_FALSE(tap(world, "Canvas/playbtn")) << "hidden";
    EXPECT_EQ(journal, (std::vector<std::string>{"Play"}));
    journal.clear();

    // The bound controller goes; the button stays.
    button->node().setActive(true);
    // From here on menu points at a controller that is gone and must not be used. The press is
    // still taken, but there is nothing left to call, and with no Menu updating, the touch leaves
    // no entry either.
    menu->node().destroy();
    world.frame(1.0 / 60, {});
    EXPECT_TRUE(tap(world, "Canvas/playbtn"));
    tapAt({1200, 540});
    EXPECT_TRUE(journal.empty());
}

TEST_F(TapStage, AButtonWithoutAnImageIsHitByItsOwnRectangle) {
    Node& bare = world.find("Canvas")->createChild("bare");
    // Placed at (300, 540) and covering 250..350 by 490..590, well clear of playbtn, so only its
    // own size can make the tap land.
    bare.setLocalPosition({-900, 0, 0});
    auto& b = bare.add<Button>();
    b.size = {100, 100};
    b.onClick(*menu, &Menu::Play);
    tapAt({300, 540});
    frames(0.2);
    EXPECT_EQ(journal, (std::vector<std::string>{"update: over widget", "Play"}));
}

TEST_F(TapStage, APressedButtonSquashesInItsFrameAndBouncesBackToRest) {
    Node& b = world.find("Canvas/playbtn")->createChild("Label");
    // Set above the button's centre on purpose: a label right on the centre would shrink without
    // moving, and the check that it moves towards the centre would have nothing to show.
    b.setLocalPosition({0, 40, 0});
    auto& label = b.add<Text>("Play");
    label.size = {200, 60};
    const auto rest = button->screenRect(2400, 1080);
    const auto labelRest = label.screenRect(2400, 1080);

    // (1340, 590) is 10 pixels inside the right and top edges of the resting rectangle.
    tapAt({1200 + 140, 540 + 50});  // near the corner: the hit uses the resting rectangle
    ASSERT_EQ(journal, (std::vector<std::string>{"update: over widget"}));
    // Drawn squashed in the very frame of the press, about the button's centre,
    // children and all; the rectangle hits use is untouched.
    const auto squashed = button->drawnRect(2400, 1080);
    // The resting height is 120, so this asks for less than 108, while the width must grow.
    EXPECT_LT(squashed.height, rest.height * 0.9f);
    EXPECT_GT(squashed.width, rest.width);
    EXPECT_NEAR(squashed.y + squashed.height / 2, rest.y + rest.height / 2, 1e-3);
    const auto labelSquashed = label.drawnRect(2400, 1080);
    EXPECT_LT(labelSquashed.height, labelRest.height);
    EXPECT_LT(labelSquashed.y, labelRest.y) << "the label moves towards the centre";
    expectRect(button->screenRect(2400, 1080), rest.x, rest.y, rest.width, rest.height, "hits");

    // It bounces past its size on the way back, then rests.
    float tallest = 0;
    // Half a second of frames, enough for the bounce to end and the action to run. The peak is
    // kept because the overshoot, above 122.4 for a height of 120, lasts only a few frames.
    for (int i = 0; i < 30; ++i) {
        world.frame(1.0 / 60, {});
        tallest = std::max(tallest, button->drawnRect(2400, 1080).height);
    }
    EXPECT_GT(tallest, rest.height * 1.02f);
    EXPECT_EQ(journal.back(), "Play");
    const auto settled = button->drawnRect(2400, 1080);
    expectRect(settled, rest.x, rest.y, rest.width, rest.height, "at rest");
}

TEST_F(TapStage, AButtonThatTakesNoPressKeepsItsLook) {
    button->interactable = false;
    tapAt({1200, 540});
    // Read in the frame of the touch itself, when a button that takes the press is already drawn
    // squashed, so equal rectangles mean that no squash began.
    const auto rest = button->screenRect(2400, 1080);
    const auto drawn = button->drawnRect(2400, 1080);
    expectRect(drawn, rest.x, rest.y, rest.width, rest.height, "not interactable");
}

}  // namespace
}  // namespace engine::ui
