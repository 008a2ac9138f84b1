// The show's photo on a 2400 x 1080 screen (a 3600 x 1080 photo of the real
// show stage).
//
// As in play (the headline): a fresh launch's app runner, the dress-up
// scene, the real stage switch drawn frame by frame, then the show's photo
// exactly as the show takes it: the first photo of a launch. Then the share
// tap on the share panel, a second later. Both are the main thread's time.
//
// Warm and naive: the whole takeScreenShot on a show stage switched on
// directly, with a renderer that has drawn the photo before or a fresh one,
// beside the same steps done naively (per-draw scaled renderer, a copied
// read-back, libpng at its defaults, the PNG decoded back, the file written
// on the main thread); the ratio is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ScreenShoot/ScreenshotController.h"
#include "ScreenShoot/SharingController.h"
#include "Scriptes/DicoController.h"
#include "Scriptes/Switchsce.h"
#include "platform/app/app.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"
#include "platform/render/display.h"
#include "platform/services/desktop_device.h"
#include "platform/services/recording_ads.h"
#include "scenes/scenes.h"

namespace {

namespace fs = std::filesystem;

// The dress-up scene with its show stage up, drawn headless.
struct ShowWorld {
    fs::path gallery = fs::temp_directory_path() / "vestalo_photo_bench";
    engine::PrefStore prefs;
    engine::AudioSystem audio{engine::AudioSystem::Backend::silent};
    engine::RecordingAds ads;
    std::unique_ptr<engine::DesktopDevice> device;
    std::unique_ptr<engine::Display> display;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::SdlRenderService> render;
    std::shared_ptr<scenes::SceneContext> context;
    ScreenshotController* shot = nullptr;

    ShowWorld() {
        fs::remove_all(gallery);
        fs::create_directories(gallery);
        world = std::make_unique<engine::World>();
        world->setScreenSize(2400, 1080);
        world->drawEnabled = false;
        engine::DesktopDeviceConfig config;
        config.galleryDir = gallery;
        device = std::make_unique<engine::DesktopDevice>(config);
        display = engine::Display::openHeadless(2400, 1080);
        render = std::make_unique<engine::SdlRenderService>(*world, *display);
        auto& s = world->services();
        s.prefs = &prefs;
        s.audio = &audio;
        s.ads = &ads;
        s.device = device.get();
        s.render = render.get();
        context =
            std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, fs::path{}, GameSettings{});
        world->openScene([this](engine::World& w) { scenes::buildDressUpScene(w, *context); });
        world->frame(1.0 / 60, {});
        if (engine::Node* show = world->find("ShowStage")) show->setActive(true);
        for (int k = 0; k < 30; ++k) world->frame(1.0 / 60, {});
        shot = ScreenshotController::instance.get();
    }
    // A renderer that has drawn nothing yet: the photo is the game's first
    // draw at the photo's pixel scale, so its pictures are made afresh.
    void freshRenderer() {
        render = std::make_unique<engine::SdlRenderService>(*world, *display);
        world->services().render = render.get();
    }
    ~ShowWorld() {
        world.reset();
        render.reset();
        device.reset();  // waits for the pending gallery writes
        fs::remove_all(gallery);
    }
};

ShowWorld& show() {
    static ShowWorld w;
    return w;
}

// A launch as the player has it, up to the show: the app runner headless at
// 2400 x 1080 drawing every frame, the dress-up scene, and the stage switch
// (flash in, the show stage takes the dress-up stage's place, flash out).
struct PlayedShow {
    fs::path dir = fs::temp_directory_path() / "vestalo_photo_bench_play";
    std::unique_ptr<engine::App> app;
    DicoController* show = nullptr;

