// A small stage drawn headless through the real draw path, checked by its pixels.
#include <gtest/gtest.h>

#include "platform/anim/anim.h"
#include "platform/core/world.h"
#include "platform/render/display.h"
#include "platform/ui/ui.h"

namespace engine {
namespace {

constexpr int kW = 200, kH = 100;  // camera size 5: 10 pixels per world unit

// A w x h picture of one colour (or two halves, left and right).
Sprite solid(int w, int h, Rgba8 left, Rgba8 right, float pixelsPerUnit = 10) {
    // At the default 10 pixels per unit, a 20 pixel picture is 2 units wide and covers 20 screen
    // pixels on this stage.
    auto image = std::make_shared<Image>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->setPixel(x, y, x < w / 2 ? left : right);
    return Sprite::fromImage(image, pixelsPerUnit);
}
Sprite solid(int w, int h, Rgba8 c) { return solid(w, h, c, c); }

constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kSky{20, 40, 60, 255};

struct DrawStage : ::testing::Test {
    World world;
    std::unique_ptr<Display> display = Display::openHeadless(kW, kH);
    Node& cameraNode = world.createNode("Main Camera");
    Camera& camera = cameraNode.add<Camera>();

    void SetUp() override {
        // Without a display the tests have nothing to draw on, so a failed opening ends the test
        // here.
        ASSERT_TRUE(display);
        world.setScreenSize(kW, kH);
        camera.orthographicSize = 5;
        // The same colour as kSky: 0x14, 0x28 and 0x3c are 20, 40 and 60.
        camera.background = Color::hex(0x14283c);
    }
    SpriteRenderer& sprite(const std::string& name, Sprite s, Vec3 at, const std::string& layer = "Default",
                           int order = 0) {
        // Nodes join the tree in the order of these calls, which decides ties between sprites of
        // equal layer and order.
        Node& n = world.createNode(name);
        n.setLocalPosition(at);
        auto& r = n.add<SpriteRenderer>(std::move(s));
        r.sortingLayer = layer;
        r.sortingOrder = order;
        return r;
    }
    // Screen pixel (x, y) with y up, as the game counts.
    Rgba8 at(const Image& image, int x, int y) const { return image.pixel(x, kH - 1 - y); }
    // Draws the world as it stands, without running a frame, so changes to nodes show at once.
    Image draw() {
        display->renderer().drawFrame(world, kW, kH);
        return display->read();
    }
};

TEST_F(DrawStage, SpriteLandsWhereTheCameraPutsItOverTheBackground) {
    sprite("Box", solid(20, 20, kRed), {2, 1, 0});  // centre at screen (120, 60)
    const Image image = draw();
    // The box covers 110 to 130 across and 50 to 70 up. The next two samples lie just inside
    // opposite corners, and the sky samples at 108 and 72 just outside.
    EXPECT_EQ(at(image, 120, 60), kRed);
    EXPECT_EQ(at(image, 111, 51), kRed);
    EXPECT_EQ(at(image, 129, 69), kRed);
    EXPECT_EQ(at(image, 108, 60), kSky);
    EXPECT_EQ(at(image, 120, 72), kSky);
    EXPECT_EQ(at(image, 5, 5), kSky);
}

TEST_F(DrawStage, LayersThenOrderThenTreeOrderDecideWhatIsOnTop) {
    struct Case {
        const char* what;
        std::string layerA;
        int orderA;
        std::string layerB;
        int orderB;
        Rgba8 top;
    } cases[] = {
        {"later in the tree wins a tie", "Default", 0, "Default", 0, kGreen},
        {"higher order wins in a layer", "Default", 5, "Default", 0, kRed},
        {"a later layer beats any order", "Front", -10, "Character", 50, kRed},
        {"ui particles above front", "Front", 100, "Ui particles", 0, kGreen},
    };
    for (const auto& c : cases) {
        auto& a = sprite("A", solid(20, 20, kRed), {0, 0, 0}, c.layerA, c.orderA);
        auto& b = sprite("B", solid(20, 20, kGreen), {0, 0, 0}, c.layerB, c.orderB);
        EXPECT_EQ(at(draw(), 100, 50), c.top) << c.what;
        a.node().destroy();
        b.node().destroy();
        // Destruction is deferred, so this frame clears both boxes away. Otherwise they would
        // still be drawn in the next row's picture.
        world.frame(0.016, {});
    }
}

TEST_F(DrawStage, TintFlipRotationAndHiddenSprites) {
    auto& tinted = sprite("Tinted", solid(20, 20, kWhite), {-6, 0, 0});
    // White times this tint gives 255, 127.5 and 0, so the green channel is checked with a
    // tolerance of 1.
    tinted.color = {1, 0.5f, 0, 1};
    auto& flipped = sprite("Flipped", solid(20, 20, kRed, kGreen), {0, 0, 0});
    flipped.flipX = true;
    auto& turned = sprite("Turned", solid(20, 20, kRed, kGreen), {6, 0, 0});
    turned.node().setRotationZ(90);  // counter-clockwise: the left half goes down
    auto& hidden = sprite("Hidden", solid(20, 20, kBlue), {0, 3, 0});
    hidden.visible = false;
    Node& off = world.createNode("Off");
    off.setActive(false);
    // This one sits at the origin, later in the tree than the flipped sprite. If an inactive node
    // were drawn, blue would cover the samples at 95 and 105.
    off.add<SpriteRenderer>(solid(20, 20, kBlue));
    const Image image = draw();
    const Rgba8 t = at(image, 40, 50);
    EXPECT_EQ(t.r, 255);
    EXPECT_NEAR(t.g, 128, 1);
    EXPECT_EQ(t.b, 0);
    EXPECT_EQ(at(image, 95, 50), kGreen);  // the halves swapped
    EXPECT_EQ(at(image, 105, 50), kRed);
    EXPECT_EQ(at(image, 160, 45), kRed);   // turned: red below, green above
    EXPECT_EQ(at(image, 160, 55), kGreen);
    EXPECT_EQ(at(image, 100, 80), kSky);   // hidden
}

TEST_F(DrawStage, SvgArtIsRasterisedAtTheDrawnSizeAndKept) {
    const Sprite face = Sprite::fromFile(std::filesystem::path(VESTALO_ASSET_DIR) / "art" / "girl" / "body_head.svg", 20);
    ASSERT_TRUE(face.valid());
    sprite("Head", face, {0, 0, 0});
    Image image = draw();
    int painted = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) painted += !(at(image, x, y) == kSky);
    // 278 x 254 units at 20 per world unit, 10 px per unit: about 139 x 127 px of box, mostly head.
    EXPECT_GT(painted, 139 * 90 / 2);
    EXPECT_EQ(display->renderer().stats().rasterised, 1);
    // Nothing has changed size, so the second draw can reuse the picture. The count going from 1
    // to 0 also shows that it covers one frame and is not a running total.
    draw();
    EXPECT_EQ(display->renderer().stats().rasterised, 0);  // from the cache
}

TEST_F(DrawStage, CanvasesDrawOverTheWorldInTheirOrder) {
    sprite("Box", solid(200, 100, kRed), {0, 0, 0});
    auto canvas = [&](const char* name, int order, Color color, Vec2 size) {
        Node& n = world.createNode(name);
        n.add<ui::Canvas>().sortingOrder = order;
        Node& panel = n.createChild("Panel");
        auto& img = panel.add<ui::Image>();
        img.color = color;
        img.size = size;
        return &n;
    };
    // The canvas with the higher order is created first. Going by tree order would put the blue
    // panel on top, so green at the centre proves that sortingOrder decides.
    canvas("Top", 5, Color::hex(0x00ff00), {1080, 1080});   // a square in the middle
    canvas("Under", 1, Color::hex(0x0000ff), {1800, 1080});  // wider, drawn first
    const Image image = draw();
    EXPECT_EQ(at(image, 100, 50), kGreen);
    // This sample lies beside the square but within the wider panel; the one at 5 is outside both
    // and shows the world.
    EXPECT_EQ(at(image, 45, 50), kBlue);
    EXPECT_EQ(at(image, 5, 50), kRed);
}

TEST_F(DrawStage, LabelsDrawGlyphsWithAnOutline) {
    Node& n = world.createNode("Canvas");
    n.add<ui::Canvas>();
    Node& label = n.createChild("Label");
    auto& text = label.add<ui::Text>("Wow");
    text.size = {2400, 1080};
    text.fontSize = 600;
    text.color = Color::white();
    text.outline = Color::hex(0xff0000);
    const Image image = draw();
    int white = 0, red = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgba8 p = at(image, x, y);
            // The thresholds leave out blended edge pixels. The counts below are loose lower
            // bounds, because the exact shapes depend on the font.
            white += p.r > 240 && p.g > 240 && p.b > 240;
            red += p.r > 200 && p.g < 60 && p.b < 60;
        }
    EXPECT_GT(white, 100);
    EXPECT_GT(red, 50);
}

