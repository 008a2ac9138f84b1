// One frame of the core loop in a steady busy scene: nodes in a tree,
// controllers with a per-frame call, tweens that chain into new ones, calls
// later that ask for themselves again and routines that keep waiting. The
// counts stay the same from frame to frame, so a frame's cost is what it
// costs to carry that much. Run at 1x, 2x and 4x the base counts to see the
// growth; the base is 2,000 nodes, 500 tweens, 200 calls later and 100
// routines. Times are printed in milliseconds per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/world.h"

namespace {

using namespace engine;

struct Busy : Controller {
    float seconds = 1;
    int ticks = 0;
    Node* target = nullptr;

    void onUpdate() override { ++ticks; }
    void again() { callLater(&Busy::again, seconds); }
    void startCall() { callLater(&Busy::again, seconds); }
    void startTween(float duration) {
        const float to = target->localPosition().x > 0 ? -1.0f : 1.0f;
        tweenLocalX(*target, to, duration).onComplete([this, duration] { startTween(duration); });
    }
    Routine waits(double step) {
        for (;;) {
            co_await waitSeconds(step);
            ++ticks;
        }
    }
    void startWaiting(double step) { startRoutine(waits(step)); }
};

struct Counts {
    int nodes, tweens, calls, routines;
};

// Builds the scene and runs a second of frames so that every phase is in its
// steady state before timing starts.
std::unique_ptr<World> busyWorld(Counts counts, std::vector<Busy*>& controllers) {
    auto world = std::make_unique<World>();
    world->drawEnabled = false;
    std::vector<Node*> nodes;
    nodes.reserve(static_cast<std::size_t>(counts.nodes));
    // Twenty children under each top node, like a stage of item groups.
    for (int i = 0; i < counts.nodes; ++i) {
        Node& n = i % 20 == 0 ? world->createNode("group" + std::to_string(i))
                              : nodes[static_cast<std::size_t>(i - i % 20)]->createChild(
                                    "item" + std::to_string(i));
        n.setLocalPosition({static_cast<float>(i % 20), static_cast<float>(i / 20), 0});
        nodes.push_back(&n);
    }
    // One controller on every tenth node.
    for (int i = 0; i < counts.nodes; i += 10) {
        Busy& b = nodes[static_cast<std::size_t>(i)]->add<Busy>();
        controllers.push_back(&b);
    }
    world->frame(1.0 / 60.0, {});
    const std::size_t k = controllers.size();
    for (int i = 0; i < counts.tweens; ++i) {
        Busy& b = *controllers[static_cast<std::size_t>(i) % k];
        b.target = nodes[static_cast<std::size_t>(i * 7 % counts.nodes)];
        b.startTween(0.5f + static_cast<float>(i % 16) * 0.1f);
    }
    for (int i = 0; i < counts.calls; ++i) {
        Busy& b = *controllers[static_cast<std::size_t>(i) % k];
        b.seconds = 0.25f + static_cast<float>(i % 8) * 0.25f;
        b.startCall();
    }
    for (int i = 0; i < counts.routines; ++i)
        controllers[static_cast<std::size_t>(i) % k]->startWaiting(0.1 + (i % 10) * 0.1);
    for (int i = 0; i < 60; ++i) world->frame(1.0 / 60.0, {});
    return world;
}

void BM_CoreFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const Counts counts{2000 * scale, 500 * scale, 200 * scale, 100 * scale};
    std::vector<Busy*> controllers;
    auto world = busyWorld(counts, controllers);
    for (auto _ : state) world->frame(1.0 / 60.0, {});

    state.counters["nodes"] = counts.nodes;
    state.counters["tweens"] = static_cast<double>(world->tweens().running());
    state.counters["calls"] = static_cast<double>(world->pendingCalls());
    state.counters["routines"] = static_cast<double>(world->runningRoutines());
}
BENCHMARK(BM_CoreFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
