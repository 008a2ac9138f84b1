// The character's animations as the game relies on them: events call the
// right controller exactly once per pass (also across a long frame),
// triggers play once and queue, bool flags loop, tracks move the parts;
// particle bursts fly and die.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/anim/anim.h"
#include "platform/core/controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace engine {
namespace {

// Relay methods append tagged entries to one shared journal, which tests read back to learn which
// handlers ran, how often and in what order. The Character fixture puts an AnimController and a
// Relay on one node of a World stepped by hand: a test sets a trigger or flag, advances time, then
// checks the journal and the current clip. The journal outlives a single test, so the fixture's
// constructor empties it first. The track and particle tests build their own World and check
// nodes, sprites and particles directly.
std::vector<std::string> journal;

// The tag keeps two relays apart when both take the same event, as in the destroyed controller
// test.
struct Relay : Controller {
    std::string tag;
    explicit Relay(std::string t = "relay") : tag(std::move(t)) {}
    void PassFunc2() { journal.push_back(tag + ".PassFunc2"); }
    void first() { journal.push_back(tag + ".first"); }
    void second() { journal.push_back(tag + ".second"); }
    void step() { journal.push_back(tag + ".step"); }
};

AnimClip clip(const std::string& name, float length, bool loop = false) {
    AnimClip c;
    c.name = name;
    c.length = length;
    c.loop = loop;
    return c;
}

// A character with an idle loop, "right"/"left" trigger states and a
// "dance" bool state; the relay on the same node takes the events.
struct Character : ::testing::Test {
    World world;
    Node* girl = nullptr;
    AnimController* anim = nullptr;
    Relay* relay = nullptr;

