// The pick: the copy flies from the chosen bubble to the step icon, lands,
// the item is worn, the icon pulses and the step advances; two shakes;
// nothing stored.
#include "dressup_fixture.h"

namespace dressup_test {
namespace {

// The flying copy: a top-level node named like a bubble item.
Node* copyOf(DressStage& s, const std::string& name) {
    // Searches top-level nodes only, so the bubble's own item of the same name, which hangs under
    // the bubble, is not found. Null means not launched yet or already landed.
    for (const auto& root : s.h.world.roots())
        if (root->name() == name && !root->destroyed()) return root.get();
    return nullptr;
}

// Compares x and y only, and names the node when it fails.
void expectScale(const Node* n, float xy) {
    EXPECT_NEAR(n->localScale().x, xy, 1e-5f) << n->name();
    EXPECT_NEAR(n->localScale().y, xy, 1e-5f) << n->name();
}

// Tells the pick's shakes from others by their intensity of 0.5, and checks the length of each one
// it counts. The step-one test takes the count before and after the tap and compares the
// difference.
int pickShakes(const DressStage& s) {
    int n = 0;
    for (const auto& shake : s.shakes.shakes)
        if (shake.intensity == 0.5f) {
            EXPECT_EQ(shake.time, 0.4f);
            ++n;
        }
    return n;
}

TEST_F(DressUpTest, ARightPickAtStepOneFliesLandsWearsAndAdvancesOnce) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    ASSERT_TRUE(s.waitForChoice());
    // Read before the tap: this name is how the test later finds both the flying copy and the hair
    // that is worn.
    const std::string picked = DressStage::shown(d.UIHair).at(0);
    const auto storeBefore = s.h.prefs.entries();
    const int shakesBefore = pickShakes(s);
    s.tapRight();
    // The copy appears some frames after the tap. Waiting frame by frame catches it at its start,
    // where its position still equals the bubble's.
    ASSERT_TRUE(s.runUntil([&] { return copyOf(s, picked) != nullptr; }, 2));
    Node* copy = copyOf(s, picked);
    // Launch: at the right bubble, above everything, bubble collapsing.
    EXPECT_EQ(copy->worldPosition(), s.rightBubble->worldPosition());
    auto* sprite = copy->get<engine::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->sortingLayer, "Ui particles");
    EXPECT_EQ(sprite->sortingOrder, 25);
    EXPECT_FALSE(d.ring1->activeSelf());
    // Sounds and effects are read one frame after the launch, because the silent audio backend
    // records a play at the next frame.
    s.h.frame();
    EXPECT_EQ(d.RightExpo->plays(), 1);
    EXPECT_EQ(d.LeftExpo->plays(), 0);
    EXPECT_EQ(s.plays("tapuileftorrightsound"), 1);

    // A quarter of a second into the flight the bubble has shrunk to nothing, but the hair must
    // not change before the copy lands.
    s.h.advance(0.25);
    EXPECT_EQ(s.rightBubble->localScale(), (engine::Vec3{0, 0, 0}));
    ASSERT_NE(copyOf(s, picked), nullptr);  // still in flight
    EXPECT_NE(DressStage::shown(d.Hairs), Names{picked});

    // Roughly 0.47 s after the launch. Landing removes the copy, wears the item, marks the icon
    // and puffs the smoke, while State waits for the pulse to end.
    s.h.advance(0.2);  // landed
    EXPECT_EQ(copyOf(s, picked), nullptr);
    EXPECT_EQ(DressStage::shown(d.Hairs), Names{picked});
    EXPECT_TRUE(d.UIbuttons[0]->child(2)->activeSelf());
    EXPECT_EQ(d.SmokePOp->plays(), 1);
    EXPECT_EQ(d.State, 1);  // still pulsing
    EXPECT_EQ(s.plays("dresstopsound"), 1);

    s.h.advance(0.1);
    // The icon and its child 5 both grow during the pulse, and both must be back at 1 afterwards.
    EXPECT_GT(d.UIbuttons[0]->child(5)->localScale().x, 1.0f);
    EXPECT_GT(d.UIbuttons[0]->localScale().x, 1.0f);
    EXPECT_EQ(d.State, 1);

