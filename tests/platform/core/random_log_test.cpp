// The game's draws replay with the same seed; the debug log can be read
// back by tests and goes to the log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// Draws like the game does: a few per frame, more on a tap.
struct Drawer : Controller {
    std::vector<int> draws;
    // A tap adds a second draw in the same frame, which shifts every later draw. The recorded list
    // therefore depends on the input as well as on the seed.
    void onUpdate() override {
        draws.push_back(randomInt(0, 4));
        if (input().pointerDown) draws.push_back(randomInt(8, 15));
    }
};

// Runs 200 frames in a world of its own and returns the draws. Taps fall on frames 3, 10, 17 and
// so on, the same in each run, so only the seed can make two runs differ.
std::vector<int> play(std::uint64_t seed) {
    World world;
    world.random().reseed(seed);
    Drawer& d = world.createNode("d").add<Drawer>();
    for (int i = 0; i < 200; ++i) {
        Input in;
        in.pointerDown = i % 7 == 3;
        world.frame(1.0 / 60.0, in);
        world.effectsRandom().range(0, 1);  // drawing effects never moves the game's draws
    }
    return d.draws;
}

TEST(Random, TheSameSeedAndInputReplayARun) {
    EXPECT_EQ(play(42), play(42));
    // Without this, a generator that ignored its seed would pass the check above.
    EXPECT_NE(play(42), play(43));
}

TEST(Random, RandomIntExcludesItsUpperBound) {
    struct Case {
        int min, max;
    };
    // The seed is fixed, so the outcome is the same on every run. 2000 draws are plenty to meet
    // each value: {8, 15} must give exactly the seven from 8 to 14.
    for (const Case c : std::vector<Case>{{0, 2}, {8, 15}, {-3, 1}, {0, 1}}) {
        Random random(7);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(random.randomInt(c.min, c.max));
        EXPECT_EQ(*seen.begin(), c.min);
        EXPECT_EQ(*seen.rbegin(), c.max - 1);
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.max - c.min));
    }
    Random random(7);
    EXPECT_EQ(random.randomInt(5, 5), 5);  // an empty range gives its start
    EXPECT_EQ(random.randomInt(5, 2), 5);
}

TEST(Log, CapturesNestAndSeeOnlyTheirOwnLines) {
    log::info("before any capture");
    log::LogCapture outer;
    log::info("Right Click");
    {
        // Lines logged while this capture lives go to the outer one too, which is why the outer
        // ends with four: two "Right Click" and the two from here.
        log::LogCapture inner;
        log::warning("Left Click");
        log::debug("n=", 3, " x=", 1.5);
        EXPECT_EQ(inner.lines(), (std::vector<std::string>{"Left Click", "n=3 x=1.5"}));
    }
    log::error("Right Click");
    EXPECT_FALSE(outer.contains("before any capture"));
    EXPECT_EQ(outer.count("Right Click"), 2);
    EXPECT_TRUE(outer.contains("Left Click"));
    EXPECT_EQ(outer.lines().size(), 4u);
    outer.clear();
    EXPECT_TRUE(outer.lines().empty());
}

TEST(Log, LinesReachTheLogFileWithTheirLevel) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("vestalo-log-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(file);
    log::openFile(file);
    log::debug("quiet on the console");
    log::error("loud");
    // An empty path closes the file. The line after it must not appear, and the text can then be
    // read back complete.
    log::openFile({});
    log::info("after closing");
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[debug] quiet on the console\n[error] loud\n");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace engine
