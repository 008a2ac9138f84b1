// The drawing path's pictures, checked by their pixels: plain colours as
// fills, large pictures cut to the view, the photo from the screen's
// pictures, warming ahead, and eviction within a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <SDL.h>

#include "platform/core/world.h"
#include "platform/render/display.h"
#include "platform/render/sprite_data.h"
#include "platform/ui/ui.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path art(const std::string& name) { return fs::path(VESTALO_ASSET_DIR) / "art" / name; }

// A small SVG file of our own in the temporary folder.
fs::path svgFile(const std::string& name, const std::string& body, const std::string& box = "0 0 64 64") {
    const fs::path file = fs::temp_directory_path() / ("vestalo_pictures_" + name + ".svg");
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << box << "\">\n"
                        << body << "\n</svg>\n";
    return file;
}

// The largest channel difference, and how many pixels differ by more than `tolerance`.
// A picture made in parts (cut to the view, or in bands) differs from the
// whole one only in the anti-aliasing of some slanted edges: the reader's
// coverage of an edge moves a little with the part's origin.
struct Difference {
    int largest = 0;
    long over = 0;
};
Difference compare(const Image& a, const Image& b, int tolerance) {
    Difference d;
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const Rgba8 p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            d.largest = std::max(d.largest, most);
            d.over += most > tolerance;
        }
    return d;
}

struct Stage {
    int w, h;
    World world;
    std::unique_ptr<Display> display;
    Node& cameraNode = world.createNode("Main Camera");
    Camera& camera = cameraNode.add<Camera>();

    Stage(int width, int height) : w(width), h(height), display(Display::openHeadless(width, height)) {
        world.setScreenSize(w, h);
        camera.orthographicSize = 5;
        camera.background = Color::hex(0x14283c);
    }
    Renderer& renderer() { return display->renderer(); }
    SpriteRenderer& sprite(const std::string& name, Sprite s, Vec3 at, float scale = 1) {
        Node& n = world.createNode(name);
        n.setLocalPosition(at);
        n.setLocalScale({scale, scale, 1});
        return n.add<SpriteRenderer>(std::move(s));
    }
    ui::Image& overlay(const std::string& name, Sprite s, Color color, Vec2 size, int order = 0) {
        Node& n = world.createNode(name);
        n.add<ui::Canvas>().sortingOrder = order;
        auto& img = n.createChild("Image").add<ui::Image>(std::move(s));
        img.size = size;
        img.color = color;
        img.preserveAspect = false;
        return img;
    }
    Image draw() {
        renderer().drawFrame(world, w, h);
        return display->read();
    }
};

