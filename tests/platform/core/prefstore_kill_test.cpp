// The game can be killed at any moment (the phone reclaims it, the battery
// dies). A writer process that is killed while it writes the store must
// always leave a file that loads cleanly with a state it had flushed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/core/prefstore.h"
#include "platform/core/worker_pool.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 40;

// Everything one flush writes for counter n; a mix of every type and a
// string long enough that a kill often lands in the middle of a write.
void writeState(PrefStore& store, std::int32_t n) {
    store.setInt("counter", n);
    store.setFloat("half", static_cast<float>(n) * 0.5f);
    store.setString("text", std::string(static_cast<std::size_t>(4000 + n % 97), 'a' + n % 26) +
                                "\n\"" + std::to_string(n));
    for (int k = 0; k < kKeys; ++k) store.setInt("key" + std::to_string(k), n + k);
}

// Empty when the store holds exactly the state of counter n.
std::string stateProblem(const PrefStore& store, std::int32_t n) {
    PrefStore expected;
    writeState(expected, n);
    if (store.entries() != expected.entries())
        return "entries differ from the state of counter " + std::to_string(n);
    return {};
}

// How the writer writes: on its own thread (flush(), as at exit), or the
// frame loop's way, handing each state to the worker pool (flushInBackground()).
enum class Writes { onTheCaller, inTheBackground };
void PrintTo(Writes w, std::ostream* os) { *os << (w == Writes::onTheCaller ? "on the caller" : "in the background"); }

// Reports go down the pipe as numbers: n once the file holds state n (after
// the write returned), -n just before state n may be handed over.
[[noreturn]] void writer(const fs::path& file, int reportFd, Writes writes) {
    ::alarm(30);  // never outlive a test that went wrong
    auto report = [reportFd](std::int32_t n) {
        if (::write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(4);
    };
    PrefStore store(file);
    std::int32_t n = store.getInt("counter");
    for (int i = 0; i < 1'000'000; ++i) {
        ++n;
        writeState(store, n);
        if (writes == Writes::onTheCaller) {
            if (!store.flush()) ::_exit(3);
            report(n);
            continue;
        }
        report(-n);
        store.flushInBackground();  // handed over, unless one is still under way
        if (i % 8 == 7) {
            store.waitForWrites();
            if (!store.flushIfDirty()) ::_exit(3);
            report(n);
        }
    }
    ::_exit(0);
}

class PrefStoreKill : public ::testing::TestWithParam<Writes> {};

TEST_P(PrefStoreKill, AWriterKilledAtRandomMomentsAlwaysLeavesAStateItHadFlushed) {
    // A forked writer has none of the pool's threads this process started.
    if (GetParam() == Writes::inTheBackground && WorkerPool::threadsStarted() > 0)
        GTEST_SKIP() << "the worker pool runs in this process already; run this test on its own";
    const fs::path dir = fs::temp_directory_path() /
                         ("vestalo-prefs-kill-" + std::to_string(::getpid()) + "-" + std::to_string(int(GetParam())));
    fs::remove_all(dir);
    // The folder is there before the store opens, as the game makes its data
    // folder first: a writer killed before its first write leaves it empty.
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.txt";
    const fs::path corrupt = file.string() + ".corrupt-1";

    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMicros(0, 15000);
    std::int32_t known = 0;  // the counter the file held after the previous round
    int roundsWithWrites = 0;
    const auto started = std::chrono::steady_clock::now();

    for (int round = 0; round < 80; ++round) {
        // Keep the whole test short on a slow machine.
        if (round >= 20 && std::chrono::steady_clock::now() - started > std::chrono::seconds(20))
            break;
        // Every few rounds the kill comes at once, before the writer wrote anything.
        const int delay = round % 10 == 0 ? 0 : delayMicros(rng);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writer(file, fds[1], GetParam());
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;

        std::int32_t reported = known, mayHold = known, value = 0;
        bool any = false;
        while (::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            if (value > 0) {
                reported = value;
                any = true;
            }
            mayHold = std::max(mayHold, value < 0 ? -value : value);
        }
        ::close(fds[0]);
        if (any) ++roundsWithWrites;

        PrefStore loaded(file);
        ASSERT_FALSE(fs::exists(corrupt)) << "round " << round << " left a damaged file";
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            ASSERT_TRUE(entry.path() == file) << "round " << round << " left " << entry.path();
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_FALSE(loaded.dirty());
        const std::int32_t n = loaded.getInt("counter");
        // The last reported write is on disk; at most the one under way
        // (one more on the caller) finished after it.
        ASSERT_GE(n, reported) << "round " << round << " lost a flushed state";
        ASSERT_LE(n, GetParam() == Writes::onTheCaller ? reported + 1 : mayHold) << "round " << round;
        if (n > 0) {
            ASSERT_EQ(stateProblem(loaded, n), "") << "round " << round;
        } else {
            ASSERT_TRUE(loaded.entries().empty()) << "round " << round;
        }
        known = n;
    }
    EXPECT_GT(roundsWithWrites, 0) << "no round got as far as a flush";
    EXPECT_GT(known, 0);
    std::printf("killed writer: %d rounds with writes, final counter %d\n", roundsWithWrites,
                static_cast<int>(known));
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Writers, PrefStoreKill, ::testing::Values(Writes::onTheCaller, Writes::inTheBackground),
                         [](const auto& info) {
                             return std::string(info.param == Writes::onTheCaller ? "OnTheCaller" : "InTheBackground");
                         });

}  // namespace
}  // namespace engine
