// Tweens as the game's chains use them: zero-length ones, start delays,
// completion callbacks that start the next step, targets that go away, the
// stopped clock and a stalled frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/easing.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// Passes each call on to the tween methods of Controller, so the tests can start tweens from
// outside. The tweens belong to this component, and destroying its node drops them.
struct Mover : Controller {
    Tween& localX(Node& n, float x, float d) { return tweenLocalX(n, x, d); }
    Tween& position(Node& n, Vec3 p, float d) { return tweenPosition(n, p, d); }
    Tween& scale(Node& n, Vec3 s, float d) { return tweenScale(n, s, d); }
    Tween& scaleX(Node& n, float s, float d) { return tweenScaleX(n, s, d); }
    Tween& value(const Component& c, float* v, float to, float d) {
        // Both functions hold the pointer itself, so the float must live as long as the tween can
        // run. Passing the component that contains it ties the two together: when that component
        // goes, the tween is dropped.
        return tweenValue(c, [v] { return *v; }, [v](float x) { *v = x; }, to, d);
    }
};

// Something with a value on a node, as an image's alpha is.
struct Faded : Component {
    float alpha = 1;
};

class TweenTest : public ::testing::Test {
protected:
    // Ends with one frame, so the new nodes have been through an update before a test starts its
    // tweens. One test calls this again to get a fresh owner and target in the same world.
    void SetUp() override {
        owner = &world.createNode("owner");
        mover = &owner->add<Mover>();
        target = &world.createNode("target");
        frame();
    }
    // With the default step of 0.1 a tween of 0.2 seconds is half way after one frame and finished
    // after two; the tests count on this.
    void frame(double dt = 0.1) { world.frame(dt, {}); }

public:
    // Public because the removal functions in a test below reach the owner through a TweenTest
    // reference, which protected access from a derived test class does not allow.
    World world;
    Node* owner = nullptr;
    Mover* mover = nullptr;
    Node* target = nullptr;
};

TEST_F(TweenTest, AZeroLengthTweenCompletesOnTheNextUpdateNotAtOnce) {
    int done = 0;
    mover->localX(*target, 4, 0).onComplete([&] { ++done; });
    EXPECT_EQ(target->localPosition().x, 0);
    EXPECT_EQ(done, 0);
    frame();
    EXPECT_EQ(target->localPosition().x, 4);
    EXPECT_EQ(done, 1);
    frame();
    EXPECT_EQ(done, 1);
    // A finished tween leaves the running list, so it can neither move its target nor call back
    // again.
    EXPECT_EQ(world.tweens().running(), 0u);
}

TEST_F(TweenTest, EachKindMovesItsOwnValueToTheTarget) {
    Node& parent = world.createNode("parent");
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalScale({2, 2, 1});
    Node& child = parent.createChild("child");
    auto& faded = child.add<Faded>();
    // The target is a world position. Under a parent at x = 10 with scale 2, world x = 12 is local
    // x = (12 - 10) / 2 = 1, as checked at the end.
    mover->position(child, {12, 4, 0}, 0.2f);
    mover->scale(*target, {3, 3, 1}, 0.2f);
    mover->value(faded, &faded.alpha, 0, 0.2f);
    Node& other = world.createNode("other");
    other.setLocalScale({1, 5, 1});
    mover->scaleX(other, 2, 0.2f);
    frame();
    // Half way in time is three quarters of the way with the default easing.
    EXPECT_FLOAT_EQ(faded.alpha, 1 - easeOutQuad(0.5f));
    // easeOutQuad(0.5) is 0.75, so the scale is 1 + 2 * 0.75 = 2.5 at half time, and the alpha
    // above is 0.25.
    EXPECT_FLOAT_EQ(target->localScale().x, 1 + 2 * easeOutQuad(0.5f));
    frame();
    EXPECT_NEAR(child.worldPosition().x, 12, 1e-5);
    EXPECT_NEAR(child.worldPosition().y, 4, 1e-5);
    EXPECT_NEAR(child.localPosition().x, 1, 1e-5);  // moved in world space under the parent
    EXPECT_EQ(target->localScale(), (Vec3{3, 3, 1}));
    // The y scale of 5 shows that tweening x leaves the other axes as they were.
    EXPECT_EQ(other.localScale(), (Vec3{2, 5, 1}));
    EXPECT_EQ(faded.alpha, 0);
}

