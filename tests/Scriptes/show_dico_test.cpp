// The dance show: its start, the climbing counters and their labels, taps on
// the stage, the torch toggle and blinks, and the photo that ends the show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "../ScreenShoot/fake_render.h"
#include "old Script/Game_level_menu_controller.h"
#include "old Script/PrefKeys.h"
#include "show_stage.h"
#include "platform/testing/harness.h"

namespace {

using engine::Harness;

struct ShowTest : ::testing::Test {
    Harness h;
    vestalo_test::FakeRender render{h.world};
    vestalo_test::ShowStage stage;
    engine::Vec2 stagePoint{700, 400};  // on the stage, away from every widget

    void SetUp() override {
        Game_level_menu_controller::check_pause_is_true = false;
        h.world.services().render = &render;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
    }
    void TearDown() override { Game_level_menu_controller::check_pause_is_true = false; }

    // The stage switch shows the stage; the show starts on the next frame.
    void startShow() {
        stage.show->setActive(true);
        h.frame();
    }
    void tap(engine::Vec2 at) {
        h.tapAt(at.x, at.y);
        h.frame();
    }
    // A tap on the torch button, and the frames until it has acted.
    void tapTorch() {
        tap(stage.torchButtonCentre());
        h.advance(0.1);
    }
    DicoController& dico() { return *stage.dico; }
    const engine::RecordingDevice::Torch& lamp() const { return h.device.torchHandle; }
    engine::Sprite buttonImage() const { return stage.torchButton->image()->sprite; }
    int taps() const { return h.audio.playCount("heart_tap"); }
};

TEST_F(ShowTest, StartReadsOrSetsTheTorchSettingAndTapsFollowIt) {
    // A stored setting and what the start makes of it. i is 1 for on and 2 for off. A missing
    // value counts as on and is written as "yes"; a value other than "yes" counts as off and is
    // left as it is, so "off" gives i 2 and stays "off".
    struct Case {
        const char* name;
        const char* stored;  // null: missing
        int i;
        bool onImage;
        const char* after;
        int blinks;
    };
    const Case cases[] = {
        {"fresh install", nullptr, 1, true, "yes", 1},
        {"yes", "yes", 1, true, "yes", 1},
        {"no", "no", 2, false, "no", 0},
        {"any other value", "off", 2, false, "off", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's own harness, because the setting is read when the show starts and
        // each case needs a fresh start.
        Harness h;
        vestalo_test::FakeRender render(h.world);
        h.world.services().render = &render;
        vestalo_test::ShowStage stage;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
        // Stored before the show is activated, which is when it is read. A null leaves the key
        // missing.
        if (c.stored) h.prefs.setString(PrefKeys::Flashes, c.stored);
        stage.show->setActive(true);
        h.frame();

        EXPECT_EQ(stage.dico->i, c.i);
        EXPECT_EQ(h.prefs.getString(PrefKeys::Flashes), c.after);
        EXPECT_EQ(stage.torchButton->image()->sprite,
                  c.onImage ? stage.flashOnSprite : stage.flashOffSprite);
        // One tap on the stage shows whether the setting really drives the lamp: one switch-on
        // when on, none when off.
        h.tapAt(700, 400);
        h.frame();
        EXPECT_EQ(h.device.torchHandle.ons, c.blinks);
    }
}

TEST_F(ShowTest, StartHidesTheControlsSwitchesToDanceMusicAndDances) {
    startShow();
    EXPECT_FALSE(stage.home->activeSelf());
    EXPECT_FALSE(stage.settings->activeSelf());
    const BgSoundController& music = *stage.photo.music;
    const engine::AudioClip& playing = music.audioSource->clip();
    // The start may choose any of the three clips, so each one is accepted.
    EXPECT_TRUE(playing == music.clip2 || playing == music.clip3 || playing == music.clip4);
    EXPECT_TRUE(music.audioSource->isPlaying());
    EXPECT_TRUE(stage.girl->getBool("dance"));
    EXPECT_NE(stage.bg1->activeSelf(), stage.bg2->activeSelf());
    EXPECT_TRUE(render.calls.empty());  // the photo waits
}

TEST_F(ShowTest, BothBackgroundsComeUp) {
    std::set<bool> firstShown;
    // Fixed seeds make the draws repeatable. The set collects whether bg1 was the one shown, so a
    // size of 2 means both backgrounds came up.
    for (int seed = 1; seed <= 20; ++seed) {
        h.world.random().reseed(seed);
        dico().Choicebg();
        EXPECT_NE(stage.bg1->activeSelf(), stage.bg2->activeSelf());
        firstShown.insert(stage.bg1->activeSelf());
    }
    EXPECT_EQ(firstShown.size(), 2u);
}

// A show stage of its own, its random numbers from `seed` once it is built.
struct SeededShow {
    Harness h;
    vestalo_test::FakeRender render{h.world};
    vestalo_test::ShowStage stage;
    explicit SeededShow(int seed) {
        h.world.services().render = &render;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
        h.world.random().reseed(seed);
    }
};

TEST(ShowPets, TheStoredPetIsShownAndOtherValuesLeaveThePetsAsAuthored) {
    // Covers each valid number from 1 to 6 and the values just outside, 0 and 7, with -1 as a
    // negative one.
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (int p : values) {
        SCOPED_TRACE("petnu " + std::to_string(p));
        Harness h;
        vestalo_test::FakeRender render(h.world);
        h.world.services().render = &render;
        vestalo_test::ShowStage stage;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
        h.prefs.setInt(PrefKeys::Petnu, p);
        stage.show->setActive(true);
        h.frame();
        for (int k = 0; k < 6; ++k) {
            // Pet p is pets[p - 1], so 3 shows index 2 and hides the rest. For 0, 7 and -1 each
            // pet keeps its authored state.
            const bool expected =
                (p >= 1 && p <= 6) ? k == p - 1 : vestalo_test::ShowStage::kAuthoredPets[k];
            EXPECT_EQ(stage.pets[k]->activeSelf(), expected) << "pet " << k + 1;
        }
    }
}

TEST(ShowCounts, StartingCountsAndTheSharedSpeedAreDrawnFromTheirSets) {
    bool differed = false;
    std::set<float> speeds;
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededShow show(seed);
        Harness& h = show.h;
        vestalo_test::ShowStage& stage = show.stage;
        h.world.setTimeScale(0);  // the counters stay where they were drawn
        stage.show->setActive(true);
        h.frame();
        const DicoController& d = *stage.dico;
        auto inRange = [](float v) { return (v >= 10 && v <= 14) || (v >= 20 && v <= 29); };
        EXPECT_TRUE(inRange(d.totalHeart)) << d.totalHeart;
        EXPECT_TRUE(inRange(d.TotalView)) << d.TotalView;
        EXPECT_EQ(d.totalHeart, static_cast<int>(d.totalHeart));
        EXPECT_EQ(d.TotalView, static_cast<int>(d.TotalView));
        // Hearts and views come from the same case.
        EXPECT_EQ(d.totalHeart < 15, d.TotalView < 15);
        EXPECT_EQ(d.millionview, 0.0f);
        EXPECT_EQ(d.incrementspeedheart, d.incrementspeedView);
        EXPECT_EQ(d.incrementspeedheart, d.incrementspeedslidertext);
        speeds.insert(d.incrementspeedheart);
        differed = differed || d.totalHeart != d.TotalView;
    }
    EXPECT_TRUE(differed);  // two separate draws
    EXPECT_EQ(speeds, (std::set<float>{1.0f, 1.5f, 2.0f}));
}

TEST_F(ShowTest, CountersStopAtTheFirstFrameAtOrAboveTheirCaps) {
    startShow();
    DicoController& d = dico();
    // Matches the 100 at which millionview stops, so that the slider's end and the counter's cap
    // meet.
    stage.slider->maxValue = 100;
    // One frame adds 0.5. Hearts go from 119.8 to 120.3, past the cap of 120, and stay there
    // without being trimmed back. Views go from 119.0 to 119.5 and then stop at exactly 120.0.
    // millionview goes from 99.9 to 100.4, past its cap of 100.
    d.totalHeart = 119.8f;
    d.TotalView = 119.0f;
    d.millionview = 99.9f;
    d.incrementspeedheart = d.incrementspeedView = d.incrementspeedslidertext = 30;  // 0.5 a frame
    h.frame();
    EXPECT_NEAR(d.totalHeart, 120.3f, 1e-3);
    EXPECT_NEAR(d.TotalView, 119.5f, 1e-3);
    EXPECT_NEAR(d.millionview, 100.4f, 1e-3);
    // Far more frames than any counter still needs, so a counter that kept climbing would be
    // noticed.
    h.advance(0.5);
    EXPECT_NEAR(d.totalHeart, 120.3f, 1e-3);
    EXPECT_NEAR(d.TotalView, 120.0f, 1e-3);
    EXPECT_NEAR(d.millionview, 100.4f, 1e-3);
    EXPECT_EQ(stage.slider->value(), 100.0f);  // the slider keeps to its range
}

TEST_F(ShowTest, LabelsShowTwoDecimalsAndM) {
    struct Case {
        float value;
        const char* text;
    };
    // The text is rounded, not cut: 12.344 gives 12.34, while 119.999 gives 120.00.
    const Case cases[] = {
        {7.5f, "7.50 M"}, {0, "0.00 M"}, {12.344f, "12.34 M"}, {119.999f, "120.00 M"}};
    startShow();
    DicoController& d = dico();
    // With no speed the counters keep the values set here, and the labels can be compared exactly.
    d.incrementspeedheart = d.incrementspeedView = d.incrementspeedslidertext = 0;
    for (const Case& c : cases) {
        d.totalHeart = d.TotalView = d.millionview = c.value;
        h.frame();
        EXPECT_EQ(stage.labels[0]->text, c.text);
    }
    // Three different values show which field feeds which label.
    d.totalHeart = 1;
    d.TotalView = 2;
    d.millionview = 3;
    h.frame();
    EXPECT_EQ(stage.labels[0]->text, "1.00 M");  // Heart
    EXPECT_EQ(stage.labels[1]->text, "2.00 M");  // View
    EXPECT_EQ(stage.labels[2]->text, "3.00 M");  // slidertext
    EXPECT_EQ(stage.labels[3]->text, "2.00 M");  // newview: the views again
    EXPECT_EQ(stage.slider->value(), 3.0f);
}

TEST_F(ShowTest, EachTapOnTheStageSpeedsUpBurstsHeartsShakesAndFlashes) {
    startShow();
    DicoController& d = dico();
    // The starting speed is drawn at random, so the test compares with it instead of a fixed
    // number.
    const float speed = d.incrementspeedheart;
    for (int k = 0; k < 10; ++k) tap(stagePoint);
    // Each tap adds 0.03 to all three speeds, which makes 0.3 after ten.
    EXPECT_NEAR(d.incrementspeedheart, speed + 0.3f, 1e-4);
    EXPECT_NEAR(d.incrementspeedView, speed + 0.3f, 1e-4);
    EXPECT_NEAR(d.incrementspeedslidertext, speed + 0.3f, 1e-4);
    EXPECT_EQ(taps(), 10);
    EXPECT_EQ(stage.hearts->plays(), 10);
    // The hearts must burst at the tapped point in world space, flattened to z 0.
    engine::Vec3 at = stage.mainCamera->screenToWorldPoint({stagePoint.x, stagePoint.y, 0});
    at.z = 0;
    EXPECT_EQ(stage.hearts->node().worldPosition(), at);
    EXPECT_EQ(stage.shake->startingIntensity, 1.5f);
    EXPECT_EQ(stage.shake->shakeTimerTotal, 0.2f);
    EXPECT_TRUE(stage.flash->activeSelf());
    // The taps come one frame apart, closer together than a blink lasts, and each still switches
    // the lamp on.
    EXPECT_EQ(lamp().ons, 10);
}

TEST_F(ShowTest, TapsOnWidgetsOrWhilePausedDoNothing) {
    struct Case {
        const char* name;
        bool onButton;
        bool paused;
    };
    const Case cases[] = {{"on the torch button", true, false},
                          {"while a popup is open", false, true}};
    startShow();
    DicoController& d = dico();
    const float speed = d.incrementspeedheart;
    // Both cases run on the same show, so the zeros also hold for the two together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game_level_menu_controller::check_pause_is_true = c.paused;
        tap(c.onButton ? stage.torchButtonCentre() : stagePoint);
        EXPECT_EQ(d.incrementspeedheart, speed);
        EXPECT_EQ(taps(), 0);
        EXPECT_EQ(stage.hearts->plays(), 0);
        EXPECT_FALSE(stage.flash->activeSelf());
        EXPECT_EQ(lamp().ons, 0);
        // Still at its starting 0, so no shake was set off.
        EXPECT_EQ(stage.shake->startingIntensity, 0.0f);
    }
}

