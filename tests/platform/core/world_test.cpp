// The frame's phases as the game relies on them: creation before start,
// start before the first update, calls later, routines and tweens in scaled
// or real time, deferred destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// Every probe appends here, so one list shows the order of callbacks across nodes. It outlives a
// single test, which is why the fixture empties it in SetUp.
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
    // Both durations are taken by value, so the coroutine keeps its own copies after the caller
    // has returned. The entries mark how far the body has come: started, past the scaled wait,
    // past the real one.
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
    // The length given here is real time. The world applies its time scale itself, so a stopped
    // clock still gets 0.1 s frames.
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
    // The calls are grouped by phase, not by node. Running each node through its phases in turn
    // would put a.start ahead of b.create, and a start could no longer rely on what other
    // controllers set up at creation.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.create", "b.create", "c.create", "a.enable",
                                                 "b.enable", "a.start", "b.start", "a.update",
                                                 "b.update"}));
    journal.clear();
    world.find("c")->setActive(true);
    step();
    // c.start comes ahead of a.update although c is last in the scene: a late start is finished
    // before the frame's updates begin. Creation is not repeated.
    EXPECT_EQ(journal, (std::vector<std::string>{"c.enable", "c.start", "a.update", "b.update",
                                                 "c.update"}));
}

// A component that is not a controller (a sound that plays when its node
// first shows) hears of its activation even in a scene with no controller.
struct ActivationProbe : Component {
    int activations = 0;
    void onActiveChanged(bool active) override { activations += active ? 1 : 0; }
};

TEST_F(WorldTest, ASceneWithoutControllersStillActivatesItsComponents) {
    ActivationProbe* shown = nullptr;
    ActivationProbe* hidden = nullptr;
    world.openScene([&](World& w) {
        shown = &w.createNode("shown").add<ActivationProbe>();
        Node& h = w.createNode("hidden");
        hidden = &h.add<ActivationProbe>();
        h.setActive(false);
    });
    step();
    EXPECT_EQ(shown->activations, 1);
    EXPECT_EQ(hidden->activations, 0);
    world.find("hidden")->setActive(true);
    // No step lies between setActive and this check, so the component has to be told inside the
    // setActive call itself.
    EXPECT_EQ(hidden->activations, 1);
}

TEST_F(WorldTest, CallsLaterRunOnceAfterScaledTimeAndStandStillAtTimeScaleZero) {
    Probe* p = nullptr;
    world.openScene([&](World& w) { p = &w.createNode("p").add<Probe>("p"); });
    step();
    journal.clear();
    p->schedule(0.3f);
    // Two frames use up 0.2 s of the 0.3 s delay, the five at time scale 0 add nothing, and the
    // one after them completes it. Since 0.3f is not exactly three times 0.1, rounding must not
    // push the call into a later frame.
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
    // The body runs up to its first co_await before run returns, so r0 is there without a frame.
    EXPECT_EQ(journal, std::vector<std::string>{"p.r0"});
    world.setTimeScale(0);
    step(0.1, 4);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.r1"), 0);
    world.setTimeScale(1);
    step(0.1, 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.r1"), 1);
    world.setTimeScale(0);  // real-time waits go on
    // The real wait is created when the body resumes after r1, so its 0.3 s count from there and
    // three frames cover them.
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
    // The tween is started by p but moves another node, and both are destroyed below. The
    // completion callback must then stay silent instead of reporting a finished slide.
    p->slide(*target, 5, 0.2f).onComplete([&] { completed = true; });
    world.find("p")->destroy();
    world.find("t")->destroy();
    journal.clear();
    step(0.1, 5);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(completed);
    // Zero counts show that the work has left the world's lists and is not just being skipped.
    EXPECT_EQ(world.runningRoutines(), 0u);
    EXPECT_EQ(world.pendingCalls(), 0u);
    EXPECT_EQ(world.find("p"), nullptr);
}


// ------------------------------------------------------------ scene loads

namespace scenes {

// Inside this namespace it hides the outer list of the same name, so Probe and the scene
// controllers write to separate journals.
std::vector<std::string> journal;

// A controller whose engine calls are written down, with its node's name.
struct Logged : Controller {
    void note(const char* what) { journal.push_back(node().name() + "." + what); }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onUpdate() override {
        note("update");
        // Calling an empty std::function throws, hence the test. The hook runs within the update
        // phase, which lets a test act in the middle of a frame.
        if (onFrame) onFrame(*this);
    }
    void onDisable() override { note("disable"); }
    std::function<void(Logged&)> onFrame;
};

// The music player's pattern: the first one registers and survives loads;
// a copy that a later scene brings removes its own node at creation.
struct Survivor : Controller {
    static Registry<Survivor> instance;
    void onCreate() override {
        // With the registry empty, the first controller falls through and registers. A second one
        // finds another holder, destroys its node and returns before set, so the registry keeps
        // pointing at the first.
        if (instance && !instance.holds(this)) {
            journal.push_back("copy removed");
            node().destroy();
            return;
        }
        instance.set(this);
        node().keepAcrossLoads();
        journal.push_back("survivor created");
    }
    void onStart() override { journal.push_back("survivor start"); }
    void onUpdate() override { ++updates; }
    Tween& slide(Node& n, float x, float d) { return tweenLocalX(n, x, d); }
    int updates = 0;
};
Registry<Survivor> Survivor::instance;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        // The registry is static while the world is new for each test, so a holder left from an
        // earlier test would make this test's first survivor take itself for a copy.
        Survivor::instance.set(nullptr);
        world.registerScene(1, [](World& w) {
            w.createNode("Music").add<Survivor>();
            w.createNode("one").add<Logged>();
        });
        world.registerScene(2, [](World& w) {
            w.createNode("Music").add<Survivor>();
            w.createNode("two").add<Logged>();
        });
    }
    void frame() { world.frame(0.1, {}); }
    // A lookup by name gives back one node and would not reveal a duplicate, so this counts the
    // roots with that name; each comparison adds 0 or 1.
    int roots(std::string_view name) const {
        int n = 0;
        for (const auto& r : world.roots()) n += r->name() == name;
        return n;
    }
    World world;
};

