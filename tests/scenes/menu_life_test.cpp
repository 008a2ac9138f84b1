// The menu's girl wears the child's last outfit (kept in memory when the
// dress-up's picks are done; after a restart, the one the stored keys
// describe), and she and the rabbit answer a touch in its frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "old Script/PrefKeys.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/testing/harness.h"
#include "Scriptes/StartUpDressController.h"
#include "scenes/autoplay.h"
#include "scenes/characters.h"
#include "scenes/last_outfit.h"
#include "scenes/scenes.h"

namespace {

// A new context for each stage, with no album, so no outfit is carried over unless a test passes
// one in.
std::shared_ptr<scenes::SceneContext> newContext() {
    return std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, std::filesystem::path{},
                                                  GameSettings::parse(""));
}

// A menu that is already running, with the stored keys and the last outfit chosen by the test.
// Both are put in place before the scene loads, since the girl is dressed from them.
struct MenuStage {
    explicit MenuStage(const std::function<void(engine::PrefStore&)>& stored = {},
                       std::optional<scenes::Outfit> lastPlayed = {}) {
        // Consent given, so no popup stands between the finger and the stage.
        h.prefs.setInt(PrefKeys::FirstTermPolicy, 1);
        // An empty std::function tests as false, so a test that stores nothing can leave the
        // argument out.
        if (stored) stored(h.prefs);
        auto context = newContext();
        // The context is filled before the scenes get hold of it; an empty optional means that
        // nothing was played in this launch.
        context->lastPlayedOutfit = std::move(lastPlayed);
        scenes::registerGameScenes(h.world, context);
        h.loadScene(scenes::kMenuScene);
        h.frame();
        // The camera belongs to the loaded scene, so it can be looked up just after the load. It
        // stays null if no main camera exists.
        h.world.forEachNode([&](engine::Node& n) {
            if (auto* c = n.get<engine::Camera>(); c && c->isMain) camera = c;
        });
    }
    // Reads the node's own switch and ignores its ancestors; a path that finds nothing counts as
    // off.
    bool on(const std::string& path) const {
        engine::Node* n = h.world.find(path);
        return n && n->activeSelf();
    }
    // Taps a world point; returns the frame of the tap.
    long long tapWorld(engine::Vec3 at) {
        // The harness takes screen pixels, so the point goes through the main camera first. One
        // frame is then run, and its number can be compared with a sound's.
        const engine::Vec3 s = camera->worldToScreenPoint(at);
        h.tapAt(s.x, s.y);
        h.frame();
        return h.world.time().frameCount;
    }
    // Gives the frame of the first sound played from that node, or -1 if there was none. Later
    // repeats do not show here.
    long long playedIn(const std::string& node) const {
        for (const auto& p : h.audio.plays())
            if (p.node == node) return p.frame;
        return -1;
    }
    // Owns the world that the camera pointer below leads into, so the pointer is good just as long
    // as the stage lives.
    engine::Harness h;
    engine::Camera* camera = nullptr;
};

TEST(MenuLife, TheGirlWearsTheStoredOutfitAndTint) {
    MenuStage s([](engine::PrefStore& p) {
        p.setString(PrefKeys::Dress, "dress4");
        p.setString(PrefKeys::Skirt, "skirt3");
        p.setString(PrefKeys::Hairs, "hair2");
        p.setString(PrefKeys::Color, "col4");
    });
    EXPECT_TRUE(s.on("Characters/Body/dress4"));
    EXPECT_FALSE(s.on("Characters/Body/dress1"));
    EXPECT_TRUE(s.on("Characters/Body/skirt3"));
    EXPECT_FALSE(s.on("Characters/Body/skirt1"));
    EXPECT_TRUE(s.on("Characters/Body/Head/hair2"));
    EXPECT_FALSE(s.on("Characters/Body/Head/hair1"));
    // dress4 brings its sleeves on both arms, upper and lower.
    EXPECT_TRUE(s.on("Characters/Body/ArmRU/sleeve_upper_1"));
    EXPECT_TRUE(s.on("Characters/Body/ArmLU/sleeve_upper_1"));
    EXPECT_TRUE(s.on("Characters/Body/ArmRU/ArmRL/sleeve_lower_0"));
    // The upper sleeve of another dress has to stay off, or two sleeves would be drawn on one arm.
    EXPECT_FALSE(s.on("Characters/Body/ArmRU/sleeve_upper_0"));
    // The stored names count from one and the palette from zero, so "col4" is entry 3.
    const engine::Color tint = scenes::skinPalette()[3];
    const auto* head = s.h.world.find("Characters/Body/Head")->get<engine::SpriteRenderer>();
    EXPECT_FLOAT_EQ(head->color.r, tint.r);
    EXPECT_FLOAT_EQ(head->color.b, tint.b);
}

