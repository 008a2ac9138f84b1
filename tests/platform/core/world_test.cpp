// The frame's phases as the game relies on them: creation before start,
// start before the first update, calls later, routines and tweens in scaled
// or real time, deferred destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/world.h"

namespace engine {
namespace {

std::vector<std::string> journal;

struct Probe : Controller {
    std::string tag;
    explicit Probe(std::string t) : tag(std::move(t)) {}
    void onCreate() override { journal.push_back(tag + ".create"); }
    void onEnable() override { journal.push_back(tag + ".enable"); }
    void onStart() override { journal.push_back(tag + ".start"); }
    void onUpdate() override { journal.push_back(tag + ".update"); }
    void onDisable() override { journal.push_back(tag + ".disable"); }
    void later() { journal.push_back(tag + ".later"); }
    void schedule(float s) { callLater(&Probe::later, s); }
    Routine waits(double scaled, double real) {
        journal.push_back(tag + ".r0");
        co_await waitSeconds(scaled);
        journal.push_back(tag + ".r1");
        co_await waitRealtime(real);
        journal.push_back(tag + ".r2");
    }
    void run(Routine r) { startRoutine(std::move(r)); }
    Tween& slide(Node& n, float x, float d) { return tweenLocalX(n, x, d); }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    void step(double seconds = 0.1, int frames = 1) {
        for (int i = 0; i < frames; ++i) world.frame(seconds, {});
    }
    World world;
};

TEST_F(WorldTest, EveryControllerIsCreatedBeforeAnyStartsAndStartsBeforeItsFirstUpdate) {
    world.openScene([](World& w) {
        w.createNode("a").add<Probe>("a");
        Node& b = w.createNode("b");
        b.add<Probe>("b");
        Node& c = w.createNode("c");
        c.add<Probe>("c");
        c.setActive(false);
    });
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.create", "b.create", "c.create", "a.enable",
                                                 "b.enable", "a.start", "b.start", "a.update",
                                                 "b.update"}));
    journal.clear();
    world.find("c")->setActive(true);
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"c.enable", "c.start", "a.update", "b.update",
                                                 "c.update"}));
}

TEST_F(WorldTest, CallsLaterRunOnceAfterScaledTimeAndStandStillAtTimeScaleZero) {
    Probe* p = nullptr;
    world.openScene([&](World& w) { p = &w.createNode("p").add<Probe>("p"); });
    step();
    journal.clear();
    p->schedule(0.3f);
    step(0.1, 2);
    EXPECT_TRUE(journal.empty() || journal.back() != "p.later");
    world.setTimeScale(0);
    step(0.1, 5);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.later"), 0);
    world.setTimeScale(1);
    step(0.1, 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.later"), 1);
    step(0.1, 5);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.later"), 1);
}

TEST_F(WorldTest, RoutineWaitsInScaledThenRealTime) {
    Probe* p = nullptr;
    world.openScene([&](World& w) { p = &w.createNode("p").add<Probe>("p"); });
    step();
    journal.clear();
    p->run(p->waits(0.2, 0.3));
    EXPECT_EQ(journal, std::vector<std::string>{"p.r0"});
    world.setTimeScale(0);
    step(0.1, 4);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.r1"), 0);
    world.setTimeScale(1);
    step(0.1, 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.r1"), 1);
    world.setTimeScale(0);  // real-time waits go on
    step(0.1, 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.r2"), 1);
}

TEST_F(WorldTest, DestroyingANodeDropsItsRoutinesCallsAndTweensCleanly) {
    Probe* p = nullptr;
    Node* target = nullptr;
    world.openScene([&](World& w) {
        p = &w.createNode("p").add<Probe>("p");
        target = &w.createNode("t");
    });
    step();
    bool completed = false;
    p->run(p->waits(0.2, 0.2));
    p->schedule(0.2f);
    p->slide(*target, 5, 0.2f).onComplete([&] { completed = true; });
    world.find("p")->destroy();
    world.find("t")->destroy();
    journal.clear();
    step(0.1, 5);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(completed);
    EXPECT_EQ(world.runningRoutines(), 0u);
    EXPECT_EQ(world.pendingCalls(), 0u);
    EXPECT_EQ(world.find("p"), nullptr);
}

}  // namespace
}  // namespace engine
