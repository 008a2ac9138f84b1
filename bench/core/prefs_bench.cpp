// What a frame that changed a stored key pays for it, with a large store:
// the frame loop's hand-over to the worker pool (flushInBackground) against
// writing the file there and then (flush: the whole text, fsync, rename,
// fsync of the folder), as every frame that changed something once did.
// Two stores of about 3 MB: a few long strings, and many short entries.
// Times are printed in milliseconds per frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/prefstore.h"

namespace {

using namespace engine;

std::filesystem::path benchFile(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / ("vestalo-prefs-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

void fill(PrefStore& store, bool manyShort) {
    constexpr std::size_t kBytes = 3u << 20;
    if (manyShort) {
        for (std::size_t n = 0; n * 40 < kBytes; ++n) store.setString("key" + std::to_string(n), std::string(28, 'v'));
    } else {
        for (int n = 0; n < 3; ++n) store.setString("long" + std::to_string(n), std::string(kBytes / 3, 'a' + n));
    }
}

void frames(benchmark::State& state, bool background) {
    const bool manyShort = state.range(0) != 0;
    PrefStore store(benchFile(manyShort ? "many.txt" : "long.txt"));
    fill(store, manyShort);
    store.flush();
    int n = 0;
    for (auto _ : state) {
        store.setInt("countop", ++n % 3);  // a frame's one change
        if (background) {
            store.flushInBackground();
        } else {
            store.flush();
        }
        state.PauseTiming();
        store.waitForWrites();  // each frame's hand-over finds the pool free
        state.ResumeTiming();
    }
    store.flush();
    state.SetLabel(manyShort ? "78,000 short entries" : "3 long strings");
    std::filesystem::remove_all(store.file().parent_path());
}

void HandedToThePool(benchmark::State& state) { frames(state, true); }
void WrittenOnTheFrame(benchmark::State& state) { frames(state, false); }

BENCHMARK(HandedToThePool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WrittenOnTheFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