    PlayedShow() {
        fs::remove_all(dir);
        engine::AppOptions options;
        options.headless = true;
        options.width = 2400;
        options.height = 1080;
        options.sizeGiven = true;
        options.fixedDt = 1.0 / 60;
        options.seed = 5;
        options.seedGiven = true;
        options.dataDir = dir / "data";
        options.galleryDir = dir / "gallery";
        app = std::make_unique<engine::App>(options);
        app->drawFrames = true;
        auto context = std::make_shared<scenes::SceneContext>(
            VESTALO_ASSET_DIR, options.galleryDir / scenes::kAlbum, GameSettings{});
        scenes::registerGameScenes(app->world(), context);
        app->world().loadScene(scenes::kDressUpScene);
        for (int k = 0; k < 30; ++k) app->step();
        Switchsce::instance.call("StartFlash", [](Switchsce& s) { s.StartFlash(); });
        for (int k = 0; k < 120; ++k) app->step();  // 1 s in, 0.5 s out, a little show
        if (engine::Node* stage = app->world().find("ShowStage")) show = stage->get<DicoController>();
    }
    // The photo as the show takes it: the show's interface goes into it.
    bool takePhoto() {
        if (!show || !show->cn) return false;
        if (show->ui) show->ui->renderCamera = show->screnshhotcam;
        show->cn->takeScreenShot();
        return show->cn->photoTexture != nullptr;
    }
    ~PlayedShow() {
        app.reset();
        fs::remove_all(dir);
    }
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The first photo of a launch, as in play.
void BM_PhotoAsInPlay(benchmark::State& state) {
    for (auto _ : state) {
        PlayedShow played;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = played.takePhoto();
        state.SetIterationTime(msSince(start) / 1000);
        if (!ok) return state.SkipWithError("the show took no photo");
    }
}

// The share tap a second after that photo, as in play.
void BM_ShareTapAsInPlay(benchmark::State& state) {
    double sheetFrameMs = 0;
    for (auto _ : state) {
        PlayedShow played;
        if (!played.takePhoto()) return state.SkipWithError("the show took no photo");
        for (int k = 0; k < 60; ++k) played.app->step();
        const auto start = std::chrono::steady_clock::now();
        played.show->cn->ShareImage();
        state.SetIterationTime(msSince(start) / 1000);
        auto* device = dynamic_cast<engine::DesktopDevice*>(&played.app->device());
        if (!device || !device->shareSheetOpen()) return state.SkipWithError("no share sheet opened");
        // The frame that first draws the sheet, for the record (not the tap).
        const auto drawn = std::chrono::steady_clock::now();
        played.app->step();
        sheetFrameMs += msSince(drawn);
    }
    state.counters["sheet_frame_ms"] = sheetFrameMs / static_cast<double>(state.iterations());
}

void BM_TakeScreenShot(benchmark::State& state) {
    ShowWorld& w = show();
    if (!w.shot) {
        state.SkipWithError("no photo controller in the show scene");
        return;
    }
    const bool cold = state.range(0) == 1;
    w.render->naive = false;
    if (!cold) w.shot->takeScreenShot();  // warm the renderer's picture cache
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            w.freshRenderer();
            state.ResumeTiming();
        }
        w.shot->takeScreenShot();
        benchmark::DoNotOptimize(w.shot->photoTexture);
    }
}