TEST(MenuLife, NothingStoredOrUnknownNamesKeepTheFirstOutfit) {
    // The dress has a name no node carries, while skirt and hair are not stored at all; both cases
    // have to fall back to the first piece.
    MenuStage s([](engine::PrefStore& p) { p.setString(PrefKeys::Dress, "gown-from-nowhere"); });
    EXPECT_TRUE(s.on("Characters/Body/dress1"));
    EXPECT_TRUE(s.on("Characters/Body/skirt1"));
    EXPECT_TRUE(s.on("Characters/Body/Head/hair1"));
}

TEST(MenuLife, ThisLaunchsLastOutfitComesBeforeTheStoredKeys) {
    // The store and the memory disagree on the dress here, dress2 against dress5, so the result
    // shows which one wins.
    MenuStage s([](engine::PrefStore& p) { p.setString(PrefKeys::Dress, "dress2"); },
                scenes::Outfit{"dress5", "skirt2", "hair3", "acc2", "shoes3", "face2", 2});
    EXPECT_TRUE(s.on("Characters/Body/dress5"));
    EXPECT_FALSE(s.on("Characters/Body/dress2"));
    EXPECT_TRUE(s.on("Characters/Body/ArmRU/ArmRL/sleeve_lower_1"));
    EXPECT_TRUE(s.on("Characters/Body/Head/acc2"));
    EXPECT_TRUE(s.on("Characters/Body/shoes3"));
    EXPECT_FALSE(s.on("Characters/Body/shoes1"));
    EXPECT_TRUE(s.on("Characters/Body/Head/face2"));
    const auto* legs = s.h.world.find("Characters/Body/Legs")->get<engine::SpriteRenderer>();
    // The outfit kept in memory holds its tint as a palette index, so the 2 is used as it stands,
    // without the step down by one that "col4" needs.
    EXPECT_FLOAT_EQ(legs->color.g, scenes::skinPalette()[2].g);
}

TEST(MenuLife, TheGirlIsNeverShownUntinted) {
    // Before the first dress-up nothing names a skin, and a kept outfit may
    // carry no palette tint: either way she wears the first skin colour.
    const std::optional<scenes::Outfit> kept[] = {std::nullopt, scenes::Outfit{"dress3", "", "", "", "", "", -1}};
    for (const auto& outfit : kept) {
        // Each case gets a stage of its own with no stored keys, so the tint can come just from
        // the fallback.
        MenuStage s({}, outfit);
        const auto* legs = s.h.world.find("Characters/Body/Legs")->get<engine::SpriteRenderer>();
        EXPECT_FLOAT_EQ(legs->color.g, scenes::skinPalette()[0].g);
        EXPECT_FLOAT_EQ(legs->color.b, scenes::skinPalette()[0].b);
    }
}

// The seventeen keys the game keeps, and no other.
const std::set<std::string> kStoredKeys{
    PrefKeys::FirstTime, PrefKeys::New,       PrefKeys::Complete, PrefKeys::Dress,      PrefKeys::Skirt,
    PrefKeys::Hairs,     PrefKeys::Color,     PrefKeys::Countop,  PrefKeys::Countch,    PrefKeys::Petnu,
    PrefKeys::Flashes,   PrefKeys::LastImage, PrefKeys::Vibration, PrefKeys::Sound,     PrefKeys::Music,
    PrefKeys::FirstTermPolicy, PrefKeys::CameraSize};

