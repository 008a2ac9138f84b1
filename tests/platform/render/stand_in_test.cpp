// Stand-ins while a picture is made away from the frame (the browser's own
// reader, here a double that makes pictures with ours when the test lets
// it): the frame draws the nearest size already made, or nothing, never
// waits, and once the picture lands the screen is what it would have been.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/async_pictures.h"
#include "platform/render/display.h"
#include "platform/render/stand_in.h"

namespace engine {
namespace {

std::filesystem::path art(const std::string& name) { return std::filesystem::path(VESTALO_ASSET_DIR) / "art" / name; }

// Pictures held until the test lets them land.
class HeldPictures : public AsyncPictures {
public:
    struct Held {
        std::string document;
        int w = 0, h = 0;
        bool ready = false, failed = false;
        std::shared_ptr<SDL_Surface> exact;  // made at the first band
        int rowsIn = 0;
    };
    std::map<int, Held> held;
    bool refuse = false;  // start() says it cannot
    int started = 0;
    int bands = 0;        // upload() calls
    // What a small picture takes of a place at the browser's (1: as a
    // large one); and `started` at each flush().
    double smallShare = 1;
    std::vector<int> flushedAt;

    int start(const std::string& document, int width, int height) override {
        if (refuse) return 0;
        ++started;
        Held& h = held[next_];
        h.document = document;
        h.w = width;
        h.h = height;
        return next_++;
    }
    State state(int id) override {
        auto it = held.find(id);
        if (it == held.end() || it->second.failed) return State::failed;
        return it->second.ready ? State::ready : State::pending;
    }
    std::string error(int) override { return "failed by the test"; }
    // A band of rows a call, as the browser does with a large bitmap.
    Upload upload(int id, SDL_Texture* texture, std::size_t maxBytes) override {
        auto it = held.find(id);
        if (it == held.end()) return Upload::failed;
        Held& h = it->second;
        if (!h.exact) {
            SDL_RWops* rw = SDL_RWFromConstMem(h.document.data(), static_cast<int>(h.document.size()));
            SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, h.w, h.h);
            SDL_RWclose(rw);
            if (!raw) {
                held.erase(it);
                return Upload::failed;
            }
            h.exact.reset(SDL_CreateRGBSurfaceWithFormat(0, h.w, h.h, 32, format()), SDL_FreeSurface);
            SDL_SetSurfaceBlendMode(raw, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(raw, nullptr, h.exact.get(), nullptr);
            SDL_FreeSurface(raw);
        }
        const std::size_t fit = std::max<std::size_t>(1, maxBytes / (static_cast<std::size_t>(h.w) * 4));
        const int rows = static_cast<int>(std::min<std::size_t>(fit, static_cast<std::size_t>(h.h - h.rowsIn)));
        const SDL_Rect band{0, h.rowsIn, h.w, rows};
        const auto* from = static_cast<const std::uint8_t*>(h.exact->pixels) + static_cast<std::size_t>(h.rowsIn) * h.exact->pitch;
        const bool ok = SDL_UpdateTexture(texture, &band, from, h.exact->pitch) == 0;
        h.rowsIn += rows;
        ++bands;
        if (ok && h.rowsIn < h.h) return Upload::more;
        held.erase(it);
        return ok ? Upload::done : Upload::failed;
    }
    void drop(int id) override { held.erase(id); }
    std::uint32_t format() const override { return SDL_PIXELFORMAT_ABGR8888; }
    void flush() override { flushedAt.push_back(started); }
    double share(int width, int height) const override { return width <= 512 && height <= 512 ? smallShare : 1; }

    void landAll() {
        for (auto& [id, h] : held) h.ready = true;
    }
    void failAll() {
        for (auto& [id, h] : held) h.failed = true;
    }

private:
    int next_ = 1;
};

struct Stage {
    int w = 320, h = 180;
    World world;
    std::unique_ptr<Display> display = Display::openHeadless(w, h);
    Node& cameraNode = world.createNode("Main Camera");
    Camera& camera = cameraNode.add<Camera>();
    SpriteRenderer* head = nullptr;
    HeldPictures* browser = nullptr;