    Character() {
        journal.clear();
        world.openScene([this](World& w) {
            girl = &w.createNode("Girl");
            girl->createChild("Arm").add<SpriteRenderer>();
            anim = &girl->add<AnimController>();
            relay = &girl->add<Relay>();
            anim->setIdle(clip("idle", 1, true));
            anim->addTriggerState("right", clip("right", 0.5f).event(0.3f, "PassFunc2"));
            anim->addTriggerState("left", clip("left", 0.4f).event(0.2f, "PassFunc2"));
            anim->addBoolState("dance", clip("dance", 0.25f, true).event(0.1f, "step"));
            anim->on(*relay, "PassFunc2", &Relay::PassFunc2);
            anim->on(*relay, "step", &Relay::step);
        });
        // One 1/60 s step is already behind every test when its body starts, so clip times are
        // counted from the trigger or flag and not from the world's start.
        frame();
    }
    void frame(double dt = 1.0 / 60) { world.frame(dt, {}); }
    // Frames of 10 ms for `seconds`.
    void run(double seconds) {
        // A quotient such as 0.29 / 0.01 need not come out as exactly 29, and truncating it could
        // lose a frame; rounding keeps the frame counts exact for the tests that stop 10 ms short
        // of an event.
        for (long long i = std::llround(seconds / 0.01); i > 0; --i) frame(0.01);
    }
    int count(const std::string& entry) const {
        return int(std::count(journal.begin(), journal.end(), entry));
    }
};

TEST_F(Character, AnEventFiresOnceAtItsTimeAndCallsItsController) {
    EXPECT_EQ(anim->currentClip(), "idle");
    anim->setTrigger("right");
    // 29 frames end at 0.29 s, just short of the event at 0.3 s; the two frames of the next run
    // carry the clip to 0.31 s, past it.
    run(0.29);
    EXPECT_EQ(anim->currentClip(), "right");
    EXPECT_TRUE(journal.empty()) << "not before its time";
    run(0.02);
    EXPECT_EQ(journal, (std::vector<std::string>{"relay.PassFunc2"}));
    run(0.5);
    EXPECT_EQ(count("relay.PassFunc2"), 1) << "once per pass";
    EXPECT_EQ(anim->currentClip(), "idle") << "a trigger state goes back to idle";
}

TEST_F(Character, AnEventFiresOnceAcrossOneLongFrame) {
    anim->setTrigger("right");
    anim->speed = 30;  // one 1/30 s frame covers the whole 0.5 s clip and more
    frame(1.0 / 30);
    EXPECT_EQ(journal, (std::vector<std::string>{"relay.PassFunc2"}));
    EXPECT_EQ(anim->currentClip(), "idle");
    // The speed is still 30, so another full second of clip time goes by; the finished trigger
    // state must not fire again from it.
    frame(1.0 / 30);
    EXPECT_EQ(count("relay.PassFunc2"), 1);
}

TEST_F(Character, ALoopingClipFiresOnEveryPassEvenWithinOneFrame) {
    anim->setBool("dance", true);
    run(0.5);  // two passes of 0.25 s
    EXPECT_EQ(count("relay.step"), 2);
    anim->speed = 20;
    // The events sit at 0.1 s of each 0.25 s pass, well away from the loop point, so small
    // rounding errors in the clip time cannot change the count: 2 from the first run plus 4 here.
    frame(0.05);  // one frame of 1 s of clip time: four passes
    EXPECT_EQ(count("relay.step"), 6);
    EXPECT_EQ(anim->currentClip(), "dance");
}

TEST_F(Character, EventsFireInTimeOrderWhateverOrderTheyWereAdded) {
    // The later event is added first on purpose. At speed 100 the 0.02 s frame covers 2 s of clip
    // time, so both events fall due in the same frame and only sorting by time can put "first"
    // ahead.
    anim->addTriggerState("action", clip("action", 1).event(0.6f, "second").event(0.2f, "first"));
    anim->on(*relay, "first", &Relay::first);
    anim->on(*relay, "second", &Relay::second);
    anim->setTrigger("action");
    anim->speed = 100;
    frame(0.02);
    EXPECT_EQ(journal, (std::vector<std::string>{"relay.first", "relay.second"}));
}

TEST_F(Character, ATriggerSetDuringAnotherWaitsForItsEnd) {
    anim->setTrigger("right");
    run(0.1);
    anim->setTrigger("left");
    anim->setTrigger("left");  // set twice, played once
    EXPECT_EQ(anim->currentClip(), "right");
    run(0.45);
    EXPECT_EQ(anim->currentClip(), "left");
    // "left" began about 0.05 s before this run and lasts 0.4 s, so it is over by now. Had the
    // second setTrigger queued another pass, "left" would still be playing here, before its second
    // event, and only the clip check would notice.
    run(0.45);
    EXPECT_EQ(anim->currentClip(), "idle");
    EXPECT_EQ(count("relay.PassFunc2"), 2) << "right's event, then left's";
}

TEST_F(Character, ABoolFlagLoopsItsStateWhileTrue) {
    anim->setBool("dance", true);
    EXPECT_TRUE(anim->getBool("dance"));
    run(2);
    EXPECT_EQ(anim->currentClip(), "dance");
    anim->setTrigger("right");
    run(0.1);
    EXPECT_EQ(anim->currentClip(), "right") << "a trigger takes over the loop";
    run(0.5);
    EXPECT_EQ(anim->currentClip(), "dance") << "and the flag brings it back";
    anim->setBool("dance", false);
    // The loop came back about 0.1 s ago, so these 0.05 s end inside its 0.25 s pass: clearing the
    // flag has to end the state at once, without waiting for the pass to finish.
    run(0.05);
    EXPECT_EQ(anim->currentClip(), "idle");
    EXPECT_FALSE(anim->getBool("nothing"));
}

TEST_F(Character, AHandlerOfADestroyedControllerIsSkipped) {
    Node& other = world.createNode("Bubble");
    auto& gone = other.add<Relay>("bubble");
    // Both relays now take the same event, and nothing unregisters this one later; the controller
    // itself has to pass over it.
    anim->on(gone, "PassFunc2", &Relay::PassFunc2);
    other.destroy();  // pending until the end of the frame: already skipped
    anim->fire("PassFunc2");
    EXPECT_EQ(journal, (std::vector<std::string>{"relay.PassFunc2"}));
    frame();
    journal.clear();
    // The frame has ended, so `gone` must not be touched any more; only the registration made with
    // it is exercised here.
    anim->fire("PassFunc2");
    EXPECT_EQ(journal, (std::vector<std::string>{"relay.PassFunc2"})) << "after release too";
}

TEST_F(Character, AnEventNobodyTakesIsLoggedOnce) {
    log::LogCapture capture;
    anim->addTriggerState("action", clip("action", 0.2f).event(0.1f, "Nobody"));
    for (int i = 0; i < 3; ++i) {
        anim->setTrigger("action");
        // 0.3 s outlasts the 0.2 s clip, so each round plays it in full and the untaken event
        // comes up three times for a single log line.
        run(0.3);
    }
    int lines = 0;
    for (const auto& line : capture.lines()) lines += line.find("Nobody") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(Character, AnimationsStandStillAtTimeScaleZero) {
    anim->setTrigger("right");
    world.setTimeScale(0);
    // At normal scale this second would pass both the event and the end of the clip. The trigger
    // set beforehand stays pending, and the 0.35 s after the pause are enough to reach 0.3 s.
    run(1);
    EXPECT_TRUE(journal.empty());
    world.setTimeScale(1);
    run(0.35);
    EXPECT_EQ(count("relay.PassFunc2"), 1);
}

TEST(AnimTracksTest, TracksMoveScaleTurnFadeAndShowTheParts) {
    World world;
    Node& girl = world.createNode("Girl");
    Node& arm = girl.createChild("Body").createChild("Arm");
    auto& armSprite = arm.add<SpriteRenderer>();
    Node& label = girl.createChild("Label");
    auto& labelImage = label.add<ui::Image>();
    auto& anim = girl.add<AnimController>();
    AnimClip c = clip("wave", 1);
    // Keys are pairs of time and value, and paths lead down from the node holding the
    // AnimController. "Missing" matches no child, so the other tracks must keep working beside one
    // without a target.
    c.key("", AnimProperty::positionX, {{0, 0}, {1, 10}})
        .key("", AnimProperty::scaleXY, {{0, 1}, {1, 2}})
        .key("Body/Arm", AnimProperty::rotation, {{0, 0}, {1, 90}})
        .key("Body/Arm", AnimProperty::alpha, {{0, 1}, {1, 0}})
        .key("Label", AnimProperty::alpha, {{0, 0}, {1, 1}})
        .key("Label", AnimProperty::active, {{0, 1}, {0.6f, 0}})
        .key("Missing", AnimProperty::positionY, {{0, 1}});
    anim.addTriggerState("wave", c);
    anim.setTrigger("wave");

    // Values between keys are eased by 3t² - 2t³: t = 0.25 gives 0.1875 - 0.03125 = 0.15625, so x
    // is 1.5625 and the scale 1.15625. The label is still shown at 0.5 s and hidden at 0.75 s,
    // after its key at 0.6 s.
    struct Sample {
        double after;  // seconds since the trigger
        float x, scale, rotation, armAlpha;
        bool labelShown;
    } samples[] = {
        {0.25, 10 * 0.15625f, 1.15625f, 90 * 0.15625f, 1 - 0.15625f, true},  // smoothstep(0.25)
        {0.5, 5, 1.5f, 45, 0.5f, true},
        {0.75, 10 * 0.84375f, 1.84375f, 90 * 0.84375f, 1 - 0.84375f, false},
    };
    double elapsed = 0;
    for (const Sample& s : samples) {
        // Only the time since the previous sample is stepped, five frames of 0.05 s for each row.
        for (long long i = std::llround((s.after - elapsed) / 0.05); i > 0; --i) world.frame(0.05, {});
        elapsed = s.after;
        EXPECT_NEAR(girl.localPosition().x, s.x, 1e-3) << s.after;
        EXPECT_NEAR(girl.localScale().x, s.scale, 1e-3) << s.after;
        EXPECT_NEAR(girl.localScale().y, s.scale, 1e-3) << s.after;
        EXPECT_NEAR(arm.rotationZ(), s.rotation, 1e-3) << s.after;
        EXPECT_NEAR(armSprite.color.a, s.armAlpha, 1e-3) << s.after;
        EXPECT_EQ(label.activeSelf(), s.labelShown) << s.after;
    }
    // The label has been inactive since its 0.6 s key, yet its alpha track goes on being applied.
    EXPECT_NEAR(labelImage.color.a, 0.84375f, 1e-3);
}

TEST(ParticlesTest, ABurstFliesFromTheNodeAndDies) {
    World world;
    Node& spot = world.createNode("Sparkle");
    spot.setLocalPosition({2, 1, 0});
    auto& particles = spot.add<Particles>();
    particles.settings.count = 12;
    particles.settings.lifetimeMin = 0.4f;
    particles.settings.lifetimeMax = 0.8f;
    particles.settings.speedMin = particles.settings.speedMax = 2;
    particles.settings.gravity = -4;
    particles.play();
    ASSERT_EQ(particles.particles().size(), 12u);
    EXPECT_EQ(particles.plays(), 1);
    for (const auto& p : particles.particles()) {
        EXPECT_EQ(p.position, (Vec3{2, 1, 0}));
        EXPECT_NEAR(std::hypot(p.velocity.x, p.velocity.y), 2, 1e-4);
        EXPECT_GE(p.lifetime, 0.4f);
        EXPECT_LE(p.lifetime, 0.8f);
        EXPECT_FLOAT_EQ(particles.sizeOf(p), particles.settings.sizeStart);
        EXPECT_FLOAT_EQ(particles.alphaOf(p), particles.settings.alphaStart);
    }
    // Copied before the frame because stepping changes the particle in place; gravity of -4 over
    // 0.1 s takes 0.4 off the velocity.
    const float vy0 = particles.particles()[0].velocity.y;
    world.frame(0.1, {});
    EXPECT_NEAR(particles.particles()[0].velocity.y, vy0 - 0.4f, 1e-4) << "gravity pulls";

    particles.play();  // a second burst adds to the first
    EXPECT_EQ(particles.particles().size(), 24u);
    // After these frames the first burst is about 0.8 s old, the longest lifetime allowed, and the
    // second 0.7 s. Three more frames bring the second to 1.0 s, so nothing can be left.
    for (int i = 0; i < 7; ++i) world.frame(0.1, {});
    for (const auto& p : particles.particles()) EXPECT_LT(p.age, p.lifetime);
    EXPECT_LT(particles.particles().size(), 24u);
    for (int i = 0; i < 3; ++i) world.frame(0.1, {});
    EXPECT_FALSE(particles.isPlaying()) << "all dropped after their lifetime";
}

TEST(ParticlesTest, AHiddenEmitterShowsNothingAndDrawsNoGameRandomness) {
    World world;
    Node& spot = world.createNode("Hearts");
    auto& particles = spot.add<Particles>();
    spot.setActive(false);
    particles.play();
    EXPECT_FALSE(particles.isPlaying());
    spot.setActive(true);

    // A fresh generator seeded with 1 predicts the world's first draw. This holds only while a
    // default World starts from the same seed and nothing has drawn from it before, so a draw by
    // play() would shift the result.
    Random reference(1);
    const int expected = reference.randomInt(0, 1000000);
    particles.play();
    EXPECT_EQ(world.random().randomInt(0, 1000000), expected) << "particles use the effects generator";
}

}  // namespace
}  // namespace engine