TEST(LastOutfit, APlayThroughKeepsWhatTheGirlWearsInMemoryAndTheMenuShowsItUntilARestart) {
    // This harness lives through the dress-up and the menu that follows, and the context made next
    // to it carries the outfit from one to the other.
    engine::Harness h(1280, 720);
    auto context = newContext();
    scenes::registerGameScenes(h.world, context);
    h.loadScene(scenes::kDressUpScene);
    scenes::Autoplay autoplay(h.world, 3);
    // Stops in the frame where the outfit is first kept, or after 3,600 frames if it never is; the
    // assertion after the loop tells the two apart.
    for (int frame = 0; frame < 60 * 60 && !context->lastPlayedOutfit; ++frame) {
        engine::Input in = autoplay.nextInput();
        if (in.pointerDown) h.tapAt(in.pointerPosition.x, in.pointerPosition.y);
        h.frame();
    }
    ASSERT_TRUE(context->lastPlayedOutfit.has_value());
    StartUpDressController* dress = StartUpDressController::instance.get();
    ASSERT_NE(dress, nullptr);
    EXPECT_EQ(dress->State, 7);
    // A copy, so the comparisons after the next scene load do not depend on what the context holds
    // by then.
    const scenes::Outfit kept = *context->lastPlayedOutfit;
    // Names the first piece of a group that is switched on. With none on it gives an empty string,
    // so an unworn group has to be empty in the kept outfit too.
    const auto worn = [](const StartUpDressController::Nodes& nodes) {
        for (engine::Node* n : nodes)
            if (n->activeSelf()) return n->name();
        return std::string();
    };
    // These comparisons have to come before the menu is loaded, while the dress-up's controller
    // and its nodes are still there.
    EXPECT_EQ(kept.dress, worn(dress->DressTop));
    EXPECT_EQ(kept.skirt, worn(dress->Skirt));
    EXPECT_EQ(kept.hair, worn(dress->Hairs));
    EXPECT_EQ(kept.accessory, worn(dress->Accsories));
    EXPECT_EQ(kept.shoes, worn(dress->Shoes));
    EXPECT_EQ(kept.face, worn(dress->Expersions));
    EXPECT_FALSE(kept.accessory.empty()) << "the six picks include an accessory";
    // A tint of -1 stands for none, so any index from 0 up shows that a skin colour was kept.
    EXPECT_GE(kept.tint, 0);
    // Nothing of it reaches the store: it holds only its own keys.
    for (const auto& [key, value] : h.prefs.entries()) EXPECT_TRUE(kStoredKeys.count(key)) << key;

    // The same launch's menu shows the outfit of the play-through...
    h.loadScene(scenes::kMenuScene);
    h.frame();
    const auto shown = [&](const std::string& path) {
        engine::Node* n = h.world.find(path);
        return n && n->activeSelf();
    };
    // The kept names are also the node names, so they complete the paths; accessories hang on the
    // head, dress and shoes on the body.
    EXPECT_TRUE(shown("Characters/Body/" + kept.dress));
    EXPECT_TRUE(shown("Characters/Body/Head/" + kept.accessory));
    EXPECT_TRUE(shown("Characters/Body/" + kept.shoes));

    // ...and after a restart, the one the stored keys describe.
    MenuStage restarted([&](engine::PrefStore& p) {
        // Just the text values are carried over, which include the outfit's names; the stage
        // stores the consent number itself. No outfit is passed along, so the new menu has nothing
        // but the keys to go by.
        for (const auto& [key, value] : h.prefs.entries())
            if (const auto* text = std::get_if<std::string>(&value)) p.setString(key, *text);
    });
    // The expected dress is read from the store and not from the kept outfit, since the keys alone
    // are what outlives a restart.
    EXPECT_TRUE(restarted.on("Characters/Body/" + h.prefs.getString(PrefKeys::Dress)));
    EXPECT_TRUE(restarted.on("Characters/Body/Head/" + h.prefs.getString(PrefKeys::Hairs)));
}

