// Popup fades with the pause flag, and the rating popup.
#include <gtest/gtest.h>

#include "old Script/Game_level_menu_controller.h"
#include "old Script/PopUpAnimation.h"
#include "old Script/RateUS.h"
#include "shell_stage.h"

namespace {

// Drives popups in a harness world whose clock moves when a test advances it. Popups builds two
// popups of the same layout under one canvas, switched off and at alpha 0, so that activating a
// node is what starts its fade and raises the static pause flag both popups share. FadeOut then
// runs the way back: the images fade, and after a short wait the node goes off and the flag drops.
// Rating does the same for the star popup, where a tap colours stars at once and a delayed step
// opens the store link and hides the popup.
struct Popups : ::testing::Test {
    engine::Harness h;
    struct Popup {
        engine::Node* node;
        PopUpAnimation* fade;
        engine::ui::Image* dim;
        engine::ui::Image* panel;
        engine::ui::Image* title;
    };
    Popup a{}, b{};

    void SetUp() override {
        // The flag is static and outlives a test's world, so a value left by the previous test has
        // to be cleared before the scene opens.
        Game_level_menu_controller::check_pause_is_true = false;
        h.open([this](engine::World& w) {
            engine::Node& canvas = w.createNode("Canvas");
            canvas.add<engine::ui::Canvas>();
            canvas.add<Game_level_menu_controller>();
            auto make = [&](const char* name) {
                Popup p{};
                p.node = &canvas.createChild(name);
                // The node goes off before the fade component is added, so building the popup
                // doesn't count as an activation while fade and popup are still unset.
                p.node->setActive(false);
                p.fade = &p.node->add<PopUpAnimation>();
                p.dim = &p.node->createChild("Dim").add<engine::ui::Image>();
                p.panel = &p.node->createChild("Panel").add<engine::ui::Image>();
                p.title = &p.node->createChild("Title").add<engine::ui::Image>();
                for (auto* img : {p.dim, p.panel, p.title}) img->color.a = 0;
                p.fade->fade = p.dim;
                p.fade->popup = {p.panel, p.title};
                return p;
            };
            a = make("Settings");
            b = make("Exit");
        });
        h.frame();
    }
};

TEST_F(Popups, ActivationFadesInAndRaisesTheFlag) {
    EXPECT_FALSE(Game_level_menu_controller::check_pause_is_true);
    a.node->setActive(true);
    // No frame runs between activation and this check, so the flag has to rise within setActive
    // itself.
    EXPECT_TRUE(Game_level_menu_controller::check_pause_is_true);
    h.advance(0.2);
    // The dim layer stops at half alpha while the panel and title reach full, so the scene behind
    // stays visible.
    EXPECT_FLOAT_EQ(a.dim->color.a, 0.5f);
    EXPECT_FLOAT_EQ(a.panel->color.a, 1.0f);
    EXPECT_FLOAT_EQ(a.title->color.a, 1.0f);
}

TEST_F(Popups, FadeOutHidesTheNodeAndClearsTheFlag018sLater) {
    a.node->setActive(true);
    h.advance(0.2);
    a.fade->FadeOut();
    h.advance(0.15);
    EXPECT_FLOAT_EQ(a.dim->color.a, 0.0f);
    EXPECT_FLOAT_EQ(a.panel->color.a, 0.0f);
    // At 0.15 s the images are already at 0, but the node and the flag hold until 0.18 s. The next
    // 0.05 s brings the total to 0.2 s and passes that point.
    EXPECT_TRUE(a.node->activeSelf());
    EXPECT_TRUE(Game_level_menu_controller::check_pause_is_true);
    h.advance(0.05);
    EXPECT_FALSE(a.node->activeSelf());
    EXPECT_FALSE(Game_level_menu_controller::check_pause_is_true);
}

TEST_F(Popups, ClosingOneOfTwoOpenPopupsClearsTheOneFlag) {
    a.node->setActive(true);
    b.node->setActive(true);
    h.advance(0.2);
    a.fade->FadeOut();
    h.advance(0.3);
    EXPECT_TRUE(b.node->activeSelf());
    // The flag is one bool and not a count of open popups: closing a clears it although b is still
    // on screen.
    EXPECT_FALSE(Game_level_menu_controller::check_pause_is_true);
}

TEST_F(Popups, ActivatingAnOpenPopupDoesNotFadeItInAgain) {
    a.node->setActive(true);
    h.advance(0.2);
    // Alpha 0.3 and the lowered flag are markers. A second fade-in would move the alpha to 1 and
    // raise the flag again.
    a.panel->color.a = 0.3f;
    Game_level_menu_controller::check_pause_is_true = false;
    a.node->setActive(true);
    h.advance(0.2);
    EXPECT_FLOAT_EQ(a.panel->color.a, 0.3f);
    EXPECT_FALSE(Game_level_menu_controller::check_pause_is_true);
}

TEST_F(Popups, TheCloseWaitsWhileAnAdvertHoldsTime) {
    a.node->setActive(true);
    h.advance(0.2);
    a.fade->FadeOut();
    // The wait before hiding runs on scaled time. At scale 0 even 2 s of advance adds nothing to
    // it, and it finishes within 0.2 s once the scale is back at 1.
    h.world.setTimeScale(0);
    h.advance(2.0);
    EXPECT_TRUE(a.node->activeSelf());
    EXPECT_TRUE(Game_level_menu_controller::check_pause_is_true);
    h.world.setTimeScale(1);
    h.advance(0.2);
    EXPECT_FALSE(a.node->activeSelf());
}

// ----------------------------------------------------------------- rating

struct Rating : ::testing::Test {
    engine::Harness h;
    RateUS* rate = nullptr;
    engine::ui::Image* stars[5] = {};
    engine::Sprite empty = shelltest::uiSprite("star_empty");
    engine::Sprite gold = shelltest::uiSprite("star_full");

