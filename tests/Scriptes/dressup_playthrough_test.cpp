// A whole dress-up play-through with scripted taps: six steps, the pet pick
// in the skirt step, the end step and the switch to the show.
#include "dressup_fixture.h"

namespace dressup_test {
namespace {

TEST_F(DressUpTest, AFreshInstallPlaysFromTheFirstStepToTheShow) {
    DressStage s;
    s.open(42);
    auto& d = *s.dress;
    const auto stored = [&] {
        return std::vector<std::string>{s.h.prefs.getString("Dress"), s.h.prefs.getString("Skirt"),
                                        s.h.prefs.getString("Hairs")};
    }();
    const StartUpDressController::Nodes* offers[][2] = {
        {&d.UIHair, &d.UIHair2},   {&d.UIDress, &d.UIDress2},       {&d.UISkirt, &d.UISkirt2},
        {&d.UIAccories, &d.UIAccories2}, {&d.UIShoes, &d.UIShoes2}, {&d.UIExpersion, &d.UIExpersion2}};
    const StartUpDressController::Nodes* wardrobe[] = {&d.Hairs,     &d.DressTop, &d.Skirt,
                                                        &d.Accsories, &d.Shoes,    &d.Expersions};
    Names picked;
    int popsBeforeTheEnd = 0;
    engine::log::LogCapture log;
    for (int step = 1; step <= 6; ++step) {
        ASSERT_TRUE(s.waitForChoice()) << "step " << step;
        ASSERT_EQ(d.State, step);
        EXPECT_TRUE(d.UIbuttons[static_cast<std::size_t>(step - 1)]->child(1)->activeSelf());
        if (step == 3) {
            // The pet button slid in; the player takes it before choosing.
            Node* pet = nullptr;
            for (Node* b : s.petButtons)
                if (b->activeSelf()) pet = b;
            ASSERT_NE(pet, nullptr);
            s.h.advance(0.3);
            s.tapWidget(pet);
            s.h.frame();
            EXPECT_TRUE(d.ClickAbles);  // the pet tap was no side choice
        }
        const bool right = step % 2 == 1;
        if (step == 6) popsBeforeTheEnd = s.plays("Expo");
        picked.push_back(DressStage::shown(*offers[step - 1][right ? 0 : 1]).at(0));
        right ? s.tapRight() : s.tapLeft();
        ASSERT_TRUE(s.runUntil([&] { return d.State == step + 1; }, 3)) << "step " << step;
        EXPECT_EQ(DressStage::shown(*wardrobe[step - 1]), Names{picked.back()});
        EXPECT_TRUE(d.UIbuttons[static_cast<std::size_t>(step - 1)]->child(2)->activeSelf());
    }
    EXPECT_EQ(log.count("Right Click"), 3);
    EXPECT_EQ(log.count("Left Click"), 3);

    // Step 7: the bubbles are emptied and the flash follows half a second later.
    for (auto* list : {&d.UIHair, &d.UIDress2, &d.UIExpersion, &d.UIExpersion2})
        EXPECT_TRUE(DressStage::shown(*list).empty());
    EXPECT_FALSE(d.ClickAbles);
    // The end step does its list and no more: no pair, no pop of its own
    // (the scene pops the bubble left over).
    s.h.advance(0.2);
    EXPECT_EQ(s.plays("Expo"), popsBeforeTheEnd);
    s.h.advance(0.2);
    EXPECT_FALSE(s.flash->raycastTarget);
    ASSERT_TRUE(s.runUntil([&] { return s.flash->raycastTarget; }, 0.3));
    ASSERT_TRUE(s.runUntil([&] { return !d.enabled; }, 1.2));
    EXPECT_TRUE(s.showStage->activeSelf());
    EXPECT_FALSE(s.dressStage->activeSelf());
    EXPECT_EQ(s.characters->worldPosition(), (engine::Vec3{0.4f, -16.05f, 0}));
    ASSERT_TRUE(s.runUntil([&] { return !s.flash->raycastTarget; }, 0.7));

    // She still wears the picks; the store holds the outfit she began with.
    for (int step = 1; step <= 6; ++step)
        EXPECT_EQ(DressStage::shown(*wardrobe[step - 1]),
                  Names{picked[static_cast<std::size_t>(step - 1)]});
    EXPECT_EQ(s.h.prefs.getString("Dress"), stored[0]);
    EXPECT_EQ(s.h.prefs.getString("Skirt"), stored[1]);
    EXPECT_EQ(s.h.prefs.getString("Hairs"), stored[2]);
    EXPECT_GE(s.h.prefs.getInt("petnu"), 1);
    EXPECT_LE(s.h.prefs.getInt("petnu"), 6);
    EXPECT_EQ(d.State, 7);
}

TEST_F(DressUpTest, APlayThroughWithoutAPetLeavesPetnuAsItWas) {
    DressStage s;
    s.open(9);
    auto& d = *s.dress;
    for (int step = 1; step <= 6; ++step) {
        ASSERT_TRUE(s.waitForChoice());
        s.tapRight();
        ASSERT_TRUE(s.runUntil([&] { return d.State == step + 1; }, 3));
    }
    ASSERT_TRUE(s.runUntil([&] { return !d.enabled; }, 2));
    EXPECT_EQ(s.h.prefs.getInt("petnu"), 0);
    EXPECT_FALSE(s.h.prefs.hasKey("petnu"));
}

}  // namespace
}  // namespace dressup_test
