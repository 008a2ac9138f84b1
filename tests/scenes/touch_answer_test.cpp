// The dress-up stage answers every touch in the frame it lands, and the
// chosen item sets off soon after the tap; the offers breathe, a hand hints
// at them after a quiet while, the bubbles look ready only once they
// listen, and the pet offer pops in with the rabbit pointing at it. All on the manual clock, as events.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Scriptes/StartUpDressController.h"
#include "platform/audio/audio.h"
#include "platform/testing/harness.h"
#include "scenes/characters.h"
#include "scenes/offer_life.h"
#include "scenes/pet_offer_life.h"
#include "scenes/scenes.h"
#include "scenes/touch_answer.h"

namespace {

class DressUpTouch : public ::testing::Test {
protected:
    void SetUp() override {
        scenes::registerGameScenes(
            h.world, std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, std::filesystem::path{},
                                                            GameSettings::parse("")));
        h.loadScene(scenes::kDressUpScene);
        h.frame();
        dress = StartUpDressController::instance.get();
        ASSERT_NE(dress, nullptr);
        touch = h.world.find("DressUpStage/TouchAnswer")->get<scenes::TouchAnswer>();
        ASSERT_NE(touch, nullptr);
    }

    bool runUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < seconds * 60; ++i) {
            if (done()) return true;
            h.frame();
        }
        return done();
    }
    // Taps at a fraction of the screen; returns the frame the tap landed in.
    long long tap(float fx, float fy) {
        h.tapAt(fx * 2400, fy * 1080);
        h.frame();
        return h.world.time().frameCount;
    }
    std::vector<engine::PlayRecord> plays(const std::string& node) const {
        std::vector<engine::PlayRecord> out;
        for (const auto& p : h.audio.plays())
            if (p.node == node) out.push_back(p);
        return out;
    }

    engine::Harness h;
    StartUpDressController* dress = nullptr;
    scenes::TouchAnswer* touch = nullptr;
};

TEST_F(DressUpTouch, ATapWhileTapsAreClosedIsAnsweredInItsFrameAndChangesNothing) {
    // The rabbit presents the first pair: taps are closed.
    ASSERT_TRUE(runUntil([&] { return dress->State == 1 && !dress->ClickAbles; }, 2));
    h.advance(1.2);
    ASSERT_FALSE(dress->ClickAbles);
    const auto state = dress->State;
    const long long frame = tap(0.72f, 0.5f);
    EXPECT_EQ(touch->answeredFrame(), frame);
    const auto sounds = plays("TouchAnswer");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].frame, frame);
    engine::Node* ripple = h.world.find("DressUpStage/Ripple");
    ASSERT_NE(ripple, nullptr);
    EXPECT_TRUE(ripple->activeInHierarchy());
    // The game's own rules are untouched: no pick, taps still closed.
    EXPECT_EQ(dress->State, state);
    EXPECT_FALSE(dress->ClickAbles);
    EXPECT_FALSE(dress->rightclick);
    EXPECT_TRUE(plays("Tap").empty());
    // The ripple fades and hides by itself.
    h.advance(scenes::TouchAnswer::kRippleSeconds + 0.05);
    EXPECT_FALSE(ripple->activeInHierarchy());
}

TEST_F(DressUpTouch, ATouchOnABubbleWobblesItAndTheWobbleSettles) {
    ASSERT_TRUE(runUntil([&] { return dress->ClickAbles; }, 5));
    engine::Node* bubble = dress->RightBubble;
    ASSERT_NE(dress->cam, nullptr);
    const engine::Vec3 at = dress->cam->worldToScreenPoint(bubble->worldPosition());
    const long long frame = tap(at.x / 2400, at.y / 1080);
    ASSERT_EQ(touch->answeredFrame(), frame);
    h.advance(0.05);
    EXPECT_NE(bubble->rotationZ(), 0.0f);
    EXPECT_EQ(dress->LeftBubble->rotationZ(), 0.0f);
    h.advance(scenes::TouchAnswer::kWobbleSeconds);
    EXPECT_EQ(bubble->rotationZ(), 0.0f);
}