TEST_F(ShowTest, TheTorchButtonTogglesAndStoresTheSetting) {
    startShow();
    DicoController& d = dico();
    ASSERT_EQ(d.i, 1);
    tapTorch();
    EXPECT_EQ(d.i, 2);
    EXPECT_EQ(h.prefs.getString(PrefKeys::Flashes), "no");
    EXPECT_EQ(buttonImage(), stage.flashOffSprite);
    tap(stagePoint);
    EXPECT_EQ(lamp().ons, 0);  // taps no longer blink

    tapTorch();
    EXPECT_EQ(d.i, 1);
    EXPECT_EQ(h.prefs.getString(PrefKeys::Flashes), "yes");
    EXPECT_EQ(buttonImage(), stage.flashOnSprite);
    EXPECT_EQ(h.audio.playCount("click"), 2);

    d.i = 0;  // an unknown state does nothing
    d.ClickFlash();
    EXPECT_EQ(h.audio.playCount("click"), 2);
    EXPECT_EQ(h.prefs.getString(PrefKeys::Flashes), "yes");
}

TEST_F(ShowTest, TorchBlinksLastInRealTimeAndEachEndsOnItsOwn) {
    startShow();
    h.world.setTimeScale(0);  // an advert does not keep the torch lit
    tap(stagePoint);
    EXPECT_TRUE(lamp().lit);
    h.advance(0.05);
    tap(stagePoint);  // a second blink while the first is on
    h.advance(0.06);  // 0.127 s after the first: it has ended
    // The end of the first blink switches the lamp off although the second is still running. The
    // second still makes its own switch-off later, which brings the count to 2.
    EXPECT_FALSE(lamp().lit);
    EXPECT_EQ(lamp().offs, 1);
    // The end of a blink must not depend on the controller being enabled, or the lamp would stay
    // lit when the photo disables it.
    dico().enabled = false;  // a blink under way still ends
    h.advance(0.1);
    EXPECT_EQ(lamp().ons, 2);
    EXPECT_EQ(lamp().offs, 2);
    EXPECT_FALSE(lamp().lit);
}

