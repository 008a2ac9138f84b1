// The one background-music player: it survives scene loads, a later copy
// removes itself, and both switches restart their clip from the beginning.
#include <gtest/gtest.h>

#include <map>

#include "old Script/BgSoundController.h"
#include "platform/core/log.h"
#include "shell_stage.h"

namespace {

// Checks that one music player lives on across scene loads and that switching clips restarts
// playback. SetUp loads scene 5, which contains a player, and runs a frame so that
// BgSoundController::instance is set; scene 6 has none. Loading scene 5 again brings in a second
// player that must remove itself. Play counts per clip show whether music was started again.
struct Music : ::testing::Test {
    engine::Harness h;
    int builds = 0;
    void SetUp() override {
        // Scene 5 holds a player, as the menu does; loading it again brings a copy.
        h.world.registerScene(5, [this](engine::World& w) {
            ++builds;
            shelltest::musicPlayer(w);
            w.createNode("Menu");
        });
        h.world.registerScene(6, [](engine::World& w) { w.createNode("Stage"); });
        h.loadScene(5);
        h.frame();
    }
    int playersInWorld() const {
        int n = 0;
        h.world.forEachNode([&](engine::Node& node) {
            // A node already marked as destroyed may still be visited, so it is left out of the
            // count.
            if (node.get<BgSoundController>() && !node.destroyed()) ++n;
        });
        return n;
    }
};

TEST_F(Music, TheFirstPlayerSurvivesAndALaterCopyRemovesItself) {
    BgSoundController* first = BgSoundController::instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->audioSource->isPlaying());
    EXPECT_EQ(h.audio.playCount("gameplay"), 1);

    // Scene 6 shows that the player outlives its own scene, and the two loads of scene 5 each add
    // a copy that has to go.
    for (int scene : {6, 5, 5}) {
        SCOPED_TRACE(scene);
        h.loadScene(scene);
        h.advance(0.5);
        EXPECT_EQ(BgSoundController::instance.get(), first);
        EXPECT_EQ(playersInWorld(), 1);
        EXPECT_TRUE(first->audioSource->isPlaying());
    }
    // One build from SetUp and two from the loop, which proves that the copies really were
    // created.
    EXPECT_EQ(builds, 3);
    // The copies never started their own music.
    EXPECT_EQ(h.audio.playCount("gameplay"), 1);
}

TEST_F(Music, GameplaySwitchRestartsTheClipEvenWhenItIsPlaying) {
    BgSoundController& player = *BgSoundController::instance.get();
    // Moves playback away from the beginning, so that a position under 0.1 afterwards means a
    // restart.
    h.advance(2.0);
    player.ChangeClipgameplay();
    h.frame();
    EXPECT_EQ(h.audio.playCount("gameplay"), 2);
    EXPECT_TRUE(player.audioSource->clip() == player.clip1);
    EXPECT_LT(h.audio.cuePosition(*player.audioSource), 0.1);
}

TEST_F(Music, DanceSwitchSpreadsOverTheThreeDanceClips) {
    BgSoundController& player = *BgSoundController::instance.get();
    // A fixed seed makes the draws repeatable. An even spread gives 1000 per clip, and the bounds
    // of 750 and 1250 leave wide room around that.
    h.world.random().reseed(20240611);
    std::map<std::string, int> drawn;
    constexpr int kShows = 3000;
    for (int show = 0; show < kShows; ++show) {
        player.ChangeClipdanec();
        drawn[player.audioSource->clip().name()]++;
    }
    // This has to come before the loop, because drawn[clip] would insert a missing name with a
    // count of zero.
    ASSERT_EQ(drawn.size(), 3u);
    for (const char* clip : {"dance1", "dance2", "dance3"}) {
        SCOPED_TRACE(clip);
        EXPECT_GT(drawn[clip], kShows / 4);
        EXPECT_LT(drawn[clip], kShows * 5 / 12);
    }
    // Each switch started its clip again from the beginning.
    h.frame();
    // The sum reaches 3000 only if drawing the same clip twice in a row also restarts it.
    EXPECT_EQ(
        h.audio.playCount("dance1") + h.audio.playCount("dance2") + h.audio.playCount("dance3"),
        kShows);
}

TEST(MusicRegistry, SwitchingWithoutAPlayerIsSkippedAndLogged) {
    engine::Harness h;
    h.open([](engine::World& w) { w.createNode("Empty"); });
    h.frame();
    // The instance is shared by all tests in the program, so the empty state is confirmed before
    // the skipped call is tried.
    ASSERT_FALSE(BgSoundController::instance);
    engine::log::LogCapture log;
    BgSoundController::instance.call("ChangeClipdanec",
                                     [](BgSoundController& m) { m.ChangeClipdanec(); });
    EXPECT_TRUE(log.contains("skipped ChangeClipdanec: nothing registered"));
}

}  // namespace