TEST_F(DressUpTouch, TheChosenItemSetsOffAtTheHandOffAfterTheTap) {
    ASSERT_TRUE(runUntil([&] { return dress->ClickAbles; }, 5));
    const long long frame = tap(0.72f, 0.5f);
    ASSERT_FALSE(dress->ClickAbles);  // the tap was taken
    EXPECT_EQ(plays("TouchAnswer").back().frame, frame);
    ASSERT_TRUE(runUntil([&] { return !plays("Tap").empty(); }, 1));
    // The launch (its sound, and the flight's whoosh with it) comes at the
    // hand-off into the girl's reaction, to the frame.
    const auto launch = plays("Tap").front();
    const double after = (launch.frame - frame) / 60.0;
    EXPECT_GE(after, scenes::kPickHandOff - 1.0 / 60.0 - 1e-6) << "launched " << after << " s after the tap";
    EXPECT_LE(after, scenes::kPickHandOff + 1.0 / 60.0 + 1e-6) << "launched " << after << " s after the tap";
    ASSERT_FALSE(plays("Whoosh").empty());
    EXPECT_EQ(plays("Whoosh").front().frame, launch.frame);
}

TEST_F(DressUpTouch, OffersBreatheAndAHandHintsAfterAQuietWhile) {
    auto* life = h.world.find("DressUpStage/TouchAnswer")->get<scenes::OfferLife>();
    ASSERT_NE(life, nullptr);
    ASSERT_TRUE(runUntil([&] { return dress->ClickAbles; }, 5));
    engine::Node* items = dress->RightBubble->find("Items");
    ASSERT_NE(items, nullptr);
    float smallest = 2, largest = 0;
    for (int i = 0; i < 90; ++i) {
        h.frame();
        smallest = std::min(smallest, items->localScale().x);
        largest = std::max(largest, items->localScale().x);
    }
    EXPECT_GT(largest - smallest, 0.05f);
    // No hand yet; after the idle time with taps open, it shows.
    EXPECT_FALSE(life->hinting());
    h.advance(life->idleSeconds - 1.5 + 0.1);  // 1.5 s have passed above
    EXPECT_TRUE(life->hinting());
    // A touch sends it away (this one picks the left item, closing taps).
    tap(0.28f, 0.5f);
    EXPECT_FALSE(life->hinting());
    // The next step's offers get the full quiet while before the hand comes.
    ASSERT_TRUE(runUntil([&] { return dress->State == 2 && dress->ClickAbles; }, 5));
    EXPECT_FALSE(life->hinting());
    h.advance(life->idleSeconds - 0.5);
    EXPECT_FALSE(life->hinting());
    h.advance(0.6);
    EXPECT_TRUE(life->hinting());
}