// The same steps the plain way, all on the main thread.
void BM_TakeScreenShotNaive(benchmark::State& state) {
    ShowWorld& w = show();
    if (!w.shot) {
        state.SkipWithError("no photo controller in the show scene");
        return;
    }
    ScreenshotController& shot = *w.shot;
    SharingController* sharing = shot.node().get<SharingController>();
    const bool cold = state.range(0) == 1;
    int n = 0;
    w.render->naive = true;
    if (!cold) w.render->renderOnce(*shot.myCamera, shot.captureWidth, shot.captureHeight);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            w.freshRenderer();
            w.render->naive = true;
            state.ResumeTiming();
        }
        if (shot.FlashEffect) shot.FlashEffect->setActive(true);
        shot.node().setActive(true);
        auto target = w.render->renderOnce(*shot.myCamera, shot.captureWidth, shot.captureHeight);
        auto photo = std::make_shared<engine::Image>(shot.captureWidth, shot.captureHeight);
        const auto rgb = target->readRgb(0, 0, shot.captureWidth, shot.captureHeight);
        for (int y = 0; y < photo->height(); ++y)
            for (int x = 0; x < photo->width(); ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * photo->width() + x) * 3;
                photo->setPixel(x, y, {rgb[at], rgb[at + 1], rgb[at + 2], 255});
            }
        const auto png = engine::encodePng(*photo, engine::PngSettings::libpngDefaults());
        auto decoded = std::make_shared<engine::Image>(*engine::decodePng(png));
        engine::Sprite sprite = engine::Sprite::fromImage(decoded, 100);
        shot.node().setActive(false);
        {
            std::ofstream out(w.gallery / ("naive" + std::to_string(n++ % 4) + ".png"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()),
                      static_cast<std::streamsize>(png.size()));
        }
        if (sharing) {
            if (sharing->SharingReference) sharing->SharingReference->sprite = sprite;
            sharing->ActiveSharingPopup(decoded);
        }
        benchmark::DoNotOptimize(decoded);
    }
    w.render->naive = false;
}

// Its two big pieces alone, to see where the time goes.
void BM_PhotoRenderOnly(benchmark::State& state) {
    ShowWorld& w = show();
    if (!w.shot) return state.SkipWithError("no photo controller in the show scene");
    ScreenshotController& shot = *w.shot;
    shot.node().setActive(true);
    w.render->renderOnce(*shot.myCamera, shot.captureWidth, shot.captureHeight);
    shot.node().setActive(false);
    for (auto _ : state) {
        shot.node().setActive(true);
        auto target = w.render->renderOnce(*shot.myCamera, shot.captureWidth, shot.captureHeight);
        shot.node().setActive(false);
        benchmark::DoNotOptimize(target);
    }
}

void BM_PhotoPngOnly(benchmark::State& state) {
    ShowWorld& w = show();
    if (!w.shot || !w.shot->photoTexture) return state.SkipWithError("no photo yet");
    for (auto _ : state) benchmark::DoNotOptimize(engine::encodePng(*w.shot->photoTexture));
}

BENCHMARK(BM_PhotoAsInPlay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_ShareTapAsInPlay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
// Argument 0: a renderer that has drawn the photo before; 1: a fresh one.
BENCHMARK(BM_TakeScreenShot)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->UseRealTime()
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_TakeScreenShotNaive)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->UseRealTime()
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_PhotoRenderOnly)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();
BENCHMARK(BM_PhotoPngOnly)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();

// Keeps each run's mean real time to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
    engine::log::setConsoleLevel(engine::log::Level::warning);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* arg : {"0", "1"}) {
        const std::string tail = std::string("/") + arg + "/iterations:8/real_time";
        const auto fast = reporter.ms.find("BM_TakeScreenShot" + tail);
        const auto naive = reporter.ms.find("BM_TakeScreenShotNaive" + tail);
        if (fast == reporter.ms.end() || naive == reporter.ms.end() || fast->second <= 0) continue;
        std::printf(
            "takeScreenShot 3600x1080 (%s renderer): %.1f ms, naive %.1f ms, naive / ours = "
            "%.2fx\n",
            arg[0] == '0' ? "warm" : "fresh", fast->second, naive->second,
            naive->second / fast->second);
    }
    const auto inPlay = reporter.ms.find("BM_PhotoAsInPlay/iterations:3/manual_time");
    const auto warm = reporter.ms.find("BM_TakeScreenShot/0/iterations:8/real_time");
    if (inPlay != reporter.ms.end() && warm != reporter.ms.end() && warm->second > 0)
        std::printf("photo as in play (first of a launch): %.1f ms; warm: %.1f ms (%.0fx)\n", inPlay->second,
                    warm->second, inPlay->second / warm->second);
    benchmark::Shutdown();
    return 0;
}
