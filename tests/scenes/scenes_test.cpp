// Every scene builds from the committed art and sounds with its references
// wired, and a whole play-through of the dress-up runs to the collection on
// the manual clock with the autoplay's taps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Scriptes/DicoController.h"
#include "Scriptes/StartUpDressController.h"
#include "old Script/PrefKeys.h"
#include "platform/audio/audio.h"
#include "platform/core/worker_pool.h"
#include "platform/render/display.h"
#include "platform/render/image.h"
#include "platform/render/sprite.h"
#include "platform/testing/harness.h"
#include "scenes/autoplay.h"
#include "scenes/photo_album.h"
#include "scenes/scenes.h"

namespace {

std::shared_ptr<scenes::SceneContext> context() {
    return std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, std::filesystem::path{},
                                                  GameSettings::parse(""));
}

struct SceneCase {
    int index;
    const char* name;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

class SceneContent : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneContent, BuildsWithEveryPictureAndSoundFound) {
    engine::Harness h;
    scenes::registerGameScenes(h.world, context());
    engine::log::LogCapture log;
    h.loadScene(GetParam().index);
    h.frame();
    int sprites = 0, cues = 0;
    h.world.forEachNode([&](engine::Node& node) {
        if (auto* s = node.get<engine::SpriteRenderer>()) {
            EXPECT_TRUE(s->sprite.valid()) << node.name();
            ++sprites;
        }
        if (auto* cue = node.get<engine::AudioCue>()) {
            EXPECT_TRUE(cue->clip().valid()) << node.name();
            ++cues;
        }
    });
    EXPECT_GT(sprites + cues, 0);
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("missing art"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(AllScenes, SceneContent,
                         ::testing::Values(SceneCase{0, "loading"}, SceneCase{1, "dressup"},
                                           SceneCase{2, "menu"}, SceneCase{3, "collection"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DressUpScene, CataloguesAndReferencesAreWired) {
    engine::Harness h;
    scenes::registerGameScenes(h.world, context());
    h.loadScene(scenes::kDressUpScene);
    h.frame();
    StartUpDressController* dress = StartUpDressController::instance.get();
    ASSERT_NE(dress, nullptr);
    EXPECT_TRUE(dress->checkCatalogues());
    EXPECT_GE(dress->DressRightArmtop.size(), 7u);
    EXPECT_GE(dress->DressRighArmLower.size(), 2u);
    EXPECT_EQ(dress->UIbuttons.size(), 6u);
    for (engine::Node* icon : dress->UIbuttons) EXPECT_GE(icon->childCount(), 6u);
    EXPECT_GE(dress->colors.size(), 4u);
    EXPECT_EQ(dress->petsui->childCount(), 6u);
    for (auto* p : {dress->ring1, dress->ring2, dress->Point, dress->RightBubble, dress->LeftBubble,
                    dress->temp, dress->bg1, dress->bg2})
        EXPECT_NE(p, nullptr);
}

TEST(PlayThrough, TheAutoplayReachesTheShowFromTheFirstStep) {
    engine::Harness h(1280, 720);
    scenes::registerGameScenes(h.world, context());
    h.loadScene(scenes::kDressUpScene);
    scenes::Autoplay autoplay(h.world, 7);
    bool showReached = false;
    autoplay.onMoment = [&](const std::string& moment) { showReached |= moment == "show"; };
    for (int frame = 0; frame < 60 * 60 && !showReached; ++frame) {
        engine::Input in = autoplay.nextInput();
        if (in.pointerDown) h.tapAt(in.pointerPosition.x, in.pointerPosition.y);
        h.frame();
    }
    ASSERT_TRUE(showReached);
    h.advance(2.0);
    // The pet picked on the way dances in the show.
    const int pet = h.prefs.getInt(PrefKeys::Petnu);
    if (autoplay.pickedPet()) {
        ASSERT_GE(pet, 1);
        engine::Node* shown = h.world.find("ShowStage/Pets/pet" + std::to_string(pet));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->activeInHierarchy());
    }
    StartUpDressController* dress = StartUpDressController::instance.get();
    ASSERT_NE(dress, nullptr);
    EXPECT_EQ(dress->State, 7);
    EXPECT_FALSE(dress->enabled);
    // Every finished step icon came back from its pulse to the row's size.
    const float rowScale = dress->UIbuttons.front()->parent()->worldScale().x;
    for (engine::Node* icon : dress->UIbuttons) EXPECT_NEAR(icon->worldScale().x, rowScale, 1e-4) << icon->name();
    EXPECT_NEAR(rowScale, 0.85f, 1e-4);
    // The girl stands on the show stage.
    const auto at = h.world.find("Characters")->worldPosition();
    EXPECT_NEAR(at.x, 0.4f, 1e-4);
    EXPECT_NEAR(at.y, -16.05f, 1e-4);
}

// Whatever her tint, the heads the expressions are offered on are hers: a
// stored tint of each name, and fresh random outfits (which may draw the
// fifth, unnamed colour).
struct TintCase {
    const char* name;
    const char* stored;  // nullptr: a random outfit is drawn
    unsigned seed;
};

void PrintTo(const TintCase& c, std::ostream* os) { *os << c.name; }

class OfferedFaces : public ::testing::TestWithParam<TintCase> {};

TEST_P(OfferedFaces, TakeTheGirlsTint) {
    engine::Harness h;
    h.world.random().reseed(GetParam().seed);
    h.prefs.setString(PrefKeys::FirstTime, PrefKeys::No);
    if (GetParam().stored) {
        h.prefs.setString(PrefKeys::Complete, PrefKeys::No);
        h.prefs.setString(PrefKeys::Color, GetParam().stored);
        h.prefs.setString(PrefKeys::Dress, "dress2");
        h.prefs.setString(PrefKeys::Skirt, "skirt2");
        h.prefs.setString(PrefKeys::Hairs, "hair2");
    }
    scenes::registerGameScenes(h.world, context());
    h.loadScene(scenes::kDressUpScene);
    h.frame();
    StartUpDressController* dress = StartUpDressController::instance.get();
    ASSERT_NE(dress, nullptr);
    engine::Node* head = h.world.find("Characters/Body/Head");
    ASSERT_NE(head, nullptr);
    const engine::Color tint = head->get<engine::SpriteRenderer>()->color;
    if (GetParam().stored) {
        EXPECT_NE(tint, engine::Color::white()) << "the stored tint was applied";
    }
    int faces = 0;
    for (const auto* offered : {&dress->UIExpersion, &dress->UIExpersion2}) {
        for (engine::Node* face : *offered) {
            engine::Node* behind = face->find("Behind");
            ASSERT_NE(behind, nullptr) << face->name();
            // The tint's colour (its alpha is the bubble's: soft until the offers listen).
            const engine::Color c = behind->get<engine::SpriteRenderer>()->color;
            EXPECT_EQ((engine::Color{c.r, c.g, c.b, tint.a}), tint) << face->name();
            ++faces;
        }
    }
    EXPECT_EQ(faces, 6);
}

INSTANTIATE_TEST_SUITE_P(EveryTint, OfferedFaces,
                         ::testing::Values(TintCase{"col1", "col1", 1}, TintCase{"col2", "col2", 1},
                                           TintCase{"col3", "col3", 1}, TintCase{"col4", "col4", 1},
                                           TintCase{"random_a", nullptr, 1}, TintCase{"random_b", nullptr, 2},
                                           TintCase{"random_c", nullptr, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A whole play-through drawn headless, from the loading bar to the
// collection (with photos in its album): the pictures kept stay within the
// budget (over it only by what the very frame draws), no texture is evicted
// in the frame that draws it, and the pool of worker threads that made the
// pictures and the album's thumbnails is the one there after the first
// frame: no thread is started or ended on the way.
struct BudgetCase {
    const char* name;
    std::size_t fixedLimit;  // 0: the budget follows what the scene draws
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class PlayThroughBudget : public ::testing::TestWithParam<BudgetCase> {};

// Threads of this process now (Linux); -1 where it cannot be told.
int processThreads() {
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/self/task", ec);
    if (ec) return -1;
    int n = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) ++n;
    return ec ? -1 : n;
}

TEST_P(PlayThroughBudget, FromLaunchToTheCollectionThePicturesStayWithinIt) {
    constexpr int kW = 640, kH = 288;
    const std::filesystem::path album = std::filesystem::temp_directory_path() /
                                        ("vestalo-playthrough-" + std::to_string(::getpid()) + "-" + GetParam().name);
    std::filesystem::remove_all(album);
    std::filesystem::create_directories(album);
    for (const char* name : {"Vestalo1.png", "Vestalo2.png"}) {
        engine::Image photo(240, 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x) photo.setPixel(x, y, {200, 120, 80, 255});
        const auto png = engine::encodePng(photo);
        std::ofstream(album / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    auto played = std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, album, GameSettings::parse(""));
    engine::Harness h(kW, kH);
    auto display = engine::Display::openHeadless(kW, kH);
    ASSERT_TRUE(display);
    engine::SdlRenderService render(h.world, *display);
    h.world.services().render = &render;
    engine::Renderer& renderer = display->renderer();
    renderer.cacheLimitBytes = GetParam().fixedLimit;
    h.world.drawEnabled = true;
    std::size_t overBudget = 0, largestLimit = 0;
    long long frames = 0;
    std::vector<std::thread::id> poolAfterFirstFrame;
    std::uint64_t startedAfterFirstFrame = 0;
    int threadsAfterFirstFrame = -1;
    h.world.addHook(engine::Hook::draw, [&] {
        engine::applyVirtualCameras(h.world);
        if (frames++ % 3 == 0) renderer.drawFrame(h.world, kW, kH);  // every third frame keeps the test short
        renderer.warmStep(4);
        if (frames == 1) {
            poolAfterFirstFrame = engine::WorkerPool::shared().threadIds();
            startedAfterFirstFrame = engine::WorkerPool::threadsStarted();
            threadsAfterFirstFrame = processThreads();
        }
        const auto& stats = renderer.stats();
        // Over the budget only by what this very frame draws.
        if (stats.cachedBytes > renderer.cacheLimit() && stats.cachedBytes > stats.frameBytes) ++overBudget;
        largestLimit = std::max(largestLimit, renderer.cacheLimit());
    });
    scenes::registerGameScenes(h.world, played);
    h.loadScene(scenes::kLoadingScene);
    scenes::Autoplay autoplay(h.world, 5);
    for (int frame = 0; frame < 60 * 120 && !autoplay.finished(); ++frame) {
        engine::Input in = autoplay.nextInput();
        if (in.pointerDown) h.tapAt(in.pointerPosition.x, in.pointerPosition.y);
        h.frame();
    }
    ASSERT_TRUE(autoplay.finished());
    EXPECT_EQ(h.world.sceneIndex(), scenes::kCollectionScene);
    // The collection shows the newest photo, made on the pool.
    played->albumPictures->waitIdle();
    for (int frame = 0; frame < 3; ++frame) h.frame();
    const scenes::PhotoAlbum* shown = nullptr;
    h.world.forEachNode([&](engine::Node& n) {
        if (auto* a = n.get<scenes::PhotoAlbum>()) shown = a;
    });
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->card->picture->sprite.valid());
    const auto& stats = renderer.stats();
    EXPECT_EQ(overBudget, 0u);
    EXPECT_EQ(stats.evictedInUse, 0u);
    EXPECT_GT(stats.cachedEntries, 0u);
    EXPECT_LE(stats.cachedBytes, renderer.cacheLimit());  // the collection fits: nothing over is kept
    if (GetParam().fixedLimit == 0) {
        // What the scenes draw, never the screenfuls of the most a screen may keep.
        EXPECT_LT(largestLimit, engine::Renderer::budgetFor(kW, kH));
    }
    EXPECT_FALSE(poolAfterFirstFrame.empty());
    EXPECT_EQ(engine::WorkerPool::shared().threadIds(), poolAfterFirstFrame);
    EXPECT_EQ(engine::WorkerPool::threadsStarted(), startedAfterFirstFrame);
    // Nor any thread of a module's own (the album's thumbnails use the pool).
    if (threadsAfterFirstFrame >= 0) {
        EXPECT_EQ(processThreads(), threadsAfterFirstFrame);
    }
    h.world.services().render = nullptr;
    std::filesystem::remove_all(album);
}

INSTANTIATE_TEST_SUITE_P(Budgets, PlayThroughBudget,
                         ::testing::Values(BudgetCase{"TightFixed", 6u << 20}, BudgetCase{"WhatTheSceneDraws", 0}),
                         [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

}  // namespace