// Fully grown bubbles that do not listen yet do not look ready: 1.5 s and
// 2.5 s after the dress-up opens both are shown but soft (see-through,
// faint rings) and a tap picks nothing; the frame after taps open they turn
// solid, their items hop and their rings flash, and at 3.0 s a tap picks.
// The next pair grows soft again.
TEST_F(DressUpTouch, TheBubblesLookReadyOnlyFromTheMomentTheyListen) {
    auto* life = h.world.find("DressUpStage/TouchAnswer")->get<scenes::OfferLife>();
    ASSERT_NE(life, nullptr);
    engine::Node* bubbles[] = {dress->LeftBubble, dress->RightBubble};
    engine::Node* rings[] = {dress->ring2, dress->ring1};
    auto alpha = [](engine::Node* n) { return n->get<engine::SpriteRenderer>()->color.a; };
    auto shownItem = [](engine::Node* bubble) -> engine::Node* {
        for (const auto& item : bubble->find("Items")->children())
            if (item->activeSelf()) return item.get();
        return nullptr;
    };
    auto expectSoft = [&](const char* when) {
        for (int side = 0; side < 2; ++side) {
            EXPECT_GE(bubbles[side]->localScale().x, 0.99f) << when << ": the bubble is fully grown";
            EXPECT_LE(alpha(bubbles[side]), scenes::OfferLife::kSoftAlpha + 0.01f) << when;
            engine::Node* item = shownItem(bubbles[side]);
            ASSERT_NE(item, nullptr) << when;
            EXPECT_LE(alpha(item), scenes::OfferLife::kSoftAlpha + 0.01f) << when;
            EXPECT_LE(alpha(rings[side]), scenes::OfferLife::kSoftRingAlpha + 0.01f) << when;
        }
    };
    const double opened = h.world.time().realTime;
    for (const double at : {1.5, 2.5}) {
        h.advance(opened + at - h.world.time().realTime);
        ASSERT_FALSE(dress->ClickAbles) << "taps open later than " << at << " s";
        expectSoft((std::to_string(at) + " s in").c_str());
        EXPECT_FALSE(life->listening());
    }
    // The frame after taps open: solid within a few frames, a hop and a flash.
    ASSERT_TRUE(runUntil([&] { return dress->ClickAbles; }, 1));
    const double openedTaps = h.world.time().realTime - opened;
    EXPECT_LT(openedTaps, 3.0);
    float largestHop = 0, largestRing = 0;
    for (int i = 0; i < 15; ++i) {
        h.frame();
        largestHop = std::max(largestHop, dress->RightBubble->find("Items")->localScale().x);
        largestRing = std::max(largestRing, rings[1]->localScale().x);
    }
    EXPECT_TRUE(life->listening());
    EXPECT_GT(largestHop, scenes::OfferLife::breath(0, 0) * 1.1f) << "the items hop when taps open";
    EXPECT_GT(largestRing, 1.08f) << "the rings flash when taps open";
    for (int side = 0; side < 2; ++side) {
        EXPECT_FLOAT_EQ(alpha(bubbles[side]), 1.0f);
        EXPECT_FLOAT_EQ(alpha(shownItem(bubbles[side])), 1.0f);
        EXPECT_FLOAT_EQ(alpha(rings[side]), 1.0f);
    }
    // At 3.0 s a tap picks, and the item flies solid.
    h.advance(opened + 3.0 - h.world.time().realTime);
    tap(0.72f, 0.5f);
    EXPECT_TRUE(dress->rightclick);
    // The next pair grows soft and waits for its own listening.
    ASSERT_TRUE(runUntil([&] { return dress->State == 2 && dress->RightBubble->localScale().x > 0.99f; }, 3));
    ASSERT_FALSE(dress->ClickAbles);
    expectSoft("the second pair");
    ASSERT_TRUE(runUntil([&] { return dress->ClickAbles; }, 3));
    h.advance(0.3);
    EXPECT_FLOAT_EQ(alpha(dress->RightBubble), 1.0f);
}

TEST_F(DressUpTouch, ThePetOfferPopsInWithASoundAndTheRabbitPointsAtIt) {
    // Pick the right side at steps 1 and 2; step 3 offers a pet.
    engine::Node* offered = nullptr;
    for (int i = 0; i < 60 * 20 && !offered; ++i) {
        if (dress->ClickAbles && dress->State < 3) tap(0.72f, 0.5f);
        else h.frame();
        for (engine::Node* b : dress->petbtns)
            if (b->activeSelf()) offered = b;
    }
    ASSERT_NE(offered, nullptr);
    // The step's start shows it after the frame's updates (it slides in
    // from off the screen): the pop comes with the next frame.
    const long long shownIn = h.world.time().frameCount;
    h.frame();
    ASSERT_EQ(plays("PetPop").size(), 1u);
    EXPECT_EQ(plays("PetPop").back().frame, shownIn + 1);
    EXPECT_LT(offered->localScale().x, 1.0f) << "it starts small and pops";
    h.advance(scenes::PetOfferLife::kPopSeconds / 2);
    EXPECT_GT(offered->localScale().x, 1.0f);
    h.advance(scenes::PetOfferLife::kPopSeconds);
    EXPECT_NEAR(offered->localScale().x, 1.0f, 0.01f);

    // Once the rabbit has presented the pair, its arm points at the offer.
    engine::Node* arm = h.world.find("DressUpStage/Rabbit/Figure/Hop/ArmL");
    ASSERT_NE(arm, nullptr);
    ASSERT_TRUE(runUntil([&] { return dress->ClickAbles; }, 4));
    h.advance(1.2);
    EXPECT_GT(arm->rotationZ(), 90.0f);

    // Taking the pet: the button goes, its look and the rabbit's arm rest.
    const auto r = offered->get<engine::ui::Widget>()->screenRect();
    h.tapAt(r.x + r.width / 2, r.y + r.height / 2);
    h.frame();
    h.advance(0.1);  // the button acts once its squash was seen
    EXPECT_FALSE(offered->activeSelf());
    EXPECT_EQ(offered->localScale().x, 1.0f);
    h.advance(1.5);
    EXPECT_LT(arm->rotationZ(), 5.0f);
}

}  // namespace
