// The step sequencer: side taps and the divider, ignored taps, the
// reshuffle and its counter, the praise comments.
#include <functional>

#include "dressup_fixture.h"

namespace dressup_test {
namespace {

// Drives the dress-up step sequencer with screen taps and direct calls, then reads its flags, log,
// prefs, sounds and ad calls. A test normally opens a stage and waits until a choice is open
// (ClickAbles) before it acts, because taps and reshuffles before that are dropped. An accepted
// side tap closes the choice and starts the pick; a reshuffle closes it until a new pair is shown
// and counts in countop. The praise tests repeat ChoiceComment, as its outcome is random. The
// helper here counts exact matches of one ad call.
int interstitials(const DressStage& s) {
    int n = 0;
    for (const auto& call : s.h.ads.calls)
        if (call == "show:Interstitial_Android") ++n;
    return n;
}

// A tap given as a world x, with the divider at 0, and the side it should choose.
struct TapCase {
    const char* name;
    float worldX;
    bool right;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class SideTaps : public DressUpTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(SideTaps, ATapRightOfTheDividerIsRightAndOnItOrLeftOfItIsLeft) {
    DressStage s;
    s.open();
    ASSERT_TRUE(s.waitForChoice());
    engine::log::LogCapture log;
    // The tap's height is the same in all cases, so only x can decide the side.
    s.h.tapAt(screenX(GetParam().worldX), 540);
    s.h.frame();
    const bool right = GetParam().right;
    EXPECT_FALSE(s.dress->ClickAbles);
    EXPECT_EQ(s.dress->rightclick, right);
    EXPECT_EQ(s.dress->leftclick, !right);
    EXPECT_TRUE(log.contains(right ? "Right Click" : "Left Click"));
    EXPECT_FALSE(log.contains(right ? "Left Click" : "Right Click"));
    // The flags change on the tap's own frame; the girl's clip is checked one frame later.
    s.h.frame();
    EXPECT_EQ(s.girlAnim->currentClip(), right ? "pickRight" : "pickLeft");
}

// The values 0, 0.01 and -0.01 pin the comparison as strictly greater: a tap exactly on the
// divider is a left one.
INSTANTIATE_TEST_SUITE_P(Dressup, SideTaps,
                         ::testing::Values(TapCase{"OnTheDivider", 0.0f, false},
                                           TapCase{"JustRight", 0.01f, true},
                                           TapCase{"JustLeft", -0.01f, false},
                                           TapCase{"FarRight", 9.0f, true},
                                           TapCase{"FarLeft", -9.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DressUpTest, TheDividerIsComparedInWorldSpaceThroughTheCamera) {
    DressStage s;
    s.open();
    ASSERT_TRUE(s.waitForChoice());
    // Move the divider and the camera: a tap at the screen centre is now
    // right of a divider at world x -1.
    s.dress->Point->setWorldPosition({-1, 0, 0});
    // The screen centre now maps to world x 0.5, which is greater than -1.
    s.camera->node().setWorldPosition({0.5f, 0, 0});
    s.h.tapAt(1200, 540);
    s.h.frame();
    EXPECT_TRUE(s.dress->rightclick);
}

// The tap function gets a stage that is open but not yet waiting for a choice, so each case picks
// its own moment. The flag tells whether the choice should still be open afterwards.
struct IgnoredCase {
    const char* name;
    std::function<void(DressStage&)> tap;  // makes the tap (and anything around it)
    bool clickAblesAfter;
};
void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class IgnoredTaps : public DressUpTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredTaps, ATapThatIsNoSideChoiceChangesNothing) {
    DressStage s;
    s.open();
    engine::log::LogCapture log;
    GetParam().tap(s);
    s.h.frame();
    EXPECT_FALSE(log.contains("Right Click"));
    EXPECT_FALSE(log.contains("Left Click"));
    EXPECT_FALSE(s.dress->rightclick);
    EXPECT_FALSE(s.dress->leftclick);
    EXPECT_EQ(s.dress->ClickAbles, GetParam().clickAblesAfter);
    s.h.advance(1.0);
    EXPECT_EQ(s.dress->State, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Dressup, IgnoredTaps,
    ::testing::Values(
        IgnoredCase{"BeforeTheBubblesArePresented",
                    [](DressStage& s) {
                        // The choice has not opened yet, so ClickAbles is expected to be false
                        // here, unlike in the other cases.
                        s.h.advance(1.2);  // the step began, the bubbles are still growing
                        s.tapRight();
                    },
                    false},
        IgnoredCase{"WhilePaused",
                    [](DressStage& s) {
                        ASSERT_TRUE(s.waitForChoice());
                        // A static flag, shared by all stages in the process. Pausing drops the
                        // tap but leaves the choice open.
                        Game_level_menu_controller::check_pause_is_true = true;
                        s.tapRight();
                    },
                    true},
        IgnoredCase{"OnTheMenuButton",
                    [](DressStage& s) {
                        ASSERT_TRUE(s.waitForChoice());
                        s.tapWidget(s.menuButton);
                        s.h.frame();
                        // Proves that the button took the press, so the missing side choice is not
                        // just a tap that hit nothing.
                        EXPECT_EQ(s.menuPresses, 1);
                    },
                    true},
        IgnoredCase{"OnAnOfferedPetButton",
                    [](DressStage& s) {
                        ASSERT_TRUE(s.waitForChoice());
                        // Shown by hand, which saves the walk to the skirt step. Button index 2
                        // stands for pet number 3.
                        s.petButtons[2]->setActive(true);
                        s.tapWidget(s.petButtons[2]);
                        s.h.frame();
                        EXPECT_EQ(s.h.prefs.getInt("petnu"), 3);
                    },
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DressUpTest, ASecondTapDuringThePickIsIgnored) {
    DressStage s;
    s.open();
    ASSERT_TRUE(s.waitForChoice());
    engine::log::LogCapture log;
    s.tapRight();
    s.h.frame();
    // The left taps come one frame and about half a second after the accepted tap, both before the
    // next choice opens.
    s.tapLeft();
    s.h.frame();
    s.h.advance(0.5);
    s.tapLeft();
    s.h.frame();
    EXPECT_EQ(log.count("Right Click"), 1);
    EXPECT_FALSE(log.contains("Left Click"));
    EXPECT_TRUE(s.dress->rightclick);
    ASSERT_TRUE(s.runUntil([&] { return s.dress->State == 2; }, 3));
}

TEST_F(DressUpTest, AReshuffleBeforeTheBubblesArePresentedDoesNothing) {
    DressStage s;
    s.open();
    s.h.advance(1.2);
    const Names right = DressStage::shown(s.dress->UIHair);
    // The call must return before it counts, plays its sound or hides anything, as the three
    // checks below show.
    s.dress->ReShafulStateChange();
    s.h.advance(0.5);
    EXPECT_EQ(s.h.prefs.getInt("countop"), 0);
    EXPECT_EQ(s.plays("uinormalsound"), 0);
    EXPECT_EQ(DressStage::shown(s.dress->UIHair), right);
}

TEST_F(DressUpTest, AReshuffleHidesThePairAndDrawsAnotherAfterItsPause) {
    DressStage s;
    s.open();
    ASSERT_TRUE(s.waitForChoice());
    std::string last;
    int present2 = 0, present = 0;
    // The step itself opened with "action2".
    s.tapWidget(s.reshuffle);
    // One frame is enough for the tap to close the choice, hide the pair and its ring and raise
    // the counter. The new pair follows only after a pause, so the list is still empty 0.2 s
    // later.
    s.h.frame();
    EXPECT_FALSE(s.dress->ClickAbles);
    EXPECT_TRUE(DressStage::shown(s.dress->UIHair).empty());
    EXPECT_FALSE(s.dress->ring1->activeSelf());
    EXPECT_EQ(s.h.prefs.getInt("countop"), 1);
    s.h.advance(0.2);
    EXPECT_TRUE(DressStage::shown(s.dress->UIHair).empty());
    // Counts changes into a clip over 150 frames, not the frames that show it: a clip that plays
    // for 40 frames adds one. Because last starts empty, a clip already playing on the first frame
    // counts as well.
    for (int i = 0; i < 150; ++i) {
        s.h.frame();
        const std::string now = s.rabbit->currentClip();
        if (now != last && now == "present") ++present;
        if (now != last && now == "present2") ++present2;
        last = now;
    }
    EXPECT_EQ(present, 1);  // a reshuffle in step 1 triggers "action"
    EXPECT_EQ(present2, 0);
    EXPECT_EQ(s.plays("uinormalsound"), 1);
    EXPECT_EQ(DressStage::shown(s.dress->UIHair).size(), 1u);
    EXPECT_EQ(DressStage::shown(s.dress->UIHair2).size(), 1u);
    EXPECT_TRUE(s.dress->ClickAbles);
}

TEST_F(DressUpTest, EveryThirdReshuffleAsksForAnInterstitialCountingAcrossLaunches) {
    engine::PrefStore store;
    {
        DressStage s;
        s.open();
        for (int i = 0; i < 2; ++i) {
            // A reshuffle is ignored while no choice is open, so without this wait the second call
            // would not be counted.
            ASSERT_TRUE(s.waitForChoice());
            s.dress->ReShafulStateChange();
        }
        EXPECT_EQ(s.h.prefs.getInt("countop"), 2);
        EXPECT_EQ(interstitials(s), 0);
        copyPrefs(s.h.prefs, store);
    }
    DressStage s;
    copyPrefs(store, s.h.prefs);
    s.open(7);
    EXPECT_EQ(s.h.prefs.getInt("countop"), 2);  // kept, not reset by the start
    ASSERT_TRUE(s.waitForChoice());
    // The third call takes the stored 2 to the limit, so it asks for the advert and starts again
    // from 0. The fourth call then gives 1 with no new advert.
    s.dress->ReShafulStateChange();
    EXPECT_EQ(s.h.prefs.getInt("countop"), 0);
    EXPECT_EQ(interstitials(s), 1);
    ASSERT_TRUE(s.waitForChoice());
    s.dress->ReShafulStateChange();
    EXPECT_EQ(s.h.prefs.getInt("countop"), 1);
    EXPECT_EQ(interstitials(s), 1);
}

TEST_F(DressUpTest, WithNoAdsManagerTheThirdReshuffleIsLoggedAndTheStepGoesOn) {
    Catalogue c;
    c.withAds = false;
    DressStage s(c);
    // Starting from 2 makes the next reshuffle the one that asks for an advert.
    s.h.prefs.setInt("countop", 2);
    s.open();
    ASSERT_TRUE(s.waitForChoice());
    engine::log::LogCapture log;
    s.dress->ReShafulStateChange();
    bool logged = false;
    for (const auto& line : log.lines())
        if (line.find("ShowInterstitial") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    // The counter goes back to 0 even though no advert could be asked for, and the checks below
    // play the step to its end.
    EXPECT_EQ(s.h.prefs.getInt("countop"), 0);
    ASSERT_TRUE(s.waitForChoice());
    EXPECT_EQ(DressStage::shown(s.dress->UIHair).size(), 1u);
    s.tapLeft();
    ASSERT_TRUE(s.runUntil([&] { return s.dress->State == 2; }, 3));
}

// What a comment showed: the voice that played and the label's state.
struct CommentSeen {
    std::string voice;  // "" none
    bool shown;
    std::string text;
};

// Asks for one comment and reports it. Plays are cleared first, so that only this call's voice is
// found; a voice is a play whose node name contains "sound", and the last match wins. An empty
// voice means the silent outcome was drawn.
CommentSeen comment(DressStage& s) {
    s.h.audio.clearPlays();
    s.dress->ChoiceComment();
    s.h.frame();  // the silent backend records plays at the next frame
    CommentSeen seen{"", s.dress->comment->node().activeSelf(), s.dress->comment->text};
    for (const auto& p : s.h.audio.plays())
        if (p.node.find("sound") != std::string::npos) seen.voice = p.node;
    return seen;
}

TEST_F(DressUpTest, CommentsPairEachVoiceWithItsTextOrHideTheLabel) {
    const std::map<std::string, std::string> table{{"coolsound", "COOl"},
                                                   {"wowsound", "WoW"},
                                                   {"awesomesound", "Awesome"},
                                                   {"amazingsound", "AMAZING"}};
    DressStage s;
    s.open();
    std::map<std::string, int> seen;
    // With one chance in seven for each word, 140 draws give about 20 of each and 60 silent ones,
    // so missing a word altogether is very unlikely.
    for (int i = 0; i < 140; ++i) {
        const CommentSeen c = comment(s);
        if (c.voice.empty()) {
            EXPECT_FALSE(c.shown);
            ++seen[""];
            continue;
        }
        ASSERT_TRUE(table.count(c.voice)) << c.voice;
        EXPECT_TRUE(c.shown);
        EXPECT_EQ(c.text, table.at(c.voice));
        ++seen[c.voice];
    }
    // The size must be checked before the next line, where operator[] would add a key that never
    // came up.
    EXPECT_EQ(seen.size(), 5u);  // all four words and the silent case come up
    EXPECT_GT(seen[""], seen["wowsound"]);  // three chances in seven against one
}

TEST_F(DressUpTest, ACommentHidesFourSecondsLaterAndAnEarlierHideCutsANewerOneShort) {
    DressStage s;
    s.open();
    // Draws until a comment appears, since some draws are silent. Each draw runs one frame, so the
    // start of the wait shifts by a few frames at most when silent ones come first.
    auto showOne = [&s] {
        for (int i = 0; i < 100; ++i)
            if (comment(s).shown) return true;
        return false;
    };
    ASSERT_TRUE(showOne());
    // Still visible after 3.8 s and gone after about 4.1 s, which brackets the four seconds.
    s.h.advance(3.8);
    EXPECT_TRUE(s.dress->comment->node().activeSelf());
    s.h.advance(0.3);
    EXPECT_FALSE(s.dress->comment->node().activeSelf());

    // Two comments 2 s apart: the first one's hide takes the second away.
    s.h.advance(5);
    ASSERT_TRUE(showOne());
    s.h.advance(2);
    ASSERT_TRUE(showOne());
    // About 4.2 s after the first comment but only 2.2 s after the second, which on its own would
    // have stayed up.
    s.h.advance(2.2);
    EXPECT_FALSE(s.dress->comment->node().activeSelf());
}

TEST_F(DressUpTest, ACommentlessPickHidesAVisibleCommentAtOnce) {
    DressStage s;
    s.open();
    for (int i = 0; i < 100; ++i) {
        // The label is shown by hand before each draw, so that a silent draw has something to
        // hide. Draws with a voice are skipped, and the first silent one ends the test; FAIL is
        // reached only if all 100 had a voice.
        s.dress->comment->node().setActive(true);
        const CommentSeen c = comment(s);
        if (!c.voice.empty()) continue;
        EXPECT_FALSE(c.shown);
        return;
    }
    FAIL() << "no silent comment drawn";
}

}  // namespace
}  // namespace dressup_test