    ASSERT_TRUE(s.runUntil([&] { return d.State == 2; }, 0.5));
    expectScale(d.UIbuttons[0]->child(5), 1);
    EXPECT_TRUE(d.UIbuttons[1]->child(1)->activeSelf());  // step 2 began
    // Half a second more would expose a second advance from the same pick.
    s.h.advance(0.5);
    EXPECT_EQ(d.State, 2);  // once
    expectScale(d.UIbuttons[0], 1);
    // One shake belongs to the launch and one to the landing.
    EXPECT_EQ(pickShakes(s) - shakesBefore, 2);
    EXPECT_EQ(s.h.prefs.entries(), storeBefore);
}

TEST_F(DressUpTest, RightclickFalsePicksTheLeftWhateverLeftclickSays) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    ASSERT_TRUE(s.waitForChoice());
    const std::string left = DressStage::shown(d.UIHair2).at(0);
    // With both flags false, only a choice made from rightclick alone gives the left side; a check
    // of leftclick would find no side at all.
    d.rightclick = false;
    d.leftclick = false;
    d.PickAnimation();
    Node* copy = copyOf(s, left);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->worldPosition(), s.leftBubble->worldPosition());
    EXPECT_FALSE(d.ring2->activeSelf());
    EXPECT_TRUE(d.ring1->activeSelf());  // the other bubble's ring stays
    s.h.advance(0.5);
    EXPECT_EQ(DressStage::shown(d.Hairs), Names{left});
    EXPECT_EQ(d.LeftExpo->plays(), 1);
}

TEST_F(DressUpTest, NoActiveNodeOnThePickedSideMeansNoPickAtAll) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    ASSERT_TRUE(s.waitForChoice());
    // Hides the offered items, so the right side has nothing to copy. The counts below are taken
    // afterwards and serve as the baseline.
    d.offall();
    const std::size_t roots = s.h.world.roots().size();
    const int shakes = static_cast<int>(s.shakes.shakes.size());
    s.h.audio.clearPlays();
    d.rightclick = true;
    d.PickAnimation();
    // Longer than a whole flight and pulse, so a late effect would show up in the checks.
    s.h.advance(1.5);
    EXPECT_EQ(s.h.world.roots().size(), roots);
    EXPECT_EQ(static_cast<int>(s.shakes.shakes.size()), shakes);
    EXPECT_EQ(s.plays("tapuileftorrightsound"), 0);
    EXPECT_EQ(d.RightExpo->plays(), 0);
    EXPECT_EQ(d.State, 1);
    expectScale(s.rightBubble, 1);
}

TEST_F(DressUpTest, TheLowestActiveIndexIsPickedEvenUnderAHiddenParent) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    ASSERT_TRUE(s.waitForChoice());
    d.offall();
    // Switched on in the order 2, 1, so that the result tells the lowest index from the first one
    // activated. Hiding the parent next shows that the item's own flag decides, not whether it can
    // be seen.
    d.UIHair[2]->setActive(true);
    d.UIHair[1]->setActive(true);
    s.rightBubble->child(0)->setActive(false);  // the items' parent is hidden
    d.rightclick = true;
    d.PickAnimation();
    s.h.advance(0.5);
    EXPECT_EQ(DressStage::shown(d.Hairs), Names{d.UIHair[1]->name()});
}

