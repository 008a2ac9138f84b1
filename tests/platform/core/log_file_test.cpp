// The log file stays bounded: long lines are cut, the file is set aside at
// its size limit with one old file kept, and an odd file where the log goes
// never holds the game.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/testing/odd_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct LogFile : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("vestalo-log-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "vestalo.log";
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        log::setConsoleLevel(log::Level::error);  // the flood below stays off the terminal
    }
    void TearDown() override {
        log::openFile({});
        log::setConsoleLevel(log::Level::info);
        fs::remove_all(dir);
    }
};

TEST_F(LogFile, ALongValueIsCutWithANoteOfHowMuch) {
    log::LogCapture capture;
    log::info("key ", std::string(10'000'000, 'k'), " end");
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string& line = capture.lines().front();
    EXPECT_LT(line.size(), log::kMaxLineBytes + 100);
    EXPECT_EQ(line.rfind("key kkk", 0), 0u);
    EXPECT_NE(line.find("(" + std::to_string(10'000'008 - log::kMaxLineBytes) + " more bytes cut)"),
              std::string::npos)
        << line.substr(line.size() - 60);
    log::info("short");
    EXPECT_EQ(capture.lines().back(), "short");
}

TEST_F(LogFile, TheFileIsSetAsideAtItsLimitKeepingOneOldFile) {
    log::openFile(file);
    const std::string chunk(1500, 'x');
    // Three limits' worth: the file is set aside twice, one old file stays.
    const auto lines = 3 * log::kMaxFileBytes / chunk.size();
    for (unsigned long long n = 0; n < lines; ++n) log::debug(n, chunk);
    log::info("the last line");
    log::openFile({});
    EXPECT_LE(fs::file_size(file), log::kMaxFileBytes);
    ASSERT_TRUE(fs::exists(dir / "vestalo.log.1"));
    EXPECT_LE(fs::file_size(dir / "vestalo.log.1"), log::kMaxFileBytes);
    EXPECT_GT(fs::file_size(dir / "vestalo.log.1"), log::kMaxFileBytes / 2);
    EXPECT_FALSE(fs::exists(dir / "vestalo.log.2"));
    std::ifstream in(file);
    std::string last, line;
    while (std::getline(in, line)) last = line;
    EXPECT_EQ(last, "[info] the last line");
}

TEST_F(LogFile, AFileAlreadyOverTheLimitIsSetAsideWhenOpened) {
    { std::ofstream(file) << std::string(log::kMaxFileBytes + 10, 'o'); }
    log::openFile(file);
    log::info("fresh");
    log::openFile({});
    EXPECT_EQ(fs::file_size(dir / "vestalo.log.1"), log::kMaxFileBytes + 10);
    EXPECT_EQ(fs::file_size(file), std::string("[info] fresh\n").size());
}

TEST_F(LogFile, AFifoWhereTheLogGoesNeitherBlocksNorIsWrittenTo) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    ::alarm(30);  // a blocking open would hang here
    log::openFile(file);
    log::info("nowhere");
    ::alarm(0);
    log::openFile({});
    EXPECT_TRUE(fs::is_fifo(file));
}

// Every odd thing where the log goes: one warning, nothing written through a
// link or into a file with another name; a plain file of its own is logged to.
class OddLogFiles : public LogFile, public ::testing::WithParamInterface<odd::OddFile> {};

TEST_P(OddLogFiles, AreNeverWrittenThroughAndSayWhyOnce) {
    const odd::OddPlace place(dir, "vestalo.log");
    ASSERT_TRUE(GetParam().make(place, log::kMaxFileBytes));
    log::LogCapture capture;
    ::alarm(30);
    log::openFile(place.path);
    log::openFile(place.path);  // a second open of the same log says nothing new
    log::info("a line for the log");
    ::alarm(0);
    log::openFile({});
    int warnings = 0;
    for (const auto& line : capture.lines()) warnings += line.rfind("log: not logging to " + place.path.string() + ": ", 0) == 0;
    EXPECT_EQ(warnings, GetParam().plainFile() ? 0 : 1) << ::testing::PrintToString(capture.lines());
    if (GetParam().plainFile()) {
        std::ifstream in(place.path);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(text.find("[info] a line for the log"), std::string::npos);
    }
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
}

INSTANTIATE_TEST_SUITE_P(EveryOddFile, OddLogFiles, ::testing::ValuesIn(odd::oddFiles()), odd::OddFileName());

}  // namespace
}  // namespace engine
