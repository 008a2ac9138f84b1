// The photo as the show takes it: drawn into a target the screen shows at
// once, its pixels read back a band of rows after each later frame. What
// comes back must be the very photo a read at once gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <algorithm>

#include <SDL.h>

#include "platform/core/world.h"
#include "platform/render/display.h"
#include "platform/render/sprite_data.h"
#include "platform/ui/ui.h"

namespace engine {
namespace {

constexpr int kScreenW = 240, kScreenH = 120, kPhotoW = 360, kPhotoH = 120;

std::filesystem::path art(const std::string& name) { return std::filesystem::path(VESTALO_ASSET_DIR) / "art" / name; }

struct Band {
    const char* name;
    std::size_t bytesPerStep;  // 0: the whole photo in one step
};
void PrintTo(const Band& b, std::ostream* os) { *os << b.name; }

struct PhotoReadBack : ::testing::TestWithParam<Band> {
    World world;
    std::unique_ptr<Display> display = Display::openHeadless(kScreenW, kScreenH);
    Node& cameraNode = world.createNode("Photo Camera");
    Camera& camera = cameraNode.add<Camera>();

    void SetUp() override {
        ASSERT_TRUE(display);
        world.setScreenSize(kScreenW, kScreenH);
        camera.orthographicSize = 2;
        camera.background = Color::hex(0x2a1838);
        // Art with soft edges, a turned part and a canvas drawn only into the photo.
        place("Head", Sprite::fromFile(art("girl/body_head.svg"), 200), {-1, 0, 0}, 0);
        place("Heart", Sprite::fromFile(art("fx/heart.svg"), 40), {1.2f, 0.4f, 0}, 25);
        place("Logo", Sprite::fromFile(art("ui/logo.svg"), 300), {0.5f, -1.2f, 0}, 0);
        Node& frame = world.createNode("Frame");
        frame.add<ui::Canvas>().renderCamera = &camera;
        auto& edge = frame.createChild("Edge").add<ui::Image>();
        edge.size = {8000, 30};
        edge.anchor = edge.pivot = {0.5f, 1};
        edge.color = Color::hex(0xff8fc8);
    }
    void place(const std::string& name, Sprite sprite, Vec3 at, float degrees) {
        Node& n = world.createNode(name);
        n.setLocalPosition(at);
        n.setRotationZ(degrees);
        n.add<SpriteRenderer>(std::move(sprite));
    }
};

TEST_P(PhotoReadBack, TheSlicedPhotoEqualsThePhotoReadAtOnce) {
    SdlRenderService service(world, *display);
    const auto atOnce = service.renderOnce(camera, kPhotoW, kPhotoH);
    ASSERT_EQ(atOnce->width(), kPhotoW);

    service.readBytesPerStep = GetParam().bytesPerStep ? GetParam().bytesPerStep : kPhotoW * kPhotoH * 4;
    world.frame(0.016, {});
    const auto photo = service.takePhoto(camera, kPhotoW, kPhotoH, 100, {0.5f, 0.5f});
    ASSERT_TRUE(photo);
    EXPECT_EQ(service.photosTaken(), 1);
    int calls = 0;
    photo->whenReady([&] { ++calls; });
    // Nothing is read in the frame that took it: that frame is still being shown.
    service.readStep();
    EXPECT_FALSE(photo->ready());
    int frames = 0;
    while (!photo->ready() && frames < 100) {
        world.frame(0.016, {});
        service.readStep();
        ++frames;
    }
    ASSERT_TRUE(photo->ready());
    EXPECT_EQ(calls, 1);
    const int rowsPerStep = std::max<int>(16, static_cast<int>(service.readBytesPerStep / (kPhotoW * 4)));
    EXPECT_EQ(frames, (kPhotoH + rowsPerStep - 1) / rowsPerStep);

    ASSERT_EQ(photo->image->width(), kPhotoW);
    ASSERT_EQ(photo->image->height(), kPhotoH);
    for (int y = 0; y < kPhotoH; ++y)
        for (int x = 0; x < kPhotoW; ++x)
            ASSERT_EQ(photo->image->pixel(x, y), atOnce->pixel(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Bands, PhotoReadBack,
                         ::testing::Values(Band{"sixteen_rows_a_frame", 1}, Band{"fifty_rows_a_frame", kPhotoW * 4 * 50},
                                           Band{"all_in_one_frame", 0}),
                         [](const ::testing::TestParamInfo<Band>& info) { return std::string(info.param.name); });

TEST_F(PhotoReadBack, WhoNeedsThePixelsNowGetsThemAtOnceAndTheScreenShowsTheTarget) {
    SdlRenderService service(world, *display);
    const auto atOnce = service.renderOnce(camera, kPhotoW, kPhotoH);
    service.readBytesPerStep = 1;
    world.frame(0.016, {});
    const auto photo = service.takePhoto(camera, kPhotoW, kPhotoH, 100, {0.5f, 0.5f});
    world.frame(0.016, {});
    service.readStep();  // sixteen rows
    ASSERT_FALSE(photo->ready());
    photo->finishNow();
    ASSERT_TRUE(photo->ready());
    EXPECT_TRUE(std::equal(atOnce->data(), atOnce->data() + kPhotoW * kPhotoH * 4, photo->image->data()));

    // Once read, it is shown from a copy at half its size, and the full
    // target goes: the service's reading, the sprite's, nothing holds it.
    const std::shared_ptr<SpriteData>& shown = photo->sprite.data();
    ASSERT_TRUE(shown && shown->target && shown->target->texture);
    int tw = 0, th = 0;
    SDL_QueryTexture(shown->target->texture, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, kPhotoW / 2);
    EXPECT_EQ(th, kPhotoH / 2);
    EXPECT_EQ(shown->target.use_count(), 1);

    // The screen draws the photo from its target, unconverted: drawn over
    // the whole screen it looks like the photo read back.
    Renderer& renderer = display->renderer();
    renderer.drawFrame(world, kScreenW, kScreenH);
    renderer.drawSprite(photo->sprite, 0, 0, kScreenW, kScreenH, Color::white());
    const Image screen = display->read();
    for (const auto& [sx, sy] : {std::pair{120, 60}, std::pair{30, 100}, std::pair{200, 20}, std::pair{60, 10}}) {
        const Rgba8 want = photo->image->pixel(sx * kPhotoW / kScreenW, sy * kPhotoH / kScreenH);
        const Rgba8 got = screen.pixel(sx, sy);
        EXPECT_NEAR(got.r, want.r, 24) << sx << "," << sy;
        EXPECT_NEAR(got.g, want.g, 24) << sx << "," << sy;
        EXPECT_NEAR(got.b, want.b, 24) << sx << "," << sy;
    }
}

// Where the GPU can say when it has drawn the photo (the browser), no row
// is read before it has: such a read would hold the frame until it is done.
// A mark that never passes (a lost context) is waited for a while only.
TEST_F(PhotoReadBack, RowsAreReadOnceTheGpuHasDrawnThePhoto) {
    struct Mark : GpuFence {
        explicit Mark(const bool& done) : done_(done) {}
        bool passed() override { return done_; }
        const bool& done_;
    };
    struct Case {
        const char* what;
        int drawnAfterFrames;  // -1: never
        int readInFrame;       // the frame after the photo's that reads it whole
    };
    for (const Case& c : {Case{"drawn at once", 0, 1}, Case{"drawn three frames later", 3, 4},
                          Case{"never drawn", -1, SdlRenderService::kMostFenceFrames}}) {
        SCOPED_TRACE(c.what);
        SdlRenderService service(world, *display);
        const auto atOnce = service.renderOnce(camera, kPhotoW, kPhotoH);
        service.readBytesPerStep = kPhotoW * kPhotoH * 4;  // all in one frame once reading starts
        bool drawn = false;
        service.placeFence = [&](SDL_Renderer*) { return std::make_unique<Mark>(drawn); };
        world.frame(0.016, {});
        const auto photo = service.takePhoto(camera, kPhotoW, kPhotoH, 100, {0.5f, 0.5f});
        ASSERT_TRUE(photo);
        int frame = 0;
        while (!photo->ready() && frame < 100) {
            world.frame(0.016, {});
            ++frame;
            drawn = c.drawnAfterFrames >= 0 && frame > c.drawnAfterFrames;
            service.readStep();
        }
        ASSERT_TRUE(photo->ready());
        EXPECT_EQ(frame, c.readInFrame);
        EXPECT_TRUE(std::equal(atOnce->data(), atOnce->data() + kPhotoW * kPhotoH * 4, photo->image->data()));
    }
}

// A target made ahead for the photo (the show asks a few seconds before)
// is drawn into as a new one would be: nothing of what was in it shows, and
// one made for another size is not used.
TEST_F(PhotoReadBack, ATargetMadeAheadGivesTheSamePhoto) {
    struct Ahead {
        const char* what;
        int w, h;  // 0: none made ahead
    };
    for (const Ahead& a : {Ahead{"none", 0, 0}, Ahead{"its size", kPhotoW, kPhotoH},
                           Ahead{"another size", kPhotoW / 2, kPhotoH}}) {
        SCOPED_TRACE(a.what);
        SdlRenderService service(world, *display);
        const auto atOnce = service.renderOnce(camera, kPhotoW, kPhotoH);
        if (a.w > 0) service.getReadyForPhoto(a.w, a.h);
        world.frame(0.016, {});
        const auto photo = service.takePhoto(camera, kPhotoW, kPhotoH, 100, {0.5f, 0.5f});
        ASSERT_TRUE(photo);
        photo->finishNow();
        ASSERT_TRUE(photo->ready());
        ASSERT_EQ(photo->image->width(), kPhotoW);
        ASSERT_EQ(photo->image->height(), kPhotoH);
        EXPECT_TRUE(std::equal(atOnce->data(), atOnce->data() + kPhotoW * kPhotoH * 4, photo->image->data()));
    }
}

// The photo sees the stage nearer than the screen does, so it draws its own
// sizes of the pictures, warmed ahead. Once it is taken those go first when
// room is needed: the screen's own pictures stay, and the next screen frame
// (the share panel's first) makes nothing again.
TEST_F(PhotoReadBack, ThePhotosOwnPicturesGoFirstAndTheScreensStay) {
    Node& nearNode = world.createNode("Nearer Camera");
    Camera& nearer = nearNode.add<Camera>();
    nearer.isMain = false;
    nearer.orthographicSize = 1.5f;
    SdlRenderService service(world, *display);
    Renderer& renderer = display->renderer();
    for (int i = 0; i < 2; ++i) renderer.drawFrame(world, kScreenW, kScreenH);
    const std::size_t screenBytes = renderer.stats().cachedBytes;
    ASSERT_GT(screenBytes, 0u);
    renderer.warmOnWorker = false;  // made here, in slices: done when the queue is
    for (const auto& root : world.roots()) renderer.warm(*root, nearer, kPhotoW, kPhotoH);
    for (int i = 0; i < 1000 && renderer.warmQueued() > 0; ++i) renderer.warmStep(50);
    ASSERT_EQ(renderer.warmQueued(), 0u);
    ASSERT_GT(renderer.stats().cachedBytes, screenBytes) << "the photo's sizes are pictures of their own";
    // Room for the screen's pictures and a little more, not for both sets.
    renderer.cacheLimitBytes = screenBytes + screenBytes / 4;

    world.frame(0.016, {});
    const auto photo = service.takePhoto(nearer, kPhotoW, kPhotoH, 100, {0.5f, 0.5f});
    ASSERT_TRUE(photo);
    renderer.drawFrame(world, kScreenW, kScreenH);
    EXPECT_EQ(renderer.stats().rasterised, 0) << "the screen's pictures stayed through the photo";
    EXPECT_LE(renderer.stats().cachedBytes, renderer.cacheLimit());
}

}  // namespace
}  // namespace engine