    explicit Stage(bool away) {
        world.setScreenSize(w, h);
        camera.orthographicSize = 5;
        camera.background = Color::hex(0x14283c);
        Node& n = world.createNode("Head");
        head = &n.add<SpriteRenderer>(Sprite::fromFile(art("girl/body_head.svg"), 60));
        if (away) {
            auto held = std::make_unique<HeldPictures>();
            browser = held.get();
            display->renderer().setAsyncPictures(std::move(held));
        }
    }
    Renderer& renderer() { return display->renderer(); }
    void scale(float s) { head->node().setLocalScale({s, s, 1}); }
    Image draw() {
        renderer().drawFrame(world, w, h);
        const Image shown = display->read();
        // The frame's spare time: what the browser has landed goes in, what
        // the frame asked for is started.
        renderer().warmStep(1000);
        return shown;
    }
    bool backgroundAtCentre(const Image& image) const {
        return image.pixel(w / 2, h / 2) == Rgba8{0x14, 0x28, 0x3c, 255};
    }
};

int largestDifference(const Image& a, const Image& b, long& over, int tolerance) {
    int largest = 0;
    over = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Rgba8 p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            largest = std::max(largest, most);
            over += most > tolerance;
        }
    return largest;
}

// The same pixels as the head drawn at `scale` by a renderer that makes its
// own pictures, within the tolerance the readers differ by.
void expectAsMadeHere(const Image& shown, float scale) {
    Stage cold(false);
    cold.scale(scale);
    const Image expected = cold.draw();
    long over = 0;
    const int largest = largestDifference(shown, expected, over, 3);
    EXPECT_LE(over, cold.w * cold.h / 50) << "largest " << largest;
    EXPECT_LE(largest, 64);
}

// A large bitmap goes into its texture a band of rows a frame: the frames
// meanwhile draw the stand-in as before, never a half-filled picture, and
// the picture drawn at the end is the one made whole.
TEST(StandIns, ABitmapGoesInABandAFrameAndTheStandInStaysUntilAllOfItIsIn) {
    Stage stage(true);
    stage.scale(1);
    stage.draw();
    stage.browser->landAll();
    stage.draw();
    stage.renderer().uploadBytesPerFrame = 4096;  // a few rows a frame
    stage.scale(1.6f);
    const Image standIn = stage.draw();           // asks for the new size
    stage.browser->landAll();
    const int bandsBefore = stage.browser->bands;
    int frames = 0;
    Image shown = stage.draw();
    while (stage.browser->bands - bandsBefore < 2 || !stage.browser->held.empty()) {
        ASSERT_LT(++frames, 500);
        long over = 0;
        EXPECT_EQ(largestDifference(shown, standIn, over, 0), 0) << "frame " << frames << " drew the stand-in";
        shown = stage.draw();
    }
    EXPECT_GT(stage.browser->bands - bandsBefore, 2);
    const Image landed = stage.draw();
    expectAsMadeHere(landed, 1.6f);
}

// A photo taken while a bitmap's bands are going in takes the rest at
// once: the browser's picture, not one made here (a photo cannot wait for
// frames, and making it here would hold the page for the whole picture).
TEST(StandIns, APhotoTakenWhileTheBandsGoInPutsInTheRestAtOnce) {
    Stage stage(true);
    stage.renderer().uploadBytesPerFrame = 4096;
    stage.scale(1.6f);
    stage.draw();  // asks for it
    stage.browser->landAll();
    stage.draw();
    stage.draw();  // two bands in
    ASSERT_FALSE(stage.browser->held.empty()) << "still going in";
    Renderer& r = stage.renderer();
    r.beginPhoto();
    r.drawView(stage.world, stage.camera, stage.w, stage.h, true);
    r.endPhoto();
    EXPECT_EQ(r.stats().rasterised, 0) << "nothing made here";
    EXPECT_TRUE(stage.browser->held.empty()) << "all of it went in for the photo";
    const Image photo = stage.display->read();
    expectAsMadeHere(photo, 1.6f);
}

// Before the photo: a look through its camera says what is still with the
// browser and asks for what is missing; once landed there is nothing left.
// Without the browser (the desktop) there is never anything to wait for.
TEST(StandIns, APhotoKnowsWhatTheBrowserStillMakesForIt) {
    Stage stage(true);
    stage.draw();
    stage.browser->landAll();
    stage.draw();
    Renderer& r = stage.renderer();
    r.photoMakesBelowPixels = 0;  // this small stage's pictures count
    EXPECT_EQ(r.madeAwayFor(stage.world, stage.camera, stage.w, stage.h), 0) << "the screen's own, all made";
    const int startedBefore = stage.browser->started;
    EXPECT_GT(r.madeAwayFor(stage.world, stage.camera, stage.w * 3 / 2, stage.h * 3 / 2), 0);
    r.warmStep(1000);  // the frame's spare time starts what was asked for
    EXPECT_GT(stage.browser->started, startedBefore) << "the look asked the browser";
    EXPECT_EQ(r.stats().rasterised, 0) << "and made nothing here";
    for (int i = 0; i < 50 && r.madeAwayFor(stage.world, stage.camera, stage.w * 3 / 2, stage.h * 3 / 2) > 0; ++i) {
        stage.browser->landAll();
        r.warmStep(1000);
    }
    EXPECT_EQ(r.madeAwayFor(stage.world, stage.camera, stage.w * 3 / 2, stage.h * 3 / 2), 0);
    Stage desktop(false);
    EXPECT_EQ(desktop.renderer().madeAwayFor(desktop.world, desktop.camera, 999, 555), 0);
}

// A small picture (a heart of a burst, at a new size every frame) is not
// waited for: the photo's frame makes it itself, the same as made cold.
TEST(StandIns, APhotoDoesNotWaitForASmallPicture) {
    Stage stage(true);
    stage.scale(0.35f);
    stage.draw();
    stage.browser->landAll();
    stage.draw();
    Renderer& r = stage.renderer();
    stage.scale(0.4f);  // a new small size, not made anywhere yet
    EXPECT_EQ(r.madeAwayFor(stage.world, stage.camera, stage.w, stage.h), 0);
    SdlRenderService service(stage.world, *stage.display);
    const auto photo = service.renderOnce(stage.camera, stage.w, stage.h);
    ASSERT_TRUE(photo);
    Stage cold(false);
    cold.scale(0.4f);
    SdlRenderService coldService(cold.world, *cold.display);
    const auto expected = coldService.renderOnce(cold.camera, cold.w, cold.h);
    long over = 0;
    const int largest = largestDifference(*photo, *expected, over, 3);
    EXPECT_LE(over, stage.w * stage.h / 50) << "largest " << largest;
}

// The photo's look asks the browser for many pictures at its own size; a
// screen frame's picture asked for afterwards is not queued behind them:
// it is started in the same frame's spare time and goes in first, while
// the photo's wait with no more than a few of theirs started at once.
// Six dresses in a row below the head, every picture of the screen made
// and in; the last dress.
Node* sixDressesMade(Stage& stage) {
    Node* last = nullptr;
    for (int i = 1; i <= 6; ++i) {
        last = &stage.world.createNode("Dress" + std::to_string(i));
        last->add<SpriteRenderer>(Sprite::fromFile(art("girl/dress" + std::to_string(i) + ".svg"), 60));
        last->setLocalPosition({-4.0f + 1.6f * static_cast<float>(i - 1), -2.5f, 0});
    }
    stage.draw();
    stage.browser->landAll();
    for (int i = 0; i < 20 && !stage.browser->held.empty(); ++i) stage.draw();
    return last;
}

TEST(StandIns, TheScreensPictureGoesAheadOfThePhotosMany) {
    Stage stage(true);
    Node* last = sixDressesMade(stage);
    ASSERT_TRUE(stage.browser->held.empty());
    Renderer& r = stage.renderer();
    r.photoMakesBelowPixels = 0;  // this small stage's pictures count

    const int startedBefore = stage.browser->started;
    // A photo a little larger than the screen, so the head's size for it
    // does not cover the screen's new one.
    const int photoWants = r.madeAwayFor(stage.world, stage.camera, stage.w * 4 / 3, stage.h * 4 / 3);
    ASSERT_GE(photoWants, 7) << "the head and six dresses at the photo's size";
    r.warmStep(1000);
    const int photoStarted = stage.browser->started - startedBefore;
    EXPECT_GT(photoStarted, 0);
    EXPECT_LT(photoStarted, photoWants) << "the photo's do not all go to the browser at once";

    last->setLocalScale({2, 2, 1});
    stage.draw();  // a dress at a new size, asked for by the screen
    ASSERT_EQ(stage.browser->started - startedBefore, photoStarted + 1) << "started in this frame's spare time";
    const int screens = stage.browser->held.rbegin()->first;
    stage.browser->held.at(screens).ready = true;
    stage.draw();
    EXPECT_EQ(stage.browser->held.count(screens), 0u) << "it went in first";
    EXPECT_EQ(static_cast<int>(stage.browser->held.size()), photoStarted) << "the photo's still wait";
    EXPECT_EQ(r.stats().rasterised, 0);
}

// Small pictures made together take a share of a place at the browser's:
// the photo's seven small ones go in one frame's spare time, where as many
// large ones wait their turn; what a frame starts goes together (one flush
// after its starts).
TEST(StandIns, SmallPicturesAskedForTogetherGoTogether) {
    for (const double share : {1.0, 1.0 / 8}) {
        SCOPED_TRACE(share);
        Stage stage(true);
        stage.browser->smallShare = share;
        sixDressesMade(stage);
        ASSERT_TRUE(stage.browser->held.empty());
        Renderer& r = stage.renderer();
        r.photoMakesBelowPixels = 0;

        const int before = stage.browser->started;
        const int wants = r.madeAwayFor(stage.world, stage.camera, stage.w * 4 / 3, stage.h * 4 / 3);
        ASSERT_GE(wants, 7);
        stage.browser->flushedAt.clear();
        r.warmStep(1000);
        const int started = stage.browser->started - before;
        if (share < 1) EXPECT_EQ(started, wants) << "all at once, together";
        else EXPECT_LT(started, wants) << "a few at a time";
        ASSERT_FALSE(stage.browser->flushedAt.empty());
        EXPECT_EQ(stage.browser->flushedAt.back(), stage.browser->started) << "flushed after the frame's starts";
    }
}

// Over the budget, the frame cannot make again what it evicts: what the
// last frame drew stays for the next, which draws it again, rather than
// going at the frame's start and leaving the screen empty until the
// browser makes it once more.
TEST(StandIns, OverTheBudgetTheLastFramesPicturesStay) {
    Stage stage(true);
    stage.draw();
    stage.browser->landAll();
    stage.draw();  // it goes in after this frame
    ASSERT_FALSE(stage.backgroundAtCentre(stage.draw()));
    stage.renderer().cacheLimitBytes = 1;
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FALSE(stage.backgroundAtCentre(stage.draw())) << "frame " << frame;
        EXPECT_EQ(stage.renderer().stats().evictedInUse, 0u);
    }
    EXPECT_TRUE(stage.browser->held.empty()) << "nothing asked again";
}