TEST_F(DressUpTest, APickOutsideTheSixStepsLaunchesButNeverLands) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    ASSERT_TRUE(s.waitForChoice());
    const std::string picked = DressStage::shown(d.UIHair).at(0);
    const Names worn = DressStage::shown(d.Hairs);
    // State 7 follows the last step and has no clothes category. The launch half still runs, with
    // the bubble collapsing and one shake. The landing half does not: no smoke, no second shake,
    // no change of hair or State, and the copy stays where it started.
    d.State = 7;
    d.rightclick = true;
    d.PickAnimation();
    s.h.advance(1.5);
    Node* copy = copyOf(s, picked);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->worldPosition(), s.rightBubble->worldPosition());
    EXPECT_EQ(s.rightBubble->localScale(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(pickShakes(s), 1);
    EXPECT_EQ(d.SmokePOp->plays(), 0);
    EXPECT_EQ(DressStage::shown(d.Hairs), worn);
    EXPECT_EQ(d.State, 7);
}

TEST_F(DressUpTest, TheBubbleItemsNameIsWornNotTheCopysAndAnUnknownNameHidesTheCategory) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    ASSERT_TRUE(s.waitForChoice());
    // No hair carries the new name, so wearing it hides every hair, and the step still advances.
    for (Node* n : d.UIHair)
        if (n->activeSelf()) n->setName("mystery");
    s.tapRight();
    ASSERT_TRUE(s.runUntil([&] { return d.State == 2; }, 3));
    EXPECT_TRUE(DressStage::shown(d.Hairs).empty());
}

// A step from 1 to 6 and the side to tap in it.
struct StepCase {
    int step;
    bool right;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << "step " << c.step << (c.right ? ", right" : ", left"); }

class PickVariants : public DressUpTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PickVariants, EachStepWearsItsCategoryAndFliesToItsIcon) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    const int step = GetParam().step;
    // Walk to the step with left picks.
    for (int k = 1; k < step; ++k) {
        ASSERT_TRUE(s.waitForChoice());
        s.tapLeft();
        ASSERT_TRUE(s.runUntil([&] { return d.State == k + 1; }, 3));
    }
    ASSERT_TRUE(s.waitForChoice());
    // Row step - 1 holds the right bubble's list first and the left one's second, and the wardrobe
    // below follows the same row order. Step 4 on the left reads bubbles[3][1], UIAccories2, and
    // expects the item in wardrobe[3], Accsories.
    const StartUpDressController::Nodes* bubbles[][2] = {
        {&d.UIHair, &d.UIHair2},         {&d.UIDress, &d.UIDress2},
        {&d.UISkirt, &d.UISkirt2},       {&d.UIAccories, &d.UIAccories2},
        {&d.UIShoes, &d.UIShoes2},       {&d.UIExpersion, &d.UIExpersion2}};
    const StartUpDressController::Nodes* wardrobe[] = {&d.Hairs,     &d.DressTop, &d.Skirt,
                                                        &d.Accsories, &d.Shoes,    &d.Expersions};
    const bool right = GetParam().right;
    const std::string picked =
        DressStage::shown(*bubbles[step - 1][right ? 0 : 1]).at(0);
    right ? s.tapRight() : s.tapLeft();
    ASSERT_TRUE(s.runUntil([&] { return copyOf(s, picked) != nullptr; }, 2));
    Node* copy = copyOf(s, picked);
    Node* icon = d.UIbuttons[static_cast<std::size_t>(step - 1)];
    // Measured against the icon of this step when the copy is first seen and again 0.2 s later.
    // The copy is still in flight then; its pointer must not be used after the landing, which
    // destroys the node.
    const float before = distance(copy->worldPosition(), icon->worldPosition());
    s.h.advance(0.2);
    EXPECT_LT(distance(copy->worldPosition(), icon->worldPosition()), before);
    ASSERT_TRUE(s.runUntil([&] { return d.State == step + 1; }, 2));
    EXPECT_EQ(DressStage::shown(*wardrobe[step - 1]), Names{picked});
    EXPECT_TRUE(icon->child(2)->activeSelf());
}

// Odd steps go right and even steps left, so each step runs once and each side three times. The
// name generator turns the fourth case into Step4Left.
INSTANTIATE_TEST_SUITE_P(Dressup, PickVariants,
                         ::testing::Values(StepCase{1, true}, StepCase{2, false},
                                           StepCase{3, true}, StepCase{4, false},
                                           StepCase{5, true}, StepCase{6, false}),
                         [](const auto& info) {
                             return "Step" + std::to_string(info.param.step) +
                                    (info.param.right ? "Right" : "Left");
                         });

}  // namespace
}  // namespace dressup_test
