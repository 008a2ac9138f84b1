// The command line: good values are taken, bad ones refused with one short
// line that names the switch, never a huge bound or a silent default.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/app/options.h"

namespace engine {
namespace {

// Builds the argc and argv of a real start from a list of arguments, with the program name put
// first, and gives them to parseCommandLine. The tests for refusals, good values, version and help
// judge what comes back by the ParseResult alone: its exit flag, code, message and options. The
// man page tests read the text of manPage instead, and one of them takes its list of switches from
// the help that parse returns.
ParseResult parse(std::vector<std::string> args) {
    args.insert(args.begin(), "vestalo");
    // These pointers borrow from the strings in args, so they are taken only after the insert
    // above, which may move those strings.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct Refusal {
    std::vector<std::string> args;
    std::string says;  // the start of the message
};

TEST(CommandLine, RefusesBadValuesWithAShortClearLine) {
    // Several cases sit one step past a limit: 18446744073709551616 is one more than 64 unsigned
    // bits hold, and 16385 is one over the 16384 that a safe area allows. "nan" has its own case
    // because it compares false with both bounds, so a check for "below or above" would let it
    // through.
    const std::vector<Refusal> cases = {
        {{"--data-dir", ""}, "--data-dir: an empty path"},
        {{"--gallery-dir", ""}, "--gallery-dir: an empty path"},
        {{"--settings", ""}, "--settings: an empty path"},
        {{"--shots", ""}, "--shots: an empty path"},
        {{"--frame-log", ""}, "--frame-log: an empty path"},
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 18446744073709551615, got '-1'"},
        {{"--seed", "18446744073709551616"}, "--seed: expected a whole number"},
        {{"--seed", "1e3"}, "--seed: expected a whole number"},
        {{"--frames", "-5"}, "--frames: expected a whole number from 0 to"},
        {{"--frames", "1e400"}, "--frames: expected a whole number"},
        {{"--runs", "0"}, "--runs: expected a whole number from 1 to 1000000, got '0'"},
        {{"--runs", std::string(400, '9')}, "--runs: expected a whole number from 1 to 1000000, got '9999"},
        {{"--timescale", "nan"}, "--timescale: expected a number from 0 to 1000, got 'nan'"},
        {{"--timescale", "inf"}, "--timescale: expected a number from 0 to 1000"},
        {{"--timescale", "1e308"}, "--timescale: expected a number from 0 to 1000"},
        {{"--timescale", "-0.5"}, "--timescale: expected a number from 0 to 1000"},
        {{"--fixed-dt", "nan"}, "--fixed-dt: expected a number from 0 to 1"},
        {{"--fixed-dt", "5"}, "--fixed-dt: expected a number from 0 to 1"},
        {{"--size", "99999x100"}, "--size: expected WxH in pixels from 64 to 16384"},
        {{"--safe-area", "1,2,3"}, "--safe-area: expected L,T,R,B in pixels from 0 to 16384"},
        {{"--safe-area", "1,2,3,4,5"}, "--safe-area: expected L,T,R,B"},
        {{"--safe-area", "-1,0,0,0"}, "--safe-area: expected L,T,R,B"},
        {{"--safe-area", "0,0,0,16385"}, "--safe-area: expected L,T,R,B"},
        {{"--safe-area", "1;2;3;4"}, "--safe-area: expected L,T,R,B"},
        {{"--safe-area", "a,0,0,0"}, "--safe-area: expected L,T,R,B"},
        {{"--safe-area", "1,,3,4"}, "--safe-area: expected L,T,R,B"},
        {{"--assets", ""}, "--assets: an empty path"},
        {{"--fail-ads", "often"}, "--fail-ads: often not in {init,load,show}"},
        {{"--no-such-switch"}, "The following argument was not expected: --no-such-switch"},
        {{"--runs"}, "--runs: 1 required"},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters so that the 400 nines don't flood the trace; a case with a lone
        // switch shows it twice.
        SCOPED_TRACE(c.args.front() + " '" + c.args.back().substr(0, 20) + "'");
        const ParseResult r = parse(c.args);
        EXPECT_TRUE(r.exit);
        EXPECT_EQ(r.exitCode, kExitUsage);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.message.rfind(c.says, 0), 0u) << r.message;
        // The 400 nines would break this limit if the message repeated the value whole.
        EXPECT_LT(r.message.size(), 200u) << r.message;
    }
}

TEST(CommandLine, TakesGoodValues) {
    // The seed is the largest 64-bit value, which a detour through a double or a signed number
    // would not keep; 0 frames is the lowest count taken.
    const ParseResult r = parse({"--seed", "18446744073709551615", "--frames", "0", "--runs", "3",
                                 "--timescale", "2.5", "--fixed-dt", "0.016", "--data-dir", "d",
                                 "--size", "1024x768", "--frame-log", "frames.csv", "--safe-area", "177,0,176,63"});
    ASSERT_FALSE(r.exit) << r.message;
    EXPECT_EQ(r.options.seed, 18446744073709551615ull);
    EXPECT_TRUE(r.options.seedGiven);
    EXPECT_EQ(r.options.frames, 0);
    EXPECT_EQ(r.options.runs, 3);
    EXPECT_DOUBLE_EQ(r.options.timescale, 2.5);
    EXPECT_DOUBLE_EQ(r.options.fixedDt, 0.016);
    EXPECT_EQ(r.options.dataDir, "d");
    EXPECT_EQ(r.options.width, 1024);
    EXPECT_EQ(r.options.height, 768);
    EXPECT_EQ(r.options.frameLog, "frames.csv");
    // Four different numbers, so two sides swapped would show, even 177 and 176.
    EXPECT_EQ(r.options.safeArea, (SafeAreaInsets{177, 0, 176, 63}));
}

TEST(CommandLine, VersionAndHelpEndWellAndHelpListsTheExitCodes) {
    const ParseResult version = parse({"--version"});
    EXPECT_TRUE(version.exit);
    EXPECT_EQ(version.exitCode, kExitDone);
    EXPECT_EQ(version.message, versionLine() + "\n");
    EXPECT_EQ(versionLine().rfind("vestalo ", 0), 0u);

    const ParseResult help = parse({"--help"});
    EXPECT_EQ(help.exitCode, kExitDone);
    for (const auto& c : kExitCodes)
        EXPECT_NE(help.message.find("  " + std::to_string(c.code) + "  " + c.meaning), std::string::npos) << c.meaning;
    EXPECT_EQ(help.message.find("--man-page"), std::string::npos) << "the build's own switch stays hidden";
}

TEST(CommandLine, TheManPageHasEverySwitchOfTheHelpAndTheExitCodes) {
    const std::string page = manPage();
    const std::string help = parse({"--help"}).message;
    // Every switch the help names is in the page, roff-escaped.
    int switches = 0;
    // A name found at 10, such as "--frames", ends at 18; at is then set to 16, and the loop's own
    // step of 2 resumes the search at 18.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) || help[end] == '-')) ++end;
        // Two dashes with no lower-case letter or dash after them name no switch.
        if (end == at + 2) continue;
        std::string escaped;
        // Each dash gets a backslash, so "--fixed-dt" is looked for as "\-\-fixed\-dt".
        for (char c : help.substr(at, end - at)) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(escaped), std::string::npos) << help.substr(at, end - at);
        ++switches;
        at = end - 2;
    }
    // Without this, a help text with no switches would pass, as the loop would check nothing.
    // Repeated names count again.
    EXPECT_GT(switches, 10);
    EXPECT_NE(page.find(".SH EXIT STATUS"), std::string::npos);
    // The line end keeps code 1 from matching a longer number such as 10.
    for (const auto& c : kExitCodes) EXPECT_NE(page.find(".B " + std::to_string(c.code) + "\n"), std::string::npos);
}

TEST(CommandLine, TheManPageNamesTheGamesFilesAndTheAlbumItIsGiven) {
    const std::string page = manPage("Kelvaro");
    const std::size_t files = page.find(".SH FILES\n");
    // The searches below start at this offset, so text in earlier sections doesn't count; from
    // npos they would all fail.
    ASSERT_NE(files, std::string::npos);
    for (const char* text : {"/vestalo\nThe game.", "/vestalo\nThe art, sounds, music and font.",
                             ".I ~/.local/share/vestalo/\n", "prefs.txt", "vestalo.log", "vestalo.log.1",
                             ".I ~/Pictures/Kelvaro/\n", "XDG_PICTURES_DIR"})
        EXPECT_NE(page.find(text, files), std::string::npos) << text;
    EXPECT_EQ(manPage().find("Kelvaro"), std::string::npos) << "an album nobody named";
}

}  // namespace
}  // namespace engine