// The way a child goes within one launch: the six picks, the show, the
// photo, the collection, then Home: the menu's girl wears the outfit the
// play-through finished with, not the one it started with (which is all the
// stored keys hold, so after a restart she wears that one).
TEST(LastOutfit, AfterTheCollectionAndHomeTheMenuGirlWearsTheFinishedOutfit) {
    engine::Harness h(1280, 720);
    auto context = newContext();
    scenes::registerGameScenes(h.world, context);
    h.loadScene(scenes::kDressUpScene);
    scenes::Autoplay autoplay(h.world, 5);
    std::optional<scenes::Outfit> finished;
    auto wornNow = [] {
        StartUpDressController* dress = StartUpDressController::instance.get();
        const auto worn = [](const StartUpDressController::Nodes& nodes) {
            for (engine::Node* n : nodes)
                if (n->activeSelf()) return n->name();
            return std::string();
        };
        return scenes::Outfit{worn(dress->DressTop), worn(dress->Skirt),  worn(dress->Hairs),
                              worn(dress->Accsories), worn(dress->Shoes), worn(dress->Expersions), -1};
    };
    for (int frame = 0; frame < 120 * 60 && h.world.sceneIndex() != scenes::kCollectionScene; ++frame) {
        if (!finished && h.world.sceneIndex() == scenes::kDressUpScene && StartUpDressController::instance.get() &&
            StartUpDressController::instance.get()->State >= 7)
            finished = wornNow();
        engine::Input in = autoplay.nextInput();
        if (in.pointerDown) h.tapAt(in.pointerPosition.x, in.pointerPosition.y);
        h.frame();
    }
    ASSERT_TRUE(finished.has_value()) << "the six picks were made";
    ASSERT_EQ(h.world.sceneIndex(), scenes::kCollectionScene) << "the play-through went on to the collection";
    // A pick never offers what she wears, so the finished dress is not the start one.
    const std::string started = h.prefs.getString(PrefKeys::Dress);
    EXPECT_NE(finished->dress, started);

    h.advance(1.0);
    h.tapWidget("Canvas/Home");
    for (int frame = 0; frame < 120 && h.world.sceneIndex() != scenes::kMenuScene; ++frame) h.frame();
    ASSERT_EQ(h.world.sceneIndex(), scenes::kMenuScene);
    h.frame();
    const auto shown = [&](const std::string& path) {
        engine::Node* n = h.world.find(path);
        return n && n->activeSelf();
    };
    EXPECT_TRUE(shown("Characters/Body/" + finished->dress)) << finished->dress;
    EXPECT_FALSE(shown("Characters/Body/" + started)) << started;
    EXPECT_TRUE(shown("Characters/Body/" + finished->skirt)) << finished->skirt;
    EXPECT_TRUE(shown("Characters/Body/Head/" + finished->hair)) << finished->hair;
    EXPECT_TRUE(shown("Characters/Body/Head/" + finished->accessory)) << finished->accessory;
    EXPECT_TRUE(shown("Characters/Body/" + finished->shoes)) << finished->shoes;
    EXPECT_TRUE(shown("Characters/Body/Head/" + finished->face)) << finished->face;
}

TEST(MenuLife, TheGirlGigglesAndTheRabbitWavesWhenTouched) {
    MenuStage s;
    ASSERT_NE(s.camera, nullptr);
    s.h.advance(0.5);
    const engine::Vec3 girl = s.h.world.find("Characters")->worldPosition();
    // The touch is aimed 1.7 units above the node's position, at the figure itself.
    const long long giggled = s.tapWorld({girl.x, girl.y + 1.7f, 0});
    // Equal frame numbers mean that the sound starts in the very frame of the tap, not later.
    EXPECT_EQ(s.playedIn("Giggle"), giggled);
    // The rabbit must not have answered the girl's touch, and -1 says that its sound was never
    // played.
    EXPECT_EQ(s.playedIn("Hello"), -1);
    const engine::Vec3 rabbit = s.h.world.find("Rabbit/Figure")->worldPosition();
    const long long waved = s.tapWorld({rabbit.x, rabbit.y + 0.7f, 0});
    EXPECT_EQ(s.playedIn("Hello"), waved);
    // The rabbit's arm goes up in the wave.
    s.h.advance(0.15);
    // The arm is read in the middle of the wave, 0.15 seconds in, when it has to be turned past
    // -60 degrees.
    EXPECT_LT(s.h.world.find("Rabbit/Figure/Hop/ArmR")->rotationZ(), -60.0f);
    // A touch on the empty stage answers neither.
    s.h.advance(1.5);
    // The number of sounds is compared because playedIn reports a node's first sound, and both
    // have already sounded; a second giggle would not change its answer.
    const auto before = s.h.audio.plays().size();
    s.tapWorld({girl.x + 5.0f, girl.y + 3.0f, 0});
    EXPECT_EQ(s.h.audio.plays().size(), before);
}

}  // namespace