TEST_F(DrawStage, ALabelScaledToNothingDrawsNothing) {
    // A notice waiting at scale 0 must not leave a speck of its text behind.
    Node& n = world.createNode("Canvas");
    n.add<ui::Canvas>();
    Node& notice = n.createChild("Notice");
    // The scale is set on the parent, so the text has to inherit it.
    notice.setLocalScale({0, 0, 0});
    auto& text = notice.createChild("Text").add<ui::Text>("Photo saved!");
    text.size = {2400, 1080};
    text.fontSize = 600;
    text.color = Color::white();
    const Image image = draw();
    // ASSERT stops at the first wrong pixel; EXPECT could report up to 20000 of them.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(at(image, x, y), kSky) << x << ", " << y;
}

TEST_F(DrawStage, ParticlesDrawInTheWorldAndFadeAway) {
    Node& n = world.createNode("Burst");
    auto& p = n.add<Particles>();
    p.sprite = solid(10, 10, kWhite);
    p.settings.count = 30;
    // Equal minimum and maximum take the chance out of the burst. At 0.01 units a second for 0.5 s
    // and without gravity, the particles stay on the centre pixel.
    p.settings.speedMin = p.settings.speedMax = 0.01f;
    p.settings.gravity = 0;
    p.settings.sizeStart = p.settings.sizeEnd = 1;
    p.settings.alphaStart = p.settings.alphaEnd = 1;
    p.settings.lifetimeMin = p.settings.lifetimeMax = 0.5f;
    p.play();
    world.frame(0.016, {});
    EXPECT_EQ(at(draw(), 100, 50), kWhite);
    // Sixty frames make 0.96 s, well past the 0.5 s lifetime. The alpha stays at 1 throughout, so
    // the sky returns because the particles have ended.
    for (int i = 0; i < 60; ++i) world.frame(0.016, {});
    EXPECT_EQ(at(draw(), 100, 50), kSky);
}