TEST_F(TweenTest, ADelayedTweenTakesItsStartValueWhenTheDelayIsOver) {
    target->setLocalPosition({1, 0, 0});
    bool done = false;
    mover->localX(*target, 3, 0.2f).setDelay(0.2f).onComplete([&] { done = true; });
    frame();
    target->setLocalPosition({2, 0, 0});  // moved by something else meanwhile
    frame();                              // the delay ends: starts from 2
    EXPECT_FLOAT_EQ(target->localPosition().x, 2);
    frame();
    // Runs from 2 to 3, so half time gives 2.75. Had the start been taken when the tween was made,
    // at x = 1, it would be 2.5.
    EXPECT_FLOAT_EQ(target->localPosition().x, 2 + easeOutQuad(0.5f));
    EXPECT_FALSE(done);
    frame();
    EXPECT_FLOAT_EQ(target->localPosition().x, 3);
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, ACompletionChainRunsStepAfterStep) {
    std::vector<std::string> steps;
    // Each callback starts the next tween while the tweens are being updated. The new one first
    // advances in the following frame, so the steps land on three successive frames, and even the
    // zero-length third step waits for its own.
    mover->localX(*target, 1, 0.1f).onComplete([&] {
        steps.push_back("first at " + std::to_string(world.time().frameCount));
        mover->localX(*target, 2, 0.1f).onComplete([&] {
            steps.push_back("second at " + std::to_string(world.time().frameCount));
            mover->localX(*target, 5, 0).onComplete(
                [&] { steps.push_back("third at " + std::to_string(world.time().frameCount)); });
        });
    });
    const long long start = world.time().frameCount;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(steps, (std::vector<std::string>{"first at " + std::to_string(start + 1),
                                               "second at " + std::to_string(start + 2),
                                               "third at " + std::to_string(start + 3)}));
    EXPECT_EQ(target->localPosition().x, 5);
}

TEST_F(TweenTest, ATweenWhoseTargetOrOwnerGoesAwayIsDroppedWithoutCallingBack) {
    struct Case {
        const char* what;
        bool onChild;  // the tweened node is a child of "holder"
        std::function<void(TweenTest&, Node& holder, Node& tweened)> remove;
    };
    const std::vector<Case> cases = {
        {"target destroyed", false, [](TweenTest&, Node&, Node& t) { t.destroy(); }},
        {"target's parent destroyed", true, [](TweenTest&, Node& h, Node&) { h.destroy(); }},
        {"owner destroyed", false, [](TweenTest& f, Node&, Node&) { f.owner->destroy(); }},
    };
    for (const auto& c : cases) {
        // The tweens last two frames. With one frame run first, the removal comes just before the
        // update that would complete them; without it, before they have moved at all.
        for (bool sameFrame : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (sameFrame ? ", in its last frame" : ", before"));
            // The last case destroys the owner, so each round needs a new one before it can start
            // tweens.
            SetUp();
            Node& holder = world.createNode("holder");
            // For the cases without a child the holder itself is tweened, and both references name
            // the same node.
            Node& tweened = c.onChild ? holder.createChild("tweened") : holder;
            auto& faded = tweened.add<Faded>();
            int done = 0;
            mover->localX(tweened, 5, 0.2f).onComplete([&] { ++done; });
            mover->value(faded, &faded.alpha, 0, 0.2f).onComplete([&] { ++done; });
            // Removed during the frame before the one in which the tweens
            // would complete, or before they first moved.
            if (sameFrame) frame();
            c.remove(*this, holder, tweened);
            frame();
            frame();
            EXPECT_EQ(done, 0);
            EXPECT_EQ(world.tweens().running(), 0u);
        }
    }
}

// Stopped time uses up neither the delay nor the duration. After ten still frames the tween needs
// its full 0.1 + 0.2 seconds, which is three frames.
TEST_F(TweenTest, TweensStandStillWhileTheClockIsStopped) {
    bool done = false;
    mover->localX(*target, 1, 0.2f).setDelay(0.1f).onComplete([&] { done = true; });
    world.setTimeScale(0);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(target->localPosition().x, 0);
    EXPECT_FALSE(done);
    world.setTimeScale(1);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, AStalledFrameAdvancesATweenByAtMostTheDeltaCap) {
    mover->localX(*target, 1, 1.0f);
    frame(5.0);  // the game hitched for five seconds
    // The cap is read from the world, not written as a number, so the test holds for any cap below
    // the tween's one second.
    const float cap = world.time().maximumDeltaTime;
    EXPECT_FLOAT_EQ(world.time().deltaTime, cap);
    EXPECT_NEAR(target->localPosition().x, easeOutQuad(cap / 1.0f), 1e-5);
    EXPECT_LT(target->localPosition().x, 1);
}

TEST(Easing, EndsAndMiddles) {
    struct Case {
        float (*ease)(float);
        float t, expected;
    };
    // The middle values tell the curves apart: at 0.5 the out curve gives 1 - 0.5 * 0.5 = 0.75,
    // and at 0.25 the in-out curve gives 2 * 0.25 * 0.25 = 0.125. Its value of 0.5 at 0.5 is where
    // its two halves must meet.
    const std::vector<Case> cases = {
        {easeLinear, 0, 0},       {easeLinear, 0.25f, 0.25f},   {easeLinear, 1, 1},
        {easeOutQuad, 0, 0},      {easeOutQuad, 0.5f, 0.75f},   {easeOutQuad, 1, 1},
        {easeInOutQuad, 0, 0},    {easeInOutQuad, 0.25f, 0.125f}, {easeInOutQuad, 0.5f, 0.5f},
        {easeInOutQuad, 1, 1},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.ease(c.t), c.expected) << c.t;
}

}  // namespace
}  // namespace engine
