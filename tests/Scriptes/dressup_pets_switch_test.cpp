// The pet offer in the skirt step and the pet pick; the stage switch under
// the flash and its pointer blocking.
#include "dressup_fixture.h"

namespace dressup_test {
namespace {

// Checks two parts of the dress-up scene on a DressStage: the pet pick, and the flash that swaps
// the dressing stage for the show. The pet tests call ClickPet directly and read the result from
// the prefs (petnu, countch), the recorded ad calls and the children of petsui. A relaunch is
// played by copying the prefs into a second stage. The SwitchTest cases begin with StartFlash
// already called in SetUp, so their times count from there. The helper here matches one exact ad
// call, so other ad calls do not change its count.
int interstitials(const DressStage& s) {
    int n = 0;
    for (const auto& call : s.h.ads.calls)
        if (call == "show:Interstitial_Android") ++n;
    return n;
}

// Walks to the start of a step with left picks.
void walkTo(DressStage& s, int step) {
    for (int k = 1; k < step; ++k) {
        // A tap counts only once a choice is open, so each round waits for that first and then for
        // State to reach k + 1. For step 3 that makes two picks; for step 1 the loop does nothing.
        ASSERT_TRUE(s.waitForChoice());
        s.tapLeft();
        ASSERT_TRUE(s.runUntil([&] { return s.dress->State == k + 1; }, 3));
    }
}

TEST_F(DressUpTest, TheSkirtStepSlidesInExactlyOnePetButton) {
    DressStage s;
    s.open();
    s.petButtons[5]->setActive(true);  // authored as shown: left alone
    walkTo(s, 3);
    int shown = 0;
    Node* offered = nullptr;
    // Counts the first five buttons only, since the test itself showed button 5.
    for (int i = 0; i < 5; ++i)
        if (s.petButtons[static_cast<std::size_t>(i)]->activeSelf()) {
            ++shown;
            offered = s.petButtons[static_cast<std::size_t>(i)];
        }
    // None is allowed as well as one: the draw may fall on button 5, which is already shown, and
    // then that one is taken as the offer.
    EXPECT_LE(shown, 1);
    if (!offered) offered = s.petButtons[5];
    EXPECT_TRUE(s.petButtons[5]->activeSelf());
    s.h.advance(0.3);
    EXPECT_NEAR(offered->localPosition().x, 0, 1e-4);
    // A reshuffle does not offer another.
    ASSERT_TRUE(s.waitForChoice());
    const auto before = DressStage::shown(s.dress->petbtns);
    s.dress->ReShafulStateChange();
    ASSERT_TRUE(s.waitForChoice());
    EXPECT_EQ(DressStage::shown(s.dress->petbtns), before);
}

// A pet number and whether a pet belongs to it. Numbers outside 1 to 6 are still stored and
// counted, but show nothing.
struct PetCase {
    int nu;
    bool shows;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const PetCase& c, std::ostream* os) { *os << "pet " << c.nu; }

class PetPicks : public DressUpTest, public ::testing::WithParamInterface<PetCase> {};

TEST_P(PetPicks, APetPickCountsStoresHidesTheButtonsAndShowsAValidPet) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    // One button is shown beforehand, so that the empty list further down proves the pick hid it.
    d.petbtns[1]->setActive(true);
    d.petsui->child(0)->setActive(true);  // an earlier pet stays shown
    d.ClickPet(GetParam().nu);
    EXPECT_EQ(s.h.prefs.getInt("petnu"), GetParam().nu);
    EXPECT_EQ(s.h.prefs.getInt("countch"), 1);
    EXPECT_TRUE(DressStage::shown(d.petbtns).empty());
    // The test showed pet1 itself, so it is in each expected list. Number 3 gives pet1 and pet3,
    // number 7 gives pet1 alone, and number 1 is not added twice.
    Names expected{"pet1"};
    if (GetParam().shows && GetParam().nu != 1) {
        expected.push_back("pet" + std::to_string(GetParam().nu));
    }
    Names panel;
    for (const auto& child : d.petsui->children())
        if (child->activeSelf()) panel.push_back(child->name());
    EXPECT_EQ(panel, expected);
    // Follows the panel's pulse for 30 frames. The peak is about 1.2 for a valid pet and stays at
    // 1 for any other; the tolerance covers frames that miss the exact top.
    float peak = 0;
    for (int i = 0; i < 30; ++i) {
        s.h.frame();
        peak = std::max(peak, d.petsui->localScale().x);
    }
    EXPECT_NEAR(peak, GetParam().shows ? 1.2f : 1.0f, 0.03f);
    EXPECT_NEAR(d.petsui->localScale().x, 1, 1e-4);
    EXPECT_EQ(s.plays("uinormalsound"), 1);
}

INSTANTIATE_TEST_SUITE_P(Dressup, PetPicks,
                         ::testing::Values(PetCase{1, true}, PetCase{3, true}, PetCase{6, true},
                                           PetCase{0, false}, PetCase{7, false},
                                           PetCase{-2, false}),
                         [](const auto& info) {
                             // A test name cannot hold a minus sign, so -2 becomes Minus2Outside.
                             const int n = info.param.nu;
                             return (n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n)) +
                                    (info.param.shows ? "Shows" : "Outside");
                         });

