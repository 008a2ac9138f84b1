// Frame and photo costs of the draw path, printed side by side with the
// naive path (every sprite scaled and tinted per draw) and libpng's defaults.
//   frame:  2400 x 1080, ~60 sprites, 10 widgets, 2 labels, 2 bursts running
//   photo:  render 3600 x 1080, read it, PNG encode + decode + make the sprite
// The window runs happen only when a display is there.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/anim/anim.h"
#include "platform/core/world.h"
#include "platform/render/display.h"
#include "platform/render/svg_cull.h"
#include "platform/render/svg_region.h"
#include "platform/ui/ui.h"

namespace {

using namespace engine;
const std::filesystem::path kArt = std::filesystem::path(VESTALO_ASSET_DIR) / "art";

// A stage like the dress-up scene.
void buildStage(World& world) {
    Node& cam = world.createNode("Main Camera");
    cam.add<Camera>().orthographicSize = 5;
    // The helper for still pictures at a fixed place; units falls back to 200 and only the first
    // background passes its own, 90. The figure's parts don't use it, because their place is
    // worked out from the sprite itself.
    auto add = [&](const std::string& file, Vec3 at, const char* layer, Color tint = Color::white(), float units = 200) {
        Node& n = world.createNode(file);
        n.setLocalPosition(at);
        auto& r = n.add<SpriteRenderer>(Sprite::fromFile(kArt / file, units));
        r.sortingLayer = layer;
        r.color = tint;
    };
    add("stage/dressup_bg1.svg", {0, 0, 0}, "Background", Color::white(), 90);
    const char* girl[] = {"hair1_back", "shadow", "body_legs", "shoes1", "body_arm_right_upper",
                          "body_arm_right_lower", "body_arm_left_upper", "body_arm_left_lower", "body_torso",
                          "skirt1", "dress3", "sleeve_right_upper_0", "sleeve_left_upper_0", "body_head",
                          "face1", "hair1", "acc1"};
    const Color skin = Color::hex(0xf3c9a8);
    // Two whole figures of 17 parts each, at x -1.5 and 3, give 34 of the stage's 57 sprites; the
    // rest are one background, 6 pets, 12 hearts and 4 stage pieces.
    for (int copy = 0; copy < 2; ++copy)
        for (const char* part : girl) {
            const std::string name = part;
            const Sprite s = Sprite::fromFile(kArt / "girl" / (name + ".svg"));
            Node& n = world.createNode(name);
            // Each part is placed by the same frame point (350, 790) and then moved by the same
            // offset per figure. Changing either for one part alone would shift it against the
            // rest of the figure.
            n.setLocalPosition(s.framePlacement({350, 790}) + Vec3{copy ? 3.0f : -1.5f, -4.3f, 0});
            auto& r = n.add<SpriteRenderer>(s);
            r.sortingLayer = "Character";
            // With a start position of 0, rfind can only match at the front, so this is a prefix
            // test: body_legs takes the skin tint, while shoes1 and shadow keep their own colours.
            if (name.rfind("body_", 0) == 0) r.color = skin;
        }
    for (int i = 0; i < 6; ++i)
        add("pets/pet" + std::to_string(i + 1) + ".svg", {-7.5f + i * 3.0f, 3.6f, 0}, "Front");
    // The hearts run from x -9 to 8.6 in steps of 1.6. Odd ones are pink and even ones white, so
    // one file is drawn in two tints.
    for (int i = 0; i < 12; ++i)
        add("fx/heart.svg", {-9 + i * 1.6f, -4.4f, 0}, "Front", Color::hex(i % 2 ? 0xff88aa : 0xffffff));
    add("stage/bubble_left.svg", {-5, 1, 0}, "Bubbles");
    add("stage/bubble_right.svg", {5, 1, 0}, "Bubbles");
    add("stage/floor_spot.svg", {0, -3.5f, 0}, "Default");
    add("stage/ring.svg", {0, -3.2f, 0}, "Default");
    for (int i = 0; i < 2; ++i) {
        Node& b = world.createNode("Burst");
        b.setLocalPosition({i ? 4.0f : -4.0f, 0, 0});
        auto& p = b.add<Particles>();
        p.sprite = Sprite::fromFile(kArt / "fx" / (i ? "confetti.svg" : "sparkle.svg"));
        // Minimum and maximum are set equal here and for the speed below, so no particle's
        // lifetime or speed differs from another's. A short lifetime would let the bursts die out
        // and the later frames would have less to draw.
        p.settings.lifetimeMin = p.settings.lifetimeMax = 1000;  // keep them flying
        p.settings.gravity = 0;
        p.settings.speedMin = p.settings.speedMax = 0.5f;
        p.play();
    }
    Node& canvas = world.createNode("Canvas");
    canvas.add<ui::Canvas>();
    const char* buttons[] = {"btn_home", "btn_settings", "btn_reshuffle", "btn_share", "btn_back",
                             "icon_dress", "icon_face", "icon_acc"};
    // Eight buttons, at x -1000 to 960, and the two panels below make up the ten widgets.
    for (int i = 0; i < 8; ++i) {
        Node& n = canvas.createChild(buttons[i]);
        n.setLocalPosition({-1000 + i * 280.0f, -80, 0});
        auto& img = n.add<ui::Image>(Sprite::fromFile(kArt / "ui" / (std::string(buttons[i]) + ".svg")));
        img.anchor = {0.5f, 1};
        img.size = {180, 180};
    }
    for (int i = 0; i < 2; ++i) {
        Node& panel = canvas.createChild("Panel");
        panel.setLocalPosition({i ? 700.0f : -700.0f, 120, 0});
        auto& img = panel.add<ui::Image>(Sprite::fromFile(kArt / "ui" / "hint_card.svg"));
        img.anchor = {0.5f, 0};
        img.size = {500, 200};
        // The label is a child of its panel, so it moves along with it and needs no position of
        // its own.
        auto& t = panel.createChild("Label").add<ui::Text>(i ? "12 345" : "Pick one!");
        t.size = {500, 120};
        t.fontSize = 72;
    }
    // This is the only step the world takes: the timed loops draw it again and again without
    // calling frame, so they measure drawing and not the core loop.
    world.frame(0.016, {});  // the bursts take their first step
}

// Both values are in milliseconds.
struct Figures {
    double median = 0, p99 = 0;
};

// Times each call on its own, so that single slow frames show, which a mean would hide. Pass at
// least 1 for frames, since both results are read out of the sorted list.
Figures measure(const std::function<void()>& frame, int frames) {
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) frame();  // warm the caches
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    // For 200 frames the median is entry 100 and p99 is entry 198, so only the very slowest frame
    // lies above it.
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// Shared body of the four frame benchmarks. One run draws the same stage through the benchmark
// loop first and then through measure, which supplies the printed median and p99.
void frameFigures(benchmark::State& state, bool window, bool naive) {
    World world;
    world.setScreenSize(2400, 1080);
    buildStage(world);
    std::unique_ptr<Display> display =
        window ? Display::openWindow(2400, 1080, "bench") : Display::openHeadless(2400, 1080);
    // A display that can't be opened skips the run with a message. The return has to come before
    // the benchmark loop is entered.
    if (!display) {
        state.SkipWithError("no display");
        return;
    }
    // Set before the first draw, so the warm-up and the measured frames all take the same path.
    display->renderer().naive = naive;
    // The size is asked of the display, because a window may not come out as large as requested.
    const int w = display->width(), h = display->height();
    auto one = [&] {
        display->renderer().drawFrame(world, w, h);
        if (window) {
            // SDL may batch its draw commands; the flush makes it carry them out before the
            // present. Window figures include both calls and headless ones neither.
            SDL_RenderFlush(display->sdl());
            display->present();
        }
    };
    // The benchmark's own time column comes from this loop alone. With 20 iterations, a run draws
    // 20 + 5 + 200 = 225 frames.
    for (auto _ : state) one();
    const Figures f = measure(one, 200);
    state.counters["median_ms"] = f.median;
    state.counters["p99_ms"] = f.p99;
    state.counters["draws"] = display->renderer().stats().draws;
    std::printf("frame %-8s %-6s %4dx%-4d median %6.2f ms  p99 %6.2f ms  (%d draws)\n",
                window ? "window" : "headless", naive ? "naive" : "cached", w, h, f.median, f.p99,
                display->renderer().stats().draws);
}

void BM_FrameHeadless(benchmark::State& s) { frameFigures(s, false, false); }
void BM_FrameHeadlessNaive(benchmark::State& s) { frameFigures(s, false, true); }
void BM_FrameWindow(benchmark::State& s) { frameFigures(s, true, false); }
void BM_FrameWindowNaive(benchmark::State& s) { frameFigures(s, true, true); }

void photoFigures(benchmark::State& state, PngSettings settings, const char* name) {
    World world;
    world.setScreenSize(2400, 1080);
    buildStage(world);
    auto display = Display::openHeadless(2400, 1080);
    SdlRenderService service(world, *display);
    // The camera is the one buildStage put into the world, so the stage must be built before this.
    Camera* camera = findMainCamera(world);
    // Without this untimed render, the first run would also pay for making the pictures and raise
    // the render average.
    service.renderOnce(*camera, 3600, 1080);  // the pictures the photo needs, once
    double renderMs = 0, encodeMs = 0, decodeMs = 0, spriteMs = 0;
    std::size_t bytes = 0;
    int runs = 0;
    for (auto _ : state) {
        using C = std::chrono::steady_clock;
        // Neighbouring laps share a time stamp: t1 ends the render and starts the encode. The four
        // laps therefore leave no gap and add up to t4 - t0.
        const auto t0 = C::now();
        auto photo = service.renderOnce(*camera, 3600, 1080);  // render + read
        const auto t1 = C::now();
        const auto png = encodePng(*photo, settings);
        const auto t2 = C::now();
        auto back = decodePng(png);
        const auto t3 = C::now();
        // The decoded image is moved from, so back must not be read after this. The sprite is
        // destroyed at the end of the iteration, after t4, so that cost is in no lap.
        const Sprite sprite = Sprite::fromImage(std::make_shared<const Image>(std::move(*back)), 100);
        const auto t4 = C::now();
        benchmark::DoNotOptimize(sprite);
        auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        renderMs += ms(t0, t1);
        encodeMs += ms(t1, t2);
        decodeMs += ms(t2, t3);
        spriteMs += ms(t3, t4);
        // Kept from the last run and not summed, as each run encodes the same scene.
        bytes = png.size();
        ++runs;
    }
    // At least 1, so that no division by zero happens if the loop never ran.
    const double n = std::max(1, runs);
    state.counters["render_read_ms"] = renderMs / n;
    state.counters["encode_ms"] = encodeMs / n;
    state.counters["decode_ms"] = decodeMs / n;
    state.counters["png_kB"] = static_cast<double>(bytes) / 1024;
    // Encode and decode count only towards the whole. With laps of 20, 60, 15 and 1 ms, the main
    // thread figure is 21 ms and the whole 96 ms.
    std::printf("photo %-16s render+read %6.1f ms  encode %6.1f ms  decode %5.1f ms  sprite %4.2f ms  png %7.0f kB"
                "  main thread (render+read+sprite) %6.1f ms  whole %6.1f ms\n",
                name, renderMs / n, encodeMs / n, decodeMs / n, spriteMs / n, static_cast<double>(bytes) / 1024,
                (renderMs + spriteMs) / n, (renderMs + encodeMs + decodeMs + spriteMs) / n);
}

void BM_PhotoFast(benchmark::State& s) { photoFigures(s, PngSettings{}, "fast (1, up)"); }
void BM_PhotoLibpngDefaults(benchmark::State& s) { photoFigures(s, PngSettings::libpngDefaults(), "libpng defaults"); }

// The culling's gain: a part of a background drawn at 3200 x 1440 (/x/0: a
// band of 64 rows from its middle; /x/1: a 400 x 400 tile at its top left)
// made with the shapes outside the part taken out first, and made from the
// whole document; and the scan alone.
struct Background {
    std::vector<std::uint8_t> bytes;
    Sprite::Box box;
};

// Both files are read once, on the first call, and kept until the program ends, so the returned
// reference stays valid. Callers fetch it before their loop, which keeps the reading out of the
// timing; which must be 0 or 1.
const Background& background(int which) {
    static const std::array<Background, 2> backgrounds = [] {
        std::array<Background, 2> out;
        const char* files[2] = {"stage/dressup_bg1.svg", "stage/show_bg1.svg"};
        for (int k = 0; k < 2; ++k) {
            std::ifstream in(kArt / files[k], std::ios::binary);
            out[k].bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            out[k].box = Sprite::fromFile(kArt / files[k]).viewBox();
        }
        return out;
    }();
    return backgrounds[static_cast<std::size_t>(which)];
}

void bandFigures(benchmark::State& state, bool cull) {
    const Background& bg = background(static_cast<int>(state.range(0)));
    constexpr int kW = 3200, kH = 1440;
    // In pixels of the full 3200 x 1440 picture: the band covers rows 720 to 783 over the whole
    // width.
    const PixelRect band = state.range(1) == 0 ? PixelRect{0, kH / 2, kW, 64} : PixelRect{0, 0, 400, 400};
    for (auto _ : state) {
        SDL_Surface* made = rasteriseSvgRegion(bg.bytes, bg.box, kW, kH, band, cull);
        benchmark::DoNotOptimize(made);
        // Freed within the iteration, so surfaces don't pile up; the culled and the whole run both
        // carry this cost.
        SDL_FreeSurface(made);
    }
    state.SetLabel(std::string(state.range(0) == 0 ? "dress-up background" : "show background") +
                   (state.range(1) == 0 ? ", band" : ", tile"));
}

void BM_BandCulled(benchmark::State& s) { bandFigures(s, true); }
void BM_BandWhole(benchmark::State& s) { bandFigures(s, false); }

void BM_CullScan(benchmark::State& state) {
    const Background& bg = background(static_cast<int>(state.range(0)));
    const std::string doc(bg.bytes.begin(), bg.bytes.end());
    // The same band as above, but in the document's own units: for a view box 720 high it starts
    // 360 below the top and is 720 * 64 / 1440 = 32 high.
    const UnitRect seen{bg.box.x, bg.box.y + bg.box.height / 2, bg.box.width, bg.box.height * 64 / 1440};
    for (auto _ : state) benchmark::DoNotOptimize(withoutShapesOutside(doc, seen, 1, 1));
}

}  // namespace

// Four runs, /0/0 to /1/1: the first number picks the background, the second the band or the tile.
BENCHMARK(BM_BandCulled)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandWhole)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullScan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// A fixed count keeps the library from calling the function repeatedly to find one, which would
// rebuild the stage and print another line each time.
BENCHMARK(BM_FrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FrameHeadlessNaive)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PhotoFast)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhotoLibpngDefaults)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    // SDL is started last, and only if DISPLAY is set and not empty and no SDL_VIDEODRIVER names
    // another driver. If any test fails, the window benchmarks are simply not listed.
    if (display && *display && std::getenv("SDL_VIDEODRIVER") == nullptr && SDL_Init(SDL_INIT_VIDEO) == 0) {
        // Registered at run time because the choice depends on the test above; it has to happen
        // before the benchmarks are run.
        benchmark::RegisterBenchmark("BM_FrameWindow", BM_FrameWindow)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark("BM_FrameWindowNaive", BM_FrameWindowNaive)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the runs, when each Display, a local of its benchmark, is already gone.
    SDL_Quit();
    return 0;
}