struct Case {
    const char* name;
    std::vector<float> madeBefore;  // sizes drawn and landed first
    float scale;                    // the size then wanted
    bool standIn;                   // a made size stands in (else nothing is drawn)
    enum { lands, refused, fails, drawnLarger } away;  // drawnLarger: a larger size made is kept, none asked
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StandIns : public testing::TestWithParam<Case> {};

TEST_P(StandIns, TheFrameDrawsTheNearestMadeUntilThePictureLandsThenTheSamePixels) {
    const Case& c = GetParam();
    Stage stage(true);
    for (float s : c.madeBefore) {
        stage.scale(s);
        stage.draw();
        stage.browser->landAll();
        stage.draw();
    }
    stage.browser->refuse = c.away == Case::refused;
    stage.scale(c.scale);
    stage.renderer().drawFrame(stage.world, stage.w, stage.h);
    const Image first = stage.display->read();
    EXPECT_EQ(stage.renderer().stats().rasterised, 0) << "the frame made nothing itself";
    EXPECT_EQ(stage.backgroundAtCentre(first), !c.standIn) << (c.standIn ? "a stand-in is drawn" : "nothing is drawn");
    if (c.away == Case::drawnLarger) {
        const int started = stage.browser->started;
        for (int i = 0; i < 3; ++i) {
            long over = 0;
            EXPECT_EQ(largestDifference(stage.draw(), first, over, 0), 0) << "frame " << i;
        }
        EXPECT_EQ(stage.browser->started, started) << "nothing asked of the browser";
        EXPECT_EQ(stage.renderer().warmQueued(), 0u);
        return;
    }

    while (stage.renderer().warmStep(1000)) {
        if (c.away == Case::lands) stage.browser->landAll();
        if (c.away == Case::fails) stage.browser->failAll();
    }
    const Image landed = stage.draw();
    expectAsMadeHere(landed, c.scale);
    EXPECT_EQ(stage.renderer().warmQueued(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, StandIns,
    testing::Values(Case{"first sight: nothing until it lands", {}, 1.0f, false, Case::lands},
                    Case{"grown: the smaller size scaled up", {1.0f}, 1.6f, true, Case::lands},
                    Case{"shrunk far: the larger size scaled down until it lands", {1.0f}, 0.4f, true, Case::lands},
                    Case{"shrunk by a density step: a size up to twice as large is drawn for good", {1.0f}, 0.55f,
                         true, Case::drawnLarger},
                    Case{"between two made: the nearer stands in", {0.5f, 2.5f}, 1.1f, true, Case::lands},
                    Case{"the browser cannot start it: made here after the frame", {}, 1.0f, false, Case::refused},
                    Case{"the browser fails it: made here after the frame", {1.0f}, 1.4f, true, Case::fails}),
    [](const testing::TestParamInfo<Case>& info) {
        std::string name;
        for (const char* p = info.param.name; *p && *p != ':'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(StandIns, AScaleTweenAsksTheBrowserForOneSizeAtATime) {
    Stage stage(true);
    stage.draw();
    stage.browser->landAll();
    stage.draw();
    const int before = stage.browser->started;
    for (int frame = 1; frame <= 12; ++frame) {
        stage.scale(1.0f + 0.05f * static_cast<float>(frame));
        stage.draw();
        EXPECT_LE(stage.browser->held.size(), 1u) << "frame " << frame;
        EXPECT_FALSE(stage.backgroundAtCentre(stage.display->read())) << "frame " << frame;
        if (frame % 4 == 0) stage.browser->landAll();
    }
    EXPECT_LE(stage.browser->started - before, 4);
}

TEST(StandIns, ThePhotoWaitsForWhatItLacksAndUsesNoStandIn) {
    Stage stage(true);
    stage.draw();
    stage.browser->landAll();
    stage.draw();
    stage.scale(1.7f);
    stage.draw();  // the screen's new size is with the browser
    SdlRenderService service(stage.world, *stage.display);
    service.shareScreenPictures = true;
    const auto photo = service.renderOnce(stage.camera, 480, 180);
    Stage cold(false);
    cold.scale(1.7f);
    SdlRenderService coldService(cold.world, *cold.display);
    const auto expected = coldService.renderOnce(cold.camera, 480, 180);
    long over = 0;
    const int largest = largestDifference(*photo, *expected, over, 3);
    EXPECT_LE(over, 480 * 180 / 50) << "largest " << largest;
    EXPECT_LE(largest, 64);
}

TEST(StandIns, NearestMadeIsTheClosestSizeThatCoversWhatIsSeen) {
    const std::vector<MadeSize> made = {
        {100, 50, {0, 0, 100, 50}},   // whole
        {200, 100, {0, 0, 100, 50}},  // only its top-left quarter kept
        {140, 70, {0, 0, 140, 70}},   // whole
    };
    struct Row {
        const char* what;
        int w, h;
        PixelRect need;
        double near;
        int expected;
    } rows[] = {
        {"the closest whole size", 150, 75, {0, 0, 150, 75}, -1, 2},
        {"a cut that covers the part seen wins when closer", 190, 95, {0, 0, 80, 40}, -1, 1},
        {"a cut that misses the part seen is passed over", 190, 95, {100, 50, 80, 40}, -1, 2},
        {"only near sizes when asked", 102, 51, {0, 0, 102, 51}, 0.03, 0},
        {"none near", 120, 60, {0, 0, 120, 60}, 0.03, -1},
        {"the same size is never its own stand-in", 100, 50, {0, 0, 100, 50}, 0.03, -1},
    };
    for (const Row& r : rows) EXPECT_EQ(nearestMade(r.w, r.h, r.need, made, r.near), r.expected) << r.what;
}

}  // namespace
}  // namespace engine