TEST(PlainPictures, OneRectangleOfOneColourIsToldFromArt) {
    const Sprite::Box box{0, 0, 64, 64};
    struct Case {
        const char* what;
        std::string body;
        bool plain;
        Color colour;
    } cases[] = {
        {"white, the full box", R"(<rect x="0" y="0" width="64" height="64" fill="#ffffff"/>)", true, Color::white()},
        {"short hex and an opacity", R"(<rect width="64" height="64" fill="#36c" fill-opacity="0.5"/>)", true,
         Color{0x33 / 255.0f, 0x66 / 255.0f, 0xcc / 255.0f, 0.5f}},
        {"100% and no fill is black", R"(<rect width="100%" height="100%"/>)", true, Color::black()},
        {"not the whole box", R"(<rect x="2" y="0" width="62" height="64" fill="#fff"/>)", false, {}},
        {"rounded corners", R"(<rect width="64" height="64" rx="8" fill="#fff"/>)", false, {}},
        {"a stroke", R"(<rect width="64" height="64" fill="#fff" stroke="#000"/>)", false, {}},
        {"a gradient", R"svg(<rect width="64" height="64" fill="url(#g)"/>)svg", false, {}},
        {"two shapes", R"(<rect width="64" height="64" fill="#fff"/><circle cx="3" cy="3" r="2"/>)", false, {}},
        {"a path", R"(<path d="M0 0H64V64H0Z" fill="#fff"/>)", false, {}},
    };
    for (const auto& c : cases) {
        const std::string doc =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">\n" + c.body + "\n</svg>";
        Color got;
        ASSERT_EQ(plainColourOf(doc, box, got), c.plain) << c.what;
        if (!c.plain) continue;
        EXPECT_NEAR(got.r, c.colour.r, 1e-3) << c.what;
        EXPECT_NEAR(got.g, c.colour.g, 1e-3) << c.what;
        EXPECT_NEAR(got.b, c.colour.b, 1e-3) << c.what;
        EXPECT_NEAR(got.a, c.colour.a, 1e-3) << c.what;
    }
    EXPECT_TRUE(Sprite::fromFile(art("ui/white.svg")).data()->plain);
    EXPECT_FALSE(Sprite::fromFile(art("ui/panel.svg")).data()->plain);
    auto halves = std::make_shared<Image>(2, 1);
    halves->setPixel(0, 0, {255, 0, 0, 255});
    halves->setPixel(1, 0, {255, 0, 0, 254});
    EXPECT_FALSE(Sprite::fromImage(halves, 100).data()->plain);
}

TEST(PlainPictures, FillsLookLikeThePicturesTheyReplace) {
    const Sprite white = Sprite::fromFile(art("ui/white.svg"));
    const Sprite blue = Sprite::fromFile(svgFile("blue", R"(<rect width="64" height="64" fill="#3366cc" opacity="0.6"/>)"));
    const Sprite back = Sprite::fromFile(art("stage/dressup_bg2.svg"));
    auto pixel = std::make_shared<Image>(1, 1);
    pixel->setPixel(0, 0, {255, 255, 255, 255});
    const Sprite onePixel = Sprite::fromImage(pixel, 100);  // the overlays' plain panels
    ASSERT_TRUE(white.data()->plain && blue.data()->plain && onePixel.data()->plain);
    struct Case {
        const char* what;
        Sprite sprite;
        Color colour;
        bool turned;
    } cases[] = {
        {"the tap flash over the stage", white, {1, 1, 1, 0.22f}, false},
        {"the photo flash", white, {1, 1, 1, 0.85f}, false},
        {"a backdrop", white, {0, 0, 0, 0.45f}, false},
        {"the matte, opaque and tinted", white, Color::hex(0xf3e6ff), false},
        {"a coloured picture, tinted", blue, {1, 0.5f, 1, 1}, false},
        {"turned in the world", blue, {1, 1, 1, 1}, true},
        {"an overlay's dim backdrop from one pixel", onePixel, {0, 0, 0, 0.6f}, false},
    };
    for (const auto& c : cases) {
        Stage stage(320, 144);
        stage.sprite("Back", back, {0, 0, 0}, 0.5f);
        if (c.turned) {
            auto& s = stage.sprite("Turned", c.sprite, {1, 0, 0}, 2);
            s.color = c.colour;
            s.node().setRotationZ(30);
        } else {
            stage.overlay("Flash", c.sprite, c.colour, {1800, 400});
        }
        const Image filled = stage.draw();
        EXPECT_GT(stage.renderer().stats().fills, 0) << c.what;
        c.sprite.data()->plain = false;  // the old way: a rasterised picture
        const Image pictured = stage.draw();
        c.sprite.data()->plain = true;
        EXPECT_GE(stage.renderer().stats().rasterised, 1) << c.what;
        const Difference d = compare(filled, pictured, 3);
        // A turned picture's edge is anti-aliased one way and filled another.
        EXPECT_LE(d.over, c.turned ? 400 : 0) << c.what << ", largest " << d.largest;
    }
}

TEST(CutPictures, ALargeBackgroundDrawsAsTheWholeOneOverTheView) {
    // The show's background at three times the view: only the part seen (and
    // a margin for the shake) is made, and it draws what the whole would.
    const Sprite back = Sprite::fromFile(art("stage/show_bg1.svg"));
    struct Case {
        const char* what;
        Vec3 shake;
        bool flip;
    } cases[] = {
        {"still", {0, 0, 0}, false},
        {"shaken right and down", {0.15f, -0.1f, 0}, false},
        {"shaken left and up", {-0.12f, 0.13f, 0}, false},
        {"flipped", {0.05f, 0.05f, 0}, true},
        {"near the picture's edge", {3.2f, 1.4f, 0}, false},
    };
    Stage cut(400, 180), whole(400, 180);
    whole.renderer().cutToView = false;
    for (Stage* s : {&cut, &whole}) s->sprite("Back", back, {0, 0, 0}, 5.5f);  // 1188 x 841 pixels
    cut.draw();
    whole.draw();
    EXPECT_LT(cut.renderer().stats().cachedBytes, whole.renderer().stats().cachedBytes / 3);
    for (const auto& c : cases) {
        for (Stage* s : {&cut, &whole}) {
            s->camera.shakeOffset = c.shake;
            s->world.find("Back")->get<SpriteRenderer>()->flipX = c.flip;
        }
        const Image a = cut.draw(), b = whole.draw();
        const Difference d = compare(a, b, 3);
        EXPECT_LE(d.over, 400 * 180 / 50) << c.what << ", largest " << d.largest;  // edges only: 2 %
        // The SVG reader walks a slanted edge down from the first row it reads,
        // so a long edge read from another starting row may land up to a pixel
        // apart: where no threads cut the whole one into bands (the browser
        // build's fallback) a light beam's edge differs by up to 81.
        EXPECT_LE(d.largest, 96) << c.what;
    }
    // Within the margin, the shake reuses the cut made.
    cut.camera.shakeOffset = {0.1f, 0.1f, 0};
    cut.world.find("Back")->get<SpriteRenderer>()->flipX = false;
    cut.draw();
    EXPECT_EQ(cut.renderer().stats().rasterised, 0);
}

TEST(CutPictures, ASteadyCameraGetsJustWhatItSeesAndTheSamePixels) {
    // A photo's own camera never shakes: its cut has no shake margin, only
    // the grid's rounding, and draws what a shaking camera's wider cut does.
    const Sprite back = Sprite::fromFile(art("stage/show_bg1.svg"));
    Stage shaking(400, 180), steady(400, 180);
    steady.camera.steady = true;
    for (Stage* s : {&shaking, &steady}) s->sprite("Back", back, {0, 0, 0}, 5.5f);
    const Image a = shaking.draw(), b = steady.draw();
    const Difference d = compare(a, b, 3);
    EXPECT_LE(d.over, 400 * 180 / 50) << "largest " << d.largest;
    const std::size_t view = 400 * 180 * 4, grid = (400 + 2 * 32) * (180 + 2 * 32) * 4;
    EXPECT_GE(steady.renderer().stats().cachedBytes, view);
    EXPECT_LE(steady.renderer().stats().cachedBytes, grid);
    EXPECT_GT(shaking.renderer().stats().cachedBytes, steady.renderer().stats().cachedBytes);
}

TEST(CutPictures, SmallZoomsReuseOnePictureAndFailuresAreNotRetried) {
    Stage stage(320, 144);
    auto& head = stage.sprite("Head", Sprite::fromFile(art("girl/body_head.svg"), 40), {0, 0, 0});
    stage.draw();
    EXPECT_EQ(stage.renderer().stats().rasterised, 1);
    for (float scale : {1.01f, 1.02f, 0.99f}) {
        head.node().setLocalScale({scale, scale, 1});
        stage.draw();
        EXPECT_EQ(stage.renderer().stats().rasterised, 0) << scale;
    }
    head.node().setLocalScale({1.2f, 1.2f, 1});
    stage.draw();
    EXPECT_EQ(stage.renderer().stats().rasterised, 1);

    // A document the reader refuses: tried once, then remembered.
    stage.sprite("Broken", Sprite::fromFile(svgFile("broken", "<path d=\"M 0 0 L\" fill=\"url(#nowhere)\"/><rect")),
                 {1, 0, 0});
    stage.draw();
    const std::size_t failures = stage.renderer().stats().failures;
    stage.draw();
    EXPECT_EQ(stage.renderer().stats().failures, failures);
}

// A popup's scale tween: while the size changes from frame to frame, the
// picture made at rest is drawn scaled (down, or up a little for the
// overshoot) and nothing is made; once the size holds for a frame it is made
// at that size, and a size too far from any made is made at once.
TEST(CutPictures, AScaleTweenDrawsFromTheRestingSizeAndMakesTheSizeItStopsAt) {
    Stage stage(320, 144);
    auto& head = stage.sprite("Head", Sprite::fromFile(art("girl/body_head.svg"), 40), {0, 0, 0});
    stage.draw();  // at rest, made
    ASSERT_EQ(stage.renderer().stats().rasterised, 1);
    struct Step {
        float scale;
        int made;  // pictures the frame makes
    };
    const Step steps[] = {{1.08f, 0}, {1.1f, 0}, {0.9f, 0}, {0.75f, 0}, {0.6f, 0},
                          {0.6f, 1},  // held: made at that size
                          {0.6f, 0},  {1.6f, 1}};  // too far from any made: made at once
    for (const Step& s : steps) {
        head.node().setLocalScale({s.scale, s.scale, 1});
        const Image tweened = stage.draw();
        EXPECT_EQ(stage.renderer().stats().rasterised, s.made) << s.scale;
        if (s.made == 0 && s.scale < 1) {
            Stage exact(320, 144);
            exact.sprite("Head", Sprite::fromFile(art("girl/body_head.svg"), 40), {0, 0, 0}, s.scale);
            // Scaled, its edges land up to a pixel apart from the exact
            // picture's: those differ, the rest is the same.
            const Difference d = compare(tweened, exact.draw(), 24);
            EXPECT_LE(d.over, 320 * 144 * 3 / 100) << s.scale << ", largest " << d.largest;
        }
    }
}

TEST(StretchedImages, AGradientKeepsItsOwnSizeAndDrawsAsOneStretchedAhead) {
    // The device's edge glow: 64 pixels of fading white, stretched along a
    // whole side of the screen. It used to be copied at the drawn size first.
    auto glow = std::make_shared<Image>(64, 1);
    for (int i = 0; i < 64; ++i) {
        const float t = 1.0f - static_cast<float>(i) / 63;
        glow->setPixel(i, 0, {255, 255, 255, static_cast<std::uint8_t>(255.0f * t * t)});
    }
    // 18 pixels a world unit: the glow drawn 144 x 180, 2.25 times as wide and 180 times as tall.
    auto ahead = std::make_shared<Image>(144, 180);
    {
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(glow->data()), 64, 1, 32,
                                                               64 * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(ahead->data(), 144, 180, 32, 144 * 4,
                                                             SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(from && to);
        SDL_Rect whole{0, 0, 144, 180};
        ASSERT_EQ(SDL_SoftStretchLinear(from, nullptr, to, &whole), 0) << SDL_GetError();
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
    }
    Stage stretched(400, 180), exact(400, 180);
    // As a GPU's renderer does; stretched by the software renderer's smooth scaling here.
    stretched.renderer().stretchImagesWhereDrawn = true;
    stretched.sprite("Glow", Sprite::fromImage(glow, 8), {0, 0, 0}).node().setLocalScale({1, 80, 1});
    exact.sprite("Glow", Sprite::fromImage(ahead, 18), {0, 0, 0});
    const Image a = stretched.draw(), b = exact.draw();
    EXPECT_EQ(stretched.renderer().stats().cachedBytes, std::size_t{64 * 4});
    EXPECT_EQ(exact.renderer().stats().cachedBytes, std::size_t{144 * 180 * 4});
    const Difference d = compare(a, b, 3);
    EXPECT_EQ(d.over, 0) << "largest " << d.largest;
    EXPECT_GT(a.pixel(130, 90).r, 200) << "drawn at all: white at its bright side";
}

TEST(SharedPictures, ThePhotoFromTheScreensPicturesEqualsOneDrawnCold) {
    Stage stage(400, 180);
    stage.sprite("Back", Sprite::fromFile(art("stage/show_bg2.svg")), {0, 0, 0}, 1.4f);
    stage.sprite("Head", Sprite::fromFile(art("girl/body_head.svg"), 60), {-1, 0, 0}).color = {1, 0.8f, 0.8f, 1};
    Node& photoNode = stage.world.createNode("Photo camera");
    auto& photoCamera = photoNode.add<Camera>();
    photoCamera.isMain = false;
    photoCamera.orthographicSize = 5;
    Node& badgeCanvas = stage.world.createNode("Badge canvas");
    badgeCanvas.add<ui::Canvas>().renderCamera = &photoCamera;
    auto& badge = badgeCanvas.createChild("Badge").add<ui::Image>(Sprite::fromFile(art("ui/counter_heart.svg")));
    badge.size = {400, 200};
    stage.overlay("Flash", Sprite::fromFile(art("ui/white.svg")), {1, 1, 1, 0.3f}, {6000, 3000});  // screen only

    SdlRenderService shared(stage.world, *stage.display);
    SdlRenderService cold(stage.world, *stage.display);
    cold.shareScreenPictures = false;
    // The show through the photo camera (one and a half screens) warmed, as the stage switch asks.
    shared.warm(*stage.world.find("Back"), photoCamera, 600, 180);
    while (stage.renderer().warmStep(50)) {
    }
    stage.draw();
    const std::size_t entries = stage.renderer().stats().cachedEntries;

    const Image before = stage.display->read();
    const auto fromScreen = shared.renderOnce(photoCamera, 600, 180);
    EXPECT_EQ(compare(before, stage.display->read(), 0).over, 0) << "the screen is untouched by the photo";
    EXPECT_EQ(stage.renderer().stats().rasterised, 1);  // the badge only the photo shows
    const auto drawnCold = cold.renderOnce(photoCamera, 600, 180);
    const Difference d = compare(*fromScreen, *drawnCold, 3);
    EXPECT_LE(d.over, 600 * 180 / 50) << "largest " << d.largest;
    EXPECT_LE(d.largest, 64);
    // What only the photo needed is the first to go when room is needed.
    stage.renderer().cacheLimitBytes = stage.renderer().stats().cachedBytes - 1;
    stage.draw();
    EXPECT_EQ(stage.renderer().stats().rasterised, 0);
    EXPECT_EQ(stage.renderer().stats().cachedEntries, entries);
}

TEST(SharedPictures, APhotoWiderThanTheScreensCutLeavesTheScreenItsPicture) {
    Stage stage(400, 180);
    stage.sprite("Back", Sprite::fromFile(art("stage/show_bg1.svg")), {0, 0, 0}, 5.5f);
    stage.draw();
    SdlRenderService service(stage.world, *stage.display);
    const auto photo = service.renderOnce(stage.camera, 900, 180);  // wider than the cut: made wider
    ASSERT_EQ(photo->width(), 900);
    EXPECT_NE(photo->pixel(10, 90), (Rgba8{0x14, 0x28, 0x3c, 255}));  // the background reaches the photo's edge
    stage.draw();
    EXPECT_EQ(stage.renderer().stats().rasterised, 0) << "the wider cut serves the screen too";
}

TEST(Warming, PicturesAreMadeAheadInSlicesAndOnTheWorker) {
    for (bool worker : {false, true}) {
        Stage stage(400, 180);
        stage.renderer().warmOnWorker = worker;
        auto& back = stage.sprite("Back", Sprite::fromFile(art("stage/dressup_bg1.svg")), {0, 0, 0}, 3);
        back.node().setActive(false);  // the next stage, not shown yet
        stage.renderer().warm(back.node(), stage.camera, 400, 180);
        EXPECT_EQ(stage.renderer().warmQueued(), 1u);
        int steps = 0;
        for (int waited = 0; stage.renderer().warmStep(2) && waited < 20000; ++waited) {
            ++steps;
            if (worker) SDL_Delay(1);  // frames pass while the worker makes it
        }
        if (!worker) {
            EXPECT_GT(steps, 1) << "made in more than one slice";
        }
        back.node().setActive(true);
        const Image warmed = stage.draw();
        EXPECT_EQ(stage.renderer().stats().rasterised, 0) << (worker ? "worker" : "slices");

        Stage fresh(400, 180);
        fresh.sprite("Back", Sprite::fromFile(art("stage/dressup_bg1.svg")), {0, 0, 0}, 3);
        const Difference d = compare(warmed, fresh.draw(), 3);
        EXPECT_LE(d.largest, 64) << (worker ? "worker" : "slices");
        EXPECT_LE(d.over, 400 * 180 / 50) << (worker ? "worker" : "slices") << ", largest " << d.largest;
    }
}

TEST(Eviction, NeverFreesATextureDrawnThisFrame) {
    Stage stage(200, 100);
    stage.renderer().cacheLimitBytes = 1;  // every picture is over the budget
    const char* parts[] = {"girl/body_head.svg", "ui/btn_play.svg", "ui/panel.svg"};
    std::vector<SpriteRenderer*> shown;
    for (int k = 0; k < 3; ++k)
        shown.push_back(&stage.sprite(parts[k], Sprite::fromFile(art(parts[k]), 200), {-3.0f + 3.0f * k, 0, 0}));
    const Image image = stage.draw();
    const auto& stats = stage.renderer().stats();
    EXPECT_EQ(stats.cachedEntries, 3u);
    EXPECT_EQ(stats.evictedInUse, 0u);
    EXPECT_EQ(stats.frameBytes, stats.cachedBytes);
    int painted = 0;
    for (int x = 0; x < 200; ++x) painted += !(image.pixel(x, 50) == image.pixel(0, 0));
    EXPECT_GT(painted, 30);
    // Next frame only one is drawn: the others go, and their textures with them.
    shown[0]->visible = shown[2]->visible = false;
    stage.draw();
    EXPECT_EQ(stats.cachedEntries, 1u);
    EXPECT_EQ(stats.evictedInUse, 0u);
}

TEST(Eviction, PicturesWarmedForTheNextStageGoLast) {
    Stage stage(200, 100);
    stage.renderer().warmOnWorker = false;
    auto& next = stage.sprite("Next", Sprite::fromFile(art("ui/panel.svg"), 200), {0, 0, 0});
    next.node().setActive(false);
    stage.renderer().warm(next.node(), stage.camera, 200, 100);
    while (stage.renderer().warmStep(50)) {
    }
    const std::size_t warmed = stage.renderer().stats().cachedBytes;
    ASSERT_GT(warmed, 0u);
    // The stage now on screen needs more than the budget leaves: its own old pictures go, the warmed one stays.
    stage.renderer().cacheLimitBytes = warmed + 1;
    const char* parts[] = {"girl/body_head.svg", "ui/btn_play.svg", "ui/btn_home.svg"};
    for (const char* part : parts) {
        auto& shown = stage.sprite(part, Sprite::fromFile(art(part), 200), {0, 0, 0});
        stage.draw();
        shown.visible = false;
    }
    next.node().setActive(true);
    stage.draw();
    EXPECT_EQ(stage.renderer().stats().rasterised, 0) << "the warmed picture was kept for its stage";
}

// Two backgrounds warmed for a stage that will show one: the one let go
// goes at once, made or still queued, and the other stays. A picture the
// screen drew a moment ago is not let go while it may be drawn again.
TEST(Eviction, APictureLetGoGoesAtOnceAndTheOthersStay) {
    Stage stage(200, 100);
    stage.renderer().warmOnWorker = false;
    auto& chosen = stage.sprite("Chosen", Sprite::fromFile(art("ui/panel.svg"), 200), {0, 0, 0});
    auto& other = stage.sprite("Other", Sprite::fromFile(art("girl/body_head.svg"), 200), {0, 0, 0});
    chosen.node().setActive(false);
    other.node().setActive(false);
    Renderer& r = stage.renderer();
    r.warm(chosen.node(), stage.camera, 200, 100);
    r.warm(other.node(), stage.camera, 200, 100);
    while (r.warmStep(50)) {
    }
    const std::size_t both = r.stats().cachedBytes;
    r.letGo(other.node());
    EXPECT_LT(r.stats().cachedBytes, both);
    EXPECT_EQ(r.stats().cachedEntries, 1u);
    chosen.node().setActive(true);
    stage.draw();
    EXPECT_EQ(r.stats().rasterised, 0) << "the chosen one was kept";

    // Queued and not made yet: dropped from the queue.
    auto& late = stage.sprite("Late", Sprite::fromFile(art("ui/btn_play.svg"), 200), {0, 0, 0});
    late.node().setActive(false);
    r.warm(late.node(), stage.camera, 200, 100);
    ASSERT_EQ(r.warmQueued(), 1u);
    r.letGo(late.node());
    EXPECT_EQ(r.warmQueued(), 0u);

    // Drawn by the last frame: stays.
    const std::size_t drawn = r.stats().cachedBytes;
    r.letGo(chosen.node());
    EXPECT_EQ(r.stats().cachedBytes, drawn);
}

// Rounds of warming for a photo catch a dancer at different sizes; once
// the photo is taken, the sizes it did not draw go, and what was warmed
// for something else stays, the same art at another size among it (the
// share panel's card and the photo's own frame are one drawing).
TEST(Eviction, APhotosWarmedSizesItDidNotDrawGoOnceItIsTaken) {
    Stage stage(200, 100);
    Renderer& r = stage.renderer();
    r.warmOnWorker = false;
    auto& dancer = stage.sprite("Dancer", Sprite::fromFile(art("girl/body_head.svg"), 200), {0, 0, 0});
    auto& next = stage.sprite("Next", Sprite::fromFile(art("ui/panel.svg"), 200), {0, 0, 0});
    next.node().setActive(false);
    stage.draw();  // the screen's own size of the dancer
    r.warm(next.node(), stage.camera, 200, 100);
    dancer.node().setLocalScale({1.6f, 1.6f, 1});
    r.warm(dancer.node(), stage.camera, 200, 100);  // for the next stage, not the photo
    for (float pose : {1.0f, 1.3f}) {  // two rounds, two poses
        dancer.node().setLocalScale({pose, pose, 1});
        r.warm(dancer.node(), stage.camera, 400, 200, true);
        while (r.warmStep(50)) {
        }
    }
    ASSERT_EQ(r.stats().cachedEntries, 5u);
    r.beginPhoto();
    r.drawView(stage.world, stage.camera, 400, 200, true);
    r.endPhoto();
    EXPECT_EQ(r.stats().rasterised, 0) << "the photo found its size warmed";
    EXPECT_EQ(r.stats().cachedEntries, 4u) << "the pose it did not draw went; the screen's and the next stage's stayed";
    next.node().setActive(true);
    dancer.node().setActive(false);
    stage.draw();
    EXPECT_EQ(r.stats().rasterised, 0) << "the next stage's picture was kept";
}

// A photo takes a size warmed for it that is a little larger than it
// draws (the dancer a little squashed since), scaled down, so it stays
// sharp; never a smaller one, nor one much larger.
struct PhotoPoseCase {
    const char* name;
    float warmedPose, photoPose;
    bool madeAgain;
};
void PrintTo(const PhotoPoseCase& c, std::ostream* os) { *os << c.name; }

class PhotoPoses : public ::testing::TestWithParam<PhotoPoseCase> {};

TEST_P(PhotoPoses, APhotoDrawsALittleLargerSizeItWasWarmedWith) {
    const PhotoPoseCase& c = GetParam();
    Stage stage(200, 100);
    Renderer& r = stage.renderer();
    r.warmOnWorker = false;
    stage.draw();  // a screen frame first: the frame's own budget is set
    auto& dancer = stage.sprite("Dancer", Sprite::fromFile(art("girl/body_head.svg"), 200), {0, 0, 0});
    dancer.node().setActive(false);
    dancer.node().setLocalScale({c.warmedPose, c.warmedPose, 1});
    r.warm(dancer.node(), stage.camera, 400, 200, true);
    while (r.warmStep(50)) {
    }
    dancer.node().setActive(true);
    dancer.node().setLocalScale({c.photoPose, c.photoPose, 1});
    r.warm(dancer.node(), stage.camera, 400, 200, true);  // the next round of warming
    EXPECT_EQ(r.warmQueued() > 0, c.madeAgain) << "the next round";
    while (r.warmStep(50)) {
    }
    r.beginPhoto();
    r.drawView(stage.world, stage.camera, 400, 200, true);
    r.endPhoto();
    EXPECT_EQ(r.stats().rasterised, 0) << "the photo found what it draws";
}

INSTANTIATE_TEST_SUITE_P(
    Warmed, PhotoPoses,
    ::testing::Values(PhotoPoseCase{"ALittleLarger", 1.1f, 1.0f, false}, PhotoPoseCase{"Smaller", 1.0f, 1.1f, true},
                      PhotoPoseCase{"MuchLarger", 1.3f, 1.0f, true}),
    [](const ::testing::TestParamInfo<PhotoPoseCase>& info) { return std::string(info.param.name); });

// A counter makes a label a value, every frame: the old values go once
// the labels pass their bytes, while a label drawn every frame beside it
// stays and is never drawn by the font again.
TEST(Labels, ACountersOldValuesGoAndALabelOnScreenStays) {
    Stage stage(1200, 540);
    Node& canvas = stage.world.createNode("Canvas");
    canvas.add<ui::Canvas>();
    auto& title = canvas.createChild("Title").add<ui::Text>("Your show got so many views, and more");
    title.fontSize = 90;
    title.size = {1200, 140};
    auto& counter = canvas.createChild("Counter").add<ui::Text>();
    counter.fontSize = 120;
    counter.size = {700, 160};
    std::size_t mostBytes = 0;
    for (int frame = 0; frame < 240; ++frame) {
        char value[32];
        std::snprintf(value, sizeof value, "%d.%02d M", frame / 100, frame % 100);
        counter.text = value;
        stage.draw();
        mostBytes = std::max(mostBytes, stage.renderer().stats().textBytes);
    }
    const auto& stats = stage.renderer().stats();
    EXPECT_EQ(stats.labelsMade, 241u) << "the title once, each value once";
    EXPECT_LE(mostBytes, std::size_t{3} << 20) << "the old values went";
}

}  // namespace
}  // namespace engine