TEST_F(DrawStage, RenderOnceUsesItsOwnSizeAndTakesOnlyItsCanvases) {
    SdlRenderService service(world, *display);
    sprite("Box", solid(20, 20, kRed), {0, 0, 0});
    Node& overlay = world.createNode("Overlay");
    overlay.add<ui::Canvas>();
    overlay.createChild("Cover").add<ui::Image>().size = {4000, 4000};  // white, screen only
    Node& photoCanvas = world.createNode("Show canvas");
    // Naming the camera ties this canvas to pictures taken through it, unlike the overlay above,
    // which has none set.
    photoCanvas.add<ui::Canvas>().renderCamera = &camera;
    auto& badge = photoCanvas.createChild("Badge").add<ui::Image>();
    badge.anchor = {0, 0};
    badge.pivot = {0, 0};
    badge.color = Color::hex(0x0000ff);

    // The height is still 100 pixels, so the scale stays at 10 pixels per unit and the extra width
    // shows more world. The box covers 140 to 160, which leaves 135 as sky.
    const auto photo = service.renderOnce(camera, 300, 100);
    ASSERT_EQ(photo->width(), 300);
    ASSERT_EQ(photo->height(), 100);
    EXPECT_EQ(photo->pixel(150, 50), kRed);     // centre, wider view
    EXPECT_EQ(photo->pixel(150 - 15, 50), kSky);
    // Rows are read directly here and count from the top, so row 97 is near the bottom.
    EXPECT_EQ(photo->pixel(2, 97), kBlue);      // the canvas it renders, bottom-left
    EXPECT_EQ(photo->pixel(290, 5), kSky);      // no screen overlay

    const auto shot = service.screenshot();
    ASSERT_EQ(shot->width(), kW);
    EXPECT_EQ(shot->pixel(100, 50), kWhite);  // the overlay covers the screen
}