TEST(ShowPhoto, FiresEightToFourteenRealSecondsInEvenAtTimeScaleZero) {
    std::set<int> seconds;
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededShow show(seed);
        Harness& h = show.h;
        vestalo_test::FakeRender& render = show.render;
        vestalo_test::ShowStage& stage = show.stage;
        h.world.setTimeScale(0);
        stage.show->setActive(true);
        const double start = h.world.time().realTime;
        h.frame();
        while (render.calls.empty() && h.world.time().realTime - start < 20) h.frame();
        ASSERT_EQ(render.calls.size(), 1u);
        const double waited = h.world.time().realTime - start;
        EXPECT_GE(waited, 8.0 - 1e-6);
        EXPECT_LE(waited, 14.0 + 0.05);
        seconds.insert(static_cast<int>(waited));
        // The photo is of the stage: the show's canvas stays out of it, and the show stops.
        EXPECT_NE(stage.dico->ui->renderCamera, stage.photo.photoCamera);
        EXPECT_EQ(render.calls[0].canvasesOnCamera, 0);
        EXPECT_FALSE(stage.dico->enabled);
        EXPECT_TRUE(stage.photo.panel->activeSelf());
    }
    EXPECT_GT(seconds.size(), 1u);
}

// Over enough seeds the photo's moment takes every whole second from 8 to
// 14 and nothing else: neither end may go missing.
TEST(ShowPhoto, MomentsOverManySeedsAreExactlyTheWholeSecondsEightToFourteen) {
    std::set<int> seconds;
    constexpr double kStep = 0.05;
    for (int seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededShow show(seed);
        show.stage.show->setActive(true);
        const double start = show.h.world.time().realTime;
        while (show.render.calls.empty() && show.h.world.time().realTime - start < 20) show.h.frame(kStep);
        ASSERT_EQ(show.render.calls.size(), 1u);
        const double waited = show.h.world.time().realTime - start;
        const int whole = static_cast<int>(std::floor(waited + 1e-6));
        // Ready and facing: the photo comes within a frame or two of its second.
        EXPECT_LE(waited - whole, 3 * kStep + 1e-6) << waited;
        seconds.insert(whole);
    }
    EXPECT_EQ(seconds, (std::set<int>{8, 9, 10, 11, 12, 13, 14}));
}

