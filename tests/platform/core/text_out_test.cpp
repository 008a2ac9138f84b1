// What the game writes to the terminal and the log is printable, whatever
// bytes a file, a name or the environment brought in: one escaping at the
// log's exits and at the lines said on standard output and error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/log.h"
#include "platform/core/printable.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Bytes {
    const char* name;
    std::string raw;
    std::string shown;
};
void PrintTo(const Bytes& b, std::ostream* os) { *os << b.name; }

const Bytes kBytes[] = {
    {"PlainAscii", "prefs.txt = 7, \\ and \"quotes\"", "prefs.txt = 7, \\ and \"quotes\""},
    {"Escape", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
    {"LineEndsAndTab", "one\ntwo\r\tthree", "one\\ntwo\\r\\tthree"},
    {"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
    {"WellFormedUtf8", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\x80", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\x80"},
    {"C1ControlsInUtf8", "\xc2\x9b" "31m\xc2\x85", "\\xc2\\x9b" "31m\\xc2\\x85"},
    {"NoBreakSpaceIsText", "\xc2\xa0", "\xc2\xa0"},
    {"LoneContinuationAndLead", "\x80 \xc3", "\\x80 \\xc3"},
    {"Overlong", "\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},
    {"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    {"PastTheLastCodePoint", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    {"CutSequence", "\xe2\x9c", "\\xe2\\x9c"},
    {"Latin1", "\xe9t\xe9", "\\xe9t\\xe9"},
};

class TextOut : public ::testing::TestWithParam<Bytes> {};

TEST_P(TextOut, IsPrintableAndShowsWhatWasThere) {
    const Bytes& b = GetParam();
    EXPECT_EQ(printable(b.raw), b.shown);
    for (const char c : printable(b.raw)) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "control byte " << int(byte);
    }
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same bytes through every exit: the log file, standard error (the log's
// console lines and the lines said there) and standard output.
TEST_P(TextOut, ReachesTheLogFileAndTheTerminalEscaped) {
    const Bytes& b = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("vestalo-text-out-" + std::to_string(::getpid()) + "-" + b.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    log::openFile(dir / "vestalo.log");
    log::LogCapture capture;
    ::testing::internal::CaptureStderr();
    log::warning("settings line 3: unknown key '", b.raw, "'");
    log::printLine(log::Stream::error, "vestalo: " + b.raw);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStdout();
    log::printLine(log::Stream::out, "autoplay: saved in " + b.raw);
    const std::string out = ::testing::internal::GetCapturedStdout();
    log::openFile({});
    EXPECT_EQ(readAll(dir / "vestalo.log"), "[warning] settings line 3: unknown key '" + b.shown + "'\n");
    EXPECT_EQ(err, "[warning] settings line 3: unknown key '" + b.shown + "'\nvestalo: " + b.shown + "\n");
    EXPECT_EQ(out, "autoplay: saved in " + b.shown + "\n");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "settings line 3: unknown key '" + b.shown + "'");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Bytes, TextOut, ::testing::ValuesIn(kBytes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