TEST_F(SceneTest, ALoadAskedDuringAFrameHappensAtTheStartOfTheNext) {
    world.loadScene(1);
    frame();
    EXPECT_EQ(world.sceneIndex(), 1);
    auto* one = world.find("one")->get<Logged>();
    one->onFrame = [](Logged& c) {
        c.world().loadScene(2);
        journal.push_back("asked");
    };
    journal.clear();
    frame();
    // The rest of the frame still belongs to scene 1.
    EXPECT_EQ(journal, (std::vector<std::string>{"one.update", "asked"}));
    EXPECT_NE(world.find("one"), nullptr);
    EXPECT_TRUE(world.loadPending());
    journal.clear();
    frame();
    // The load, the creation of scene 2 and its first update share one frame. The list has no
    // one.disable: a node dropped by a load leaves no such entry.
    EXPECT_EQ(journal, (std::vector<std::string>{"copy removed", "two.create", "two.enable",
                                                 "two.start", "two.update"}));
    EXPECT_EQ(world.find("one"), nullptr);
    EXPECT_EQ(world.sceneIndex(), 2);
    EXPECT_EQ(world.sceneLoads(), 2);
}

TEST_F(SceneTest, ASurvivorKeepsItsStateAndACopyFromTheNextSceneRemovesItself) {
    world.loadScene(1);
    frame();
    Survivor* first = Survivor::instance.get();
    ASSERT_NE(first, nullptr);
    Node* target = &world.createNode("kept target");
    // The target is kept as well, or the first load would take it away from under the running
    // tween.
    target->keepAcrossLoads();
    bool tweenDone = false;
    // At 0.1 s a frame the slide lasts about three frames: the one just below and the first two
    // loads of the loop. It therefore has to carry on across scene changes.
    first->slide(*target, 3, 0.3f).onComplete([&] { tweenDone = true; });
    frame();
    const int updatesBefore = first->updates;

    for (int index : {2, 1, 2}) {
        SCOPED_TRACE(index);
        journal.clear();
        world.loadScene(index);
        frame();
        EXPECT_EQ(Survivor::instance.get(), first);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "copy removed"), 1);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "survivor start"), 0);
        EXPECT_EQ(roots("Music"), 1);
        EXPECT_EQ(world.find("Music")->get<Survivor>(), first);
        EXPECT_EQ(roots("kept target"), 1);
    }
    EXPECT_EQ(first->updates, updatesBefore + 3);  // the copy never ran
    EXPECT_TRUE(tweenDone);
    EXPECT_FLOAT_EQ(target->localPosition().x, 3);
}