// The photo is not of a sliver of her: while the dancer is turned edge-on
// in her twirl it waits, up to half a second, and not at all when its time
// is the fourteenth second.
TEST(ShowPhoto, WaitsWhileTheDancerIsTurnedEdgeOn) {
    // When the photo is taken on this seed, the dancer turned edge-on until
    // `turnedFor` seconds after the time it would be taken at (-1: never
    // turned; 99: the whole time). The test stage has no dance: her width is set here.
    auto photoTime = [](int seed, double turnedFor, double reference) {
        SeededShow show(seed);
        Harness& h = show.h;
        vestalo_test::FakeRender& render = show.render;
        vestalo_test::ShowStage& stage = show.stage;
        stage.show->setActive(true);
        const double start = h.world.time().realTime;
        engine::Node& dancer = stage.girl->node();
        while (render.calls.empty() && h.world.time().realTime - start < 20) {
            const double t = h.world.time().realTime - start;
            const bool turned = turnedFor >= 0 && t >= reference - 0.05 && t < reference + turnedFor;
            dancer.setLocalScale({turned ? 0.2f : -1.0f, 1, 1});  // mirrored is facing, just the other way
            h.frame();
        }
        return render.calls.empty() ? -1.0 : h.world.time().realTime - start;
    };
    struct Case {
        const char* what;
        double turnedFor;
        double later;  // than the photo's time, in seconds
    };
    for (int seed : {1, 2, 3}) {
        const double at = photoTime(seed, -1, 0);
        ASSERT_GT(at, 0);
        const bool last = at >= 14.0 - 1e-6;
        for (const Case& c : {Case{"a quarter second", 0.25, last ? 0 : 0.25}, Case{"the whole time", 99, last ? 0 : 0.5}}) {
            SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ", turned " + c.what);
            EXPECT_NEAR(photoTime(seed, c.turnedFor, at), at + c.later, 0.04);
        }
    }
}

TEST_F(ShowTest, AfterThePhotoCountersFreezeAndTapsDoNothing) {
    startShow();
    // Longer than the longest wait of 14 s, so the photo has been taken by now.
    h.advance(15);
    ASSERT_EQ(render.calls.size(), 1u);
    const DicoController& d = dico();
    // Copied after the photo, as the values at which the counters must stay.
    const float hearts = d.totalHeart, views = d.TotalView, million = d.millionview;
    const int tapsBefore = taps();
    const std::string label = stage.labels[0]->text;
    tap(stagePoint);
    // A second is enough for running counters to move and for their labels to change.
    h.advance(1);
    EXPECT_EQ(d.totalHeart, hearts);
    EXPECT_EQ(d.TotalView, views);
    EXPECT_EQ(d.millionview, million);
    EXPECT_EQ(stage.labels[0]->text, label);
    EXPECT_EQ(taps(), tapsBefore);
    EXPECT_EQ(render.calls.size(), 1u);  // one photo per show
}

}  // namespace