// A picture mirrored by its node's scale (the album's next arrow is its
// back arrow scaled by -1) draws mirrored on a canvas, on the screen and in
// the photo, and a turned part under a mirrored parent turns the mirrored
// way, on the fast path and the naive one.
TEST_F(DrawStage, MirroredPicturesDrawMirroredOnTheScreenAndInThePhoto) {
    SdlRenderService service(world, *display);
    // The world: a red|green square turned a quarter under a mirrored parent.
    Node& mirror = world.createNode("Mirror");
    mirror.setLocalPosition({6, 0, 0});
    mirror.setLocalScale({-1, 1, 1});
    Node& arm = mirror.createChild("Arm");
    arm.setRotationZ(90);
    arm.add<SpriteRenderer>(solid(20, 20, kRed, kGreen));
    // The screen: a red|green square mirrored by its own node, and one mirrored by its parent's.
    auto mirrored = [&](Node& canvasNode) {
        Node& own = canvasNode.createChild("Own");
        own.setLocalPosition({-270, 0, 0});
        own.setLocalScale({-1, 1, 1});
        auto& a = own.add<ui::Image>(solid(20, 20, kRed, kGreen));
        a.size = {432, 432};  // 40 px at 100 px per 1080
        a.preserveAspect = false;
        Node& group = canvasNode.createChild("Group");
        group.setLocalScale({-1, 1, 1});
        Node& inner = group.createChild("Inner");
        inner.setLocalPosition({-270, 0, 0});  // mirrored: right of the middle, about x = 125
        auto& b = inner.add<ui::Image>(solid(20, 20, kRed, kGreen));
        b.size = {432, 432};
        b.preserveAspect = false;
    };
    Node& screen = world.createNode("Screen canvas");
    screen.add<ui::Canvas>().referenceSize = {1920, 1080};
    mirrored(screen);
    for (const bool naive : {false, true}) {
        display->renderer().naive = naive;
        const Image image = draw();
        const char* path = naive ? "naive" : "fast";
        // Mirrored by its own node, about x = 75: green on the left now.
        EXPECT_EQ(at(image, 70, 50), kGreen) << path;
        EXPECT_EQ(at(image, 80, 50), kRed) << path;
        // Mirrored by its parent, about x = 125.
        EXPECT_EQ(at(image, 120, 50), kGreen) << path;
        EXPECT_EQ(at(image, 130, 50), kRed) << path;
        // A quarter turn puts the left half down; seen in the mirror it stays down.
        EXPECT_EQ(at(image, 160, 45), kRed) << path;
        EXPECT_EQ(at(image, 160, 55), kGreen) << path;
    }
    display->renderer().naive = false;
    // The photo draws what its camera's canvas holds the same way.
    screen.setActive(false);
    Node& show = world.createNode("Show canvas");
    auto& showCanvas = show.add<ui::Canvas>();
    showCanvas.referenceSize = {1920, 1080};
    showCanvas.renderCamera = &camera;
    mirrored(show);
    const auto photo = service.renderOnce(camera, kW, kH);
    EXPECT_EQ(photo->pixel(70, 50), kGreen);
    EXPECT_EQ(photo->pixel(80, 50), kRed);
    EXPECT_EQ(photo->pixel(120, 50), kGreen);
    EXPECT_EQ(photo->pixel(130, 50), kRed);
    EXPECT_EQ(photo->pixel(160, 54), kRed);
    EXPECT_EQ(photo->pixel(160, 44), kGreen);
}

TEST_F(DrawStage, NaivePathDrawsTheSamePicture) {
    auto& s = sprite("Box", solid(20, 20, kWhite), {2, 1, 0});
    s.color = {0, 1, 1, 1};
    const Image fast = draw();
    display->renderer().naive = true;
    const Image slow = draw();
    EXPECT_EQ(at(fast, 120, 60), at(slow, 120, 60));
    // Comparing the two pictures alone would also pass if both paths left the box out, so the
    // colour itself is checked too.
    EXPECT_EQ(at(slow, 120, 60), (Rgba8{0, 255, 255, 255}));
}

}  // namespace
}  // namespace engine
