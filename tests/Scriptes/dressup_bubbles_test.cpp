// The choice bubbles: grow, present, pop away, the impact rule, the "or"
// line, opening the taps, and the girl's clip reaching the pick.
#include <functional>

#include "dressup_fixture.h"

namespace dressup_test {
namespace {

// A stage whose companion stays still: the tests call the bubble events.
class BubbleTest : public DressUpTest {
protected:
    // Shakes recorded while the scene opens are dropped, so a test sees only those it causes
    // itself.
    void SetUp() override {
        DressUpTest::SetUp();
        s.open();
        s.shakes.shakes.clear();
    }
    // The scale comes out of an animation in floats, hence the small tolerance. z is not compared.
    void expectScale(const Node* n, float xy) {
        EXPECT_NEAR(n->localScale().x, xy, 1e-4f) << n->name();
        EXPECT_NEAR(n->localScale().y, xy, 1e-4f) << n->name();
    }
    // Children 1 and 2 are the contents that are shown and hidden together, so a bubble needs at
    // least three children here.
    bool childrenShown(const Node* bubble) {
        return bubble->child(1)->activeSelf() && bubble->child(2)->activeSelf();
    }
    DressStage s;
};

TEST_F(BubbleTest, TheRingsAreHiddenWhenTheBubblesStart) {
    EXPECT_FALSE(s.dress->ring1->activeSelf());
    EXPECT_FALSE(s.dress->ring2->activeSelf());
}

TEST_F(BubbleTest, GrowingTwiceWithoutAPopPlaysTheImpactsOnce) {
    auto& b = *s.bubbles;
    b.IncreaseAllSize();
    s.h.advance(0.3);
    // The first growth has finished and no pop has come between, so onetime is still set and holds
    // back a second round of impacts.
    b.IncreaseAllSize();
    s.h.advance(0.3);
    EXPECT_EQ(b.impact3->plays(), 1);
    EXPECT_EQ(b.impact4->plays(), 1);
    EXPECT_TRUE(b.onetime);
    EXPECT_TRUE(b.ring1->activeSelf());
    EXPECT_TRUE(b.ring2->activeSelf());
    expectScale(s.rightBubble, 1);
    expectScale(s.leftBubble, 1);
    ASSERT_EQ(s.shakes.shakes.size(), 2u);
    for (const auto& shake : s.shakes.shakes) {
        EXPECT_EQ(shake.intensity, 0.1f);
        EXPECT_EQ(shake.time, 0.2f);
    }
}

// The pointer to member lets one test body run both pops; loud selects which timing and effects
// are expected.
struct PopCase {
    const char* name;
    void (BubbleAnimation::*pop)();
    bool loud;  // pop sound and bursts
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const PopCase& c, std::ostream* os) { *os << c.name; }

class PopAways : public BubbleTest, public ::testing::WithParamInterface<PopCase> {};

TEST_P(PopAways, APopHidesTheContentsAndReArmsTheImpacts) {
    auto& b = *s.bubbles;
    b.IncreaseAllSize();
    // Presenting the right side shows the contents of both bubbles, which gives the pop something
    // to hide.
    b.IncreaseRightSize();
    s.h.advance(0.5);
    ASSERT_TRUE(childrenShown(s.rightBubble));
    s.h.audio.clearPlays();
    (b.*GetParam().pop)();
    // Checked before any frame runs: both pops clear the flag and hide the contents at once, even
    // though the loud one still has to shrink the bubbles.
    EXPECT_FALSE(b.onetime);
    EXPECT_FALSE(s.rightBubble->child(1)->activeSelf());
    EXPECT_FALSE(s.leftBubble->child(2)->activeSelf());
    if (GetParam().loud) {
        expectScale(s.rightBubble, 1);  // takes 0.12 s
        s.h.advance(0.2);
        EXPECT_EQ(s.plays("Expo"), 1);
        EXPECT_EQ(b.Impact1->plays(), 1);
        EXPECT_EQ(b.Impact2->plays(), 1);
    } else {
        // The silent pop gets a single frame, in which the bubbles must already be at zero with no
        // sound or burst.
        s.h.frame();
        EXPECT_EQ(s.plays("Expo"), 0);
        EXPECT_EQ(b.Impact1->plays(), 0);
    }
    expectScale(s.rightBubble, 0);
    expectScale(s.leftBubble, 0);
    b.IncreaseAllSize();
    // One play came before the pop and one after it. The count would stay at 1 if the pop had left
    // onetime set.
    EXPECT_EQ(b.impact3->plays(), 2);
    EXPECT_EQ(b.impact4->plays(), 2);
}

INSTANTIATE_TEST_SUITE_P(Dressup, PopAways,
                         ::testing::Values(PopCase{"Loud", &BubbleAnimation::DecreasAllSize, true},
                                           PopCase{"Silent", &BubbleAnimation::DecreasAllSize2,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BubbleTest, TheSilentPopIsImmediate) {
    s.rightBubble->setLocalScale({1, 1, 1});
    // No frame runs between this call and the checks, so the scale has to be set directly and not
    // by an animation.
    s.bubbles->DecreasAllSize2();
    expectScale(s.rightBubble, 0);
    expectScale(s.leftBubble, 0);
}

TEST_F(BubbleTest, TheLeftPresentationSaysOrFourTenthsLaterWhateverHappensBetween) {
    auto& b = *s.bubbles;
    s.h.audio.clearPlays();
    b.IncreaseLeftSize();
    s.h.advance(0.1);
    // The left presentation began 0.1 s ago. Neither presenting the right side nor popping both
    // bubbles may cancel the pending "or" line: it is still silent at 0.3 s and has played by 0.5
    // s.
    b.IncreaseRightSize();
    b.DecreasAllSize();
    s.h.advance(0.2);
    EXPECT_EQ(s.plays("Voiceleft"), 1);
    EXPECT_EQ(s.plays("VoiceOr"), 0);
    s.h.advance(0.2);
    EXPECT_EQ(s.plays("VoiceOr"), 1);
    EXPECT_EQ(s.plays("VoiceRight"), 1);
}

// leftSwells picks the bubble that overshoots. showsChildren tells whether the call turns on the
// contents of both bubbles or leaves them hidden.
struct SwellCase {
    const char* name;
    void (BubbleAnimation::*present)();
    bool leftSwells;
    bool showsChildren;
    const char* voice;
};
void PrintTo(const SwellCase& c, std::ostream* os) { *os << c.name; }

class Presentations : public BubbleTest, public ::testing::WithParamInterface<SwellCase> {};

TEST_P(Presentations, ThePresentedBubbleSwellsAndTheOtherSettles) {
    auto& b = *s.bubbles;
    const SwellCase& c = GetParam();
    Node* swelling = c.leftSwells ? s.leftBubble : s.rightBubble;
    Node* other = c.leftSwells ? s.rightBubble : s.leftBubble;
    // The contents are hidden first, so any that show after the call were turned on by it.
    for (Node* bubble : {s.rightBubble, s.leftBubble})
        for (std::size_t k : {1u, 2u}) bubble->child(k)->setActive(false);
    s.h.audio.clearPlays();
    (b.*c.present)();
    EXPECT_EQ(childrenShown(s.rightBubble), c.showsChildren);
    EXPECT_EQ(childrenShown(s.leftBubble), c.showsChildren);
    float peak = 0;
    // The overshoot lies between two resting sizes, so the largest scale is collected frame by
    // frame. No frame has to land exactly on the top, which is why the peak is compared with a
    // tolerance of 0.05.
    for (int i = 0; i < 30; ++i) {
        s.h.frame();
        peak = std::max(peak, swelling->localScale().x);
    }
    EXPECT_NEAR(peak, 1.3f, 0.05f);
    expectScale(swelling, 1);
    expectScale(other, 1);
    EXPECT_EQ(s.plays(c.voice), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Dressup, Presentations,
    ::testing::Values(SwellCase{"Left", &BubbleAnimation::IncreaseLeftSize, true, false, "Voiceleft"},
                      SwellCase{"Right", &BubbleAnimation::IncreaseRightSize, false, true,
                                "VoiceRight"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenCase {
    const char* name;
    bool named;  // ClickAbless, else notClickAbless
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenTaps : public BubbleTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTaps, BothClickEventsOpenTheTaps) {
    s.h.advance(1.1);  // the step began and closed the taps
    // Closed by hand, so that an open state afterwards can only come from the event.
    s.dress->ClickAbles = false;
    if (GetParam().named)
        s.bubbles->ClickAbless();
    else
        s.bubbles->notClickAbless();
    EXPECT_TRUE(s.dress->ClickAbles);
}

INSTANTIATE_TEST_SUITE_P(Dressup, OpenTaps,
                         ::testing::Values(OpenCase{"ClickAbless", true},
                                           OpenCase{"notClickAbless", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BubbleTest, TheGirlsPassFunc2AlwaysReachesThePick) {
    ASSERT_TRUE(s.waitForChoice());
    // The launched copy is a new root node of the world, so one more root shows that the event
    // reached the pick.
    const std::size_t roots = s.h.world.roots().size();
    // Set directly in place of a tap, so the clip event alone has to carry the pick through.
    s.dress->rightclick = true;
    s.girlAnim->fire("PassFunc2");  // no tap was made
    EXPECT_EQ(s.h.world.roots().size(), roots + 1);  // the copy was launched
}

TEST_F(BubbleTest, WithNoDressUpControllerTheEventsAreLoggedAndSkipped) {
    DressStage bare;
    bare.open();
    bare.dress->node().destroy();
    // The destroyed controller has to be gone before the events fire, and a frame completes that.
    bare.h.frame();
    engine::log::LogCapture log;
    bare.bubbles->ClickAbless();
    bare.girlAnim->fire("PassFunc2");
    int skipped = 0;
    for (const auto& line : log.lines())
        if (line.find("skipped") != std::string::npos) ++skipped;
    // One line for each of the two events; the log capture began after the controller was removed.
    EXPECT_EQ(skipped, 2);
}

}  // namespace
}  // namespace dressup_test
