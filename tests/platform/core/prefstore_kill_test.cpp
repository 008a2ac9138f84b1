// The game can be killed at any moment (the phone reclaims it, the battery
// dies). A writer process that is killed while it writes the store must
// always leave a file that loads cleanly with a state it had flushed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/core/prefstore.h"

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

[[noreturn]] void writer(const fs::path& file, int reportFd) {
    ::alarm(30);  // never outlive a test that went wrong
    PrefStore store(file);
    std::int32_t n = store.getInt("counter");
    for (int i = 0; i < 1'000'000; ++i) {
        ++n;
        writeState(store, n);
        if (!store.flush()) ::_exit(3);
        // Reported only after the flush returned: the file holds n from here on.
        if (::write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(4);
    }
    ::_exit(0);
}

TEST(PrefStoreKill, AWriterKilledAtRandomMomentsAlwaysLeavesAStateItHadFlushed) {
    const fs::path dir =
        fs::temp_directory_path() / ("vestalo-prefs-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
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
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writer(file, fds[1]);
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;

        std::int32_t reported = known, value = 0;
        bool any = false;
        while (::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            reported = value;
            any = true;
        }
        ::close(fds[0]);
        if (any) ++roundsWithWrites;

        PrefStore loaded(file);
        ASSERT_FALSE(fs::exists(corrupt)) << "round " << round << " left a damaged file";
        for (const auto& entry : fs::directory_iterator(dir))
            ASSERT_TRUE(entry.path() == file) << "round " << round << " left " << entry.path();
        ASSERT_FALSE(loaded.dirty());
        const std::int32_t n = loaded.getInt("counter");
        // The last reported flush is on disk; at most one more finished
        // between its rename and the report.
        ASSERT_GE(n, reported) << "round " << round << " lost a flushed state";
        ASSERT_LE(n, reported + 1) << "round " << round;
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

}  // namespace
}  // namespace engine