TEST_F(DressUpTest, EverySecondPetPickAsksForAnInterstitialAcrossLaunches) {
    engine::PrefStore store;
    {
        DressStage s;
        s.open();
        s.dress->ClickPet(2);
        EXPECT_EQ(interstitials(s), 0);
        copyPrefs(s.h.prefs, store);
    }
    DressStage s;
    // Copied before the scene opens, so countch is already 1; the second pick asks for the advert
    // and returns the counter to 0.
    copyPrefs(store, s.h.prefs);
    s.open();
    s.dress->ClickPet(4);
    EXPECT_EQ(interstitials(s), 1);
    EXPECT_EQ(s.h.prefs.getInt("countch"), 0);
    EXPECT_TRUE(s.dress->petsui->child(3)->activeSelf());
}

TEST_F(DressUpTest, APetPickWithNoAdsManagerIsLoggedAndGoesOn) {
    Catalogue c;
    c.withAds = false;
    DressStage s(c);
    // With the counter at 1, this single pick is the one that asks for an advert.
    s.h.prefs.setInt("countch", 1);
    s.open();
    engine::log::LogCapture log;
    s.dress->ClickPet(5);
    bool logged = false;
    for (const auto& line : log.lines())
        if (line.find("ShowInterstitial") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    EXPECT_EQ(s.h.prefs.getInt("petnu"), 5);
    EXPECT_TRUE(s.dress->petsui->child(4)->activeSelf());
}

class SwitchTest : public DressUpTest {
protected:
    void SetUp() override {
        DressUpTest::SetUp();
        s.open();
        ASSERT_TRUE(s.waitForChoice());
        // A place other than the swap's target, so that the move can be seen.
        s.characters->setWorldPosition({3, 2, 0});
        s.switcher->StartFlash();
    }
    DressStage s;
};

TEST_F(SwitchTest, TheFlashFadesInThenTheStagesSwapThenItFadesOut) {
    s.h.advance(0.5);
    EXPECT_GT(s.flash->color.a, 0.2f);
    EXPECT_LT(s.flash->color.a, 1.0f);
    EXPECT_TRUE(s.dress->enabled);
    EXPECT_TRUE(s.dressStage->activeSelf());
    EXPECT_EQ(s.characters->worldPosition(), (engine::Vec3{3, 2, 0}));
    // Stops on the frame the controller is disabled, which is when the flash must be fully opaque
    // to hide the swap.
    ASSERT_TRUE(s.runUntil([&] { return !s.dress->enabled; }, 0.6));
    EXPECT_NEAR(s.flash->color.a, 1.0f, 1e-4);
    EXPECT_EQ(s.characters->worldPosition(), (engine::Vec3{0.4f, -16.05f, 0}));
    EXPECT_FALSE(s.dressStage->activeSelf());
    EXPECT_TRUE(s.showStage->activeSelf());
    s.h.advance(0.3);
    EXPECT_GT(s.flash->color.a, 0.0f);
    EXPECT_TRUE(s.flash->raycastTarget);
    s.h.advance(0.3);
    EXPECT_NEAR(s.flash->color.a, 0.0f, 1e-4);
    EXPECT_FALSE(s.flash->raycastTarget);
}

TEST_F(SwitchTest, TheFlashTakesEveryPointerHitUntilItHasFaded) {
    s.h.advance(0.3);
    EXPECT_TRUE(s.flash->raycastTarget);
    s.tapWidget(s.menuButton);
    s.h.frame();
    EXPECT_EQ(s.menuPresses, 0);
    // About 1.3 s in, the flash is fading out but still takes the hit; the next tap, past 1.7 s,
    // reaches the button.
    s.h.advance(1.0);
    s.tapWidget(s.menuButton);
    s.h.frame();
    EXPECT_EQ(s.menuPresses, 0);
    s.h.advance(0.4);
    s.tapWidget(s.menuButton);
    s.h.frame();
    EXPECT_EQ(s.menuPresses, 1);
}

TEST_F(SwitchTest, NoSideTapIsHandledAfterTheSwitch) {
    s.h.advance(1.6);
    ASSERT_FALSE(s.dress->enabled);
    // Opened by hand so that a closed choice cannot be why the tap is ignored. An accepted tap
    // would clear it again.
    s.dress->ClickAbles = true;
    engine::log::LogCapture log;
    s.tapRight();
    s.h.frame();
    EXPECT_FALSE(log.contains("Right Click"));
    EXPECT_TRUE(s.dress->ClickAbles);
}

}  // namespace
}  // namespace dressup_test