TEST_F(SceneTest, ACallThroughAnEmptyRegistryIsLoggedAndSkipped) {
    log::LogCapture capture;
    bool called = false;
    // The action takes a reference, so with nothing registered there is nothing to call it with.
    // The label passed here turns up in the log line.
    Survivor::instance.call("play music", [&](Survivor&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(capture.contains("skipped play music: nothing registered"));

    world.loadScene(1);
    frame();
    Survivor::instance.call("play music", [&](Survivor&) { called = true; });
    EXPECT_TRUE(called);
    // The test does not clear the registry itself. Destroying the node, which the next frame
    // completes, has to empty it.
    world.find("Music")->destroy();
    frame();
    EXPECT_FALSE(Survivor::instance);  // never a dangling registry
}

TEST_F(SceneTest, AnUnknownBuildIndexIsLoggedAndTheSceneStays) {
    world.loadScene(1);
    frame();
    log::LogCapture capture;
    world.loadScene(9);
    // The index is refused at the moment of asking, so nothing is left pending for the next frame.
    EXPECT_FALSE(world.loadPending());
    frame();
    EXPECT_EQ(world.sceneIndex(), 1);
    EXPECT_NE(world.find("one"), nullptr);
    EXPECT_FALSE(capture.lines().empty());
}

// --------------------------------------------------- controller lifecycle

struct ReadsRegistry : Controller {
    bool sawIt = false;
    // Survivor registers in onCreate. If nodes were created and started one by one, the reader,
    // being first, would find null here.
    void onStart() override { sawIt = Survivor::instance.get() != nullptr; }
};

TEST_F(SceneTest, RegistriesSetAtCreationAreThereForEveryStartWhateverTheOrder) {
    ReadsRegistry* reader = nullptr;
    world.openScene([&](World& w) {
        reader = &w.createNode("reader").add<ReadsRegistry>();  // built first
        w.createNode("Music").add<Survivor>();
    });
    frame();
    EXPECT_TRUE(reader->sawIt);
}

TEST_F(SceneTest, DeactivationAndReactivationCallDisableAndEnableButStartOnlyOnce) {
    Node* parent = nullptr;
    world.openScene([&](World& w) {
        parent = &w.createNode("parent");
        parent->createChild("child").add<Logged>();
        parent->setActive(false);  // the child is inactive through its parent
    });
    frame();
    EXPECT_EQ(journal, std::vector<std::string>{"child.create"});
    journal.clear();
    parent->setActive(true);
    frame();
    parent->setActive(false);
    frame();
    parent->setActive(true);
    frame();
    // The first activation brings enable, start and an update. The frame after deactivation adds
    // nothing beyond the disable, and the second activation brings enable and update without
    // another start. The child's own flag is never touched; the parent's alone decides.
    EXPECT_EQ(journal, (std::vector<std::string>{"child.enable", "child.start", "child.update",
                                                 "child.disable", "child.enable",
                                                 "child.update"}));
}

}  // namespace scenes

// ------------------------------------------------- disabled controllers

TEST_F(WorldTest, ADisabledControllerGetsNoUpdateButItsCallsRoutinesAndTweensGoOn) {
    Probe* p = nullptr;
    Node* target = nullptr;
    world.openScene([&](World& w) {
        p = &w.createNode("p").add<Probe>("p");
        target = &w.createNode("t");
    });
    step();
    bool tweenDone = false;
    p->schedule(0.2f);
    p->run(p->waits(0.1, 0.1));
    p->slide(*target, 2, 0.2f).onComplete([&] { tweenDone = true; });
    // This switches off the controller while its node stays active. Deactivating the node would
    // end the routine instead.
    p->enabled = false;
    journal.clear();
    step(0.1, 4);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.update"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.later"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.r2"), 1);
    EXPECT_TRUE(tweenDone);
    EXPECT_FLOAT_EQ(target->localPosition().x, 2);
    p->enabled = true;
    step();
    EXPECT_EQ(journal.back(), "p.update");
}

TEST_F(WorldTest, AControllerDisabledBeforeItsSceneStartsStartsWhenEnabled) {
    Probe* p = nullptr;
    world.openScene([&](World& w) {
        p = &w.createNode("p").add<Probe>("p");
        p->enabled = false;
    });
    step(0.1, 2);
    EXPECT_EQ(journal, std::vector<std::string>{"p.create"});
    p->enabled = true;
    step();
    // The start was held back, not lost, and still precedes the first update. Setting the flag
    // adds no p.enable entry.
    EXPECT_EQ(journal, (std::vector<std::string>{"p.create", "p.start", "p.update"}));
}

// ------------------------------------------------------------ calls later

struct Ordered : Controller {
    // Points at a vector owned by the test. It must be set before a call comes due, since the
    // members write through it unchecked.
    std::vector<std::string>* out = nullptr;
    void a() { out->push_back("a"); }
    void b() { out->push_back("b"); }
    void c() { out->push_back("c"); }
    void d() { out->push_back("d"); }
    void chain() {
        out->push_back("chain");
        // Asked while due calls are being run. Running it in the same pass would let a call that
        // keeps asking for itself hold up the frame forever.
        callLater(&Ordered::a, 0);
    }
    using Member = void (Ordered::*)();
    void later(Member m, float s) { callLater(m, s); }
};

TEST_F(WorldTest, CallsLaterRunByDueTimeThenByTheOrderTheyWereAskedFor) {
    Ordered* o = nullptr;
    std::vector<std::string> out;
    world.openScene([&](World& w) {
        o = &w.createNode("o").add<Ordered>();
        o->out = &out;
    });
    step();
    struct Case {
        Ordered::Member member;
        float seconds;
    };
    // By due time this gives chain at 0, a and b at 0.1, c and d at 0.3. Within a tie the earlier
    // request goes first, so sorting by time alone would not be enough.
    const std::vector<Case> asked = {{&Ordered::c, 0.3f}, {&Ordered::a, 0.1f},
                                     {&Ordered::d, 0.3f}, {&Ordered::b, 0.1f},
                                     {&Ordered::chain, 0.0f}};
    for (const auto& c : asked) o->later(c.member, c.seconds);
    EXPECT_TRUE(out.empty());  // never in the frame that asked
    step(0.1);
    // All due by now: a 0.1 s call is due after one 0.1 s frame.
    EXPECT_EQ(out, (std::vector<std::string>{"chain", "a", "b"}));
    step(0.1);
    // The call later asked from inside a call later runs on the next frame.
    EXPECT_EQ(out, (std::vector<std::string>{"chain", "a", "b", "a"}));
    step(0.1);
    EXPECT_EQ(out, (std::vector<std::string>{"chain", "a", "b", "a", "c", "d"}));
    EXPECT_EQ(world.pendingCalls(), 0u);
}

TEST_F(WorldTest, CallsOfADestroyedControllerAreDroppedAtOnceEvenWhileTheClockStands) {
    Ordered* o = nullptr;
    std::vector<std::string> out;
    world.openScene([&](World& w) {
        o = &w.createNode("o").add<Ordered>();
        o->out = &out;
    });
    step();
    // With the clock stopped the call cannot come due, so an empty queue after one frame can only
    // be the work of the destroy.
    world.setTimeScale(0);
    o->later(&Ordered::a, 1.0f);
    o->node().destroy();
    step();
    EXPECT_EQ(world.pendingCalls(), 0u);
    world.setTimeScale(1);
    step(0.1, 15);
    EXPECT_TRUE(out.empty());
}

// -------------------------------------------------------------- routines

struct Waiter : Controller {
    int resumed = 0;
    int* outside = nullptr;  // counts on after the controller is gone
    Routine once(RoutineWait wait) {
        co_await wait;
        ++resumed;
    }
    // The loop has no end of its own, so the routine runs until something outside stops it.
    Routine forever(double seconds) {
        for (;;) {
            co_await waitSeconds(seconds);
            ++resumed;
        }
    }
    // Destroys or deactivates its own node in the middle of a step, then
    // goes on to its next wait, which must never come back.
    Routine selfRemoving(bool destroy) {
        co_await nextFrame();
        ++*outside;
        if (destroy) {
            // The body goes on to use its own controller after this call, so the object has to
            // stay alive until the step suspends. Freeing it at once would leave the coroutine
            // with a dead this.
            node().destroy();
        } else {
            node().setActive(false);
        }
        ++*outside;  // the rest of this step still runs
        co_await nextFrame();
        ++*outside;  // never
    }
    void run(Routine r) { startRoutine(std::move(r)); }
};

TEST_F(WorldTest, RoutinesResumeAfterTheirKindOfTime) {
    struct Case {
        const char* what;
        RoutineWait wait;
        float timeScale;
        int frames;  // 0.1 s frames until it resumes; -1 never (within 20)
    };
    const std::vector<Case> cases = {
        {"next frame", nextFrame(), 1, 1},
        {"next frame with the clock stopped", nextFrame(), 0, 1},
        {"zero seconds", waitSeconds(0), 1, 1},
        {"scaled", waitSeconds(0.3), 1, 3},
        {"scaled at half speed", waitSeconds(0.3), 0.5f, 6},
        {"scaled with the clock stopped", waitSeconds(0.3), 0, -1},
        {"real", waitRealtime(0.3), 1, 3},
        {"real with the clock stopped", waitRealtime(0.3), 0, 3},
        {"real at double speed", waitRealtime(0.4), 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own world, so neither a time scale nor a routine that never resumes
        // carries over to the next.
        World w;
        Waiter* waiter = &w.createNode("w").add<Waiter>();
        w.frame(0.1, {});
        w.setTimeScale(c.timeScale);
        waiter->run(waiter->once(c.wait));
        int frames = 0;
        // The limit ends the rows that never resume, which are then reported as -1. At half speed
        // a frame brings 0.05 s, so 0.3 s takes 6 frames; the real wait of 0.4 s takes 4 even at
        // double speed.
        while (waiter->resumed == 0 && frames < 20) {
            w.frame(0.1, {});
            ++frames;
        }
        EXPECT_EQ(waiter->resumed == 0 ? -1 : frames, c.frames);
    }
}

TEST_F(WorldTest, RoutinesStopWithTheirNodeAndGoOnWhenOnlyTheControllerIsDisabled) {
    struct Case {
        const char* what;
        std::function<void(Node& parent, Node& own, Waiter&)> act;
        bool goesOn;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Node&, Node&, Waiter&) {}, true},
        {"controller disabled", [](Node&, Node&, Waiter& w) { w.enabled = false; }, true},
        {"node deactivated", [](Node&, Node& own, Waiter&) { own.setActive(false); }, false},
        {"node deactivated and reactivated",
         [](Node&, Node& own, Waiter&) {
             // Deactivation ends the routine for good. Switching the node back on in the same
             // breath must not revive it.
             own.setActive(false);
             own.setActive(true);
         },
         false},
        {"parent deactivated", [](Node& parent, Node&, Waiter&) { parent.setActive(false); },
         false},
        {"node destroyed", [](Node&, Node& own, Waiter&) { own.destroy(); }, false},
        {"parent destroyed", [](Node& parent, Node&, Waiter&) { parent.destroy(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Node& parent = w.createNode("parent");
        Node& own = parent.createChild("own");
        Waiter* waiter = &own.add<Waiter>();
        w.frame(0.1, {});
        waiter->run(waiter->forever(0.1));
        w.frame(0.1, {});
        ASSERT_EQ(waiter->resumed, 1);
        c.act(parent, own, *waiter);
        // The routine resumes once a frame: one resume before the action and three here make 4
        // when it goes on.
        for (int i = 0; i < 3; ++i) w.frame(0.1, {});
        if (c.goesOn) {
            EXPECT_EQ(waiter->resumed, 4);
            EXPECT_EQ(w.runningRoutines(), 1u);
        } else {
            // The waiter may have gone with its node, so its counter is not read here; the world's
            // own count is.
            EXPECT_EQ(w.runningRoutines(), 0u);
        }
    }
}

struct StartsInUpdate : Controller {
    RoutineWait wait = nextFrame();
    long long startedAt = -1, resumedAt = -1;
    Routine body() {
        co_await wait;
        resumedAt = time().frameCount;
    }
    void onUpdate() override {
        // A start frame of -1 means not started yet, so later updates do not begin a second
        // routine and overwrite the numbers.
        if (startedAt >= 0) return;
        startedAt = time().frameCount;
        startRoutine(body());
    }
};

TEST_F(WorldTest, ARoutineStartedDuringAFrameFirstResumesOnTheNext) {
    // The two zero waits are over as soon as they are asked for, so nothing but the rule itself
    // keeps them from resuming in the same frame.
    for (RoutineWait wait : {nextFrame(), waitSeconds(0), waitRealtime(0)}) {
        World w;
        auto& c = w.createNode("c").add<StartsInUpdate>();
        c.wait = wait;
        for (int i = 0; i < 3; ++i) w.frame(0.1, {});
        EXPECT_EQ(c.resumedAt, c.startedAt + 1);
    }
}

TEST_F(WorldTest, ARoutineThatRemovesItsOwnNodeMidStepEndsCleanly) {
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroys" : "deactivates");
        World w;
        Node& n = w.createNode("self");
        Waiter* waiter = &n.add<Waiter>();
        int steps = 0;
        // The counter lives in the test and can still be read once the controller has been
        // destroyed.
        waiter->outside = &steps;
        Weak<Node> weak = n.weak();
        w.frame(0.1, {});
        waiter->run(waiter->selfRemoving(destroy));
        for (int i = 0; i < 4; ++i) w.frame(0.1, {});
        // Both increments of the middle step count, the one before the removal and the one after
        // it. The third would need the routine to come back.
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(w.runningRoutines(), 0u);
        EXPECT_EQ(static_cast<bool>(weak), !destroy);
    }
}

}  // namespace
}  // namespace engine