    void SetUp() override {
        // The star checks compare sprites with gold, so two sprites that failed to load or were
        // equal would make them meaningless.
        ASSERT_TRUE(empty.valid() && gold.valid() && !(empty == gold));
        h.open([this](engine::World& w) {
            engine::Node& canvas = w.createNode("Canvas");
            canvas.add<engine::ui::Canvas>();
            engine::Node& popup = canvas.createChild("Rate");
            rate = &popup.add<RateUS>();
            // Index k holds star k + 1, so a tap on star 3 should turn indexes 0 to 2 gold.
            for (int k = 0; k < 5; ++k)
                stars[k] = &popup.createChild("Star" + std::to_string(k + 1))
                                .add<engine::ui::Image>(empty);
            rate->s1 = stars[0];
            rate->s2 = stars[1];
            rate->s3 = stars[2];
            rate->s4 = stars[3];
            rate->s5 = stars[4];
            rate->GoldStar = gold;
            rate->nramlbtn = &shelltest::cue(canvas, "Click", shelltest::sfx("click"));
            rate->storePageUrl = "https://store.invalid/app";
        });
        h.frame();
    }
    int goldStars() const {
        int n = 0;
        for (auto* s : stars) n += s->sprite == gold;
        return n;
    }
    // True when star k is gold exactly if k < n. For n = 2, indexes 0 and 1 must be gold and 2 to
    // 4 must not, which a plain count can't tell.
    bool goldPrefix(int n) const {
        for (int k = 0; k < 5; ++k)
            if ((stars[k]->sprite == gold) != (k < n)) return false;
        return true;
    }
};

class RatingByStar : public Rating, public ::testing::WithParamInterface<int> {};

TEST_P(RatingByStar, FillsUpToTheTappedStarAndOpensTheStore03sLater) {
    const int star = GetParam();
    // A tap value outside 1 to 5 fills no star, yet the test still expects the click, the store
    // link and the closing.
    const int filled = star >= 1 && star <= 5 ? star : 0;
    rate->Givestar(star);
    h.frame();
    EXPECT_EQ(h.audio.playCount("click"), 1);
    EXPECT_TRUE(goldPrefix(filled));
    EXPECT_EQ(goldStars(), filled);
    h.advance(0.25);
    EXPECT_TRUE(h.device.openedUrls.empty());
    EXPECT_TRUE(rate->node().activeSelf());
    h.advance(0.1);
    ASSERT_EQ(h.device.openedUrls.size(), 1u);
    EXPECT_EQ(h.device.openedUrls[0], "https://store.invalid/app");
    EXPECT_FALSE(rate->node().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Stars, RatingByStar, ::testing::Values(1, 2, 3, 4, 5, 0, 6, -1));

TEST_F(Rating, TwoTapsWithin03sOpenTheStoreTwice) {
    rate->Givestar(2);
    h.advance(0.1);
    rate->Givestar(4);
    h.advance(0.5);
    // The first wait ends at about 0.3 s and hides the popup. The second, begun at 0.1 s, still
    // opens the link at about 0.4 s, so neither a new tap nor the hiding cancels it.
    EXPECT_EQ(h.device.openedUrls.size(), 2u);
    EXPECT_EQ(goldStars(), 4);
}

TEST_F(Rating, AShowAgainKeepsTheStarsOfTheLastTap) {
    rate->Givestar(5);
    h.advance(0.4);
    rate->node().setActive(true);
    rate->Givestar(2);
    h.frame();
    // A tap adds gold stars but doesn't empty the ones above it, so 2 after 5 still shows five.
    EXPECT_EQ(goldStars(), 5);
}

TEST_F(Rating, AStoreLinkThatIsNotHttpsIsNeverOpened) {
    rate->storePageUrl = "market://details";
    rate->Givestar(3);
    h.advance(0.4);
    EXPECT_TRUE(h.device.openedUrls.empty());
    EXPECT_TRUE(h.device.refusedUrls.empty());  // refused before reaching the device
    // The popup closes even when its link is refused.
    EXPECT_FALSE(rate->node().activeSelf());
}

}  // namespace
