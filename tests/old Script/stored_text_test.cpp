// The preferences and the settings are text a person may have opened in an
// editor: line ends, a byte-order mark and blanks as any editor leaves them
// read as the lines the game wrote, in both files alike; nothing is set
// aside, nothing is logged, no key is lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "old Script/GameSettings.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, engine::PrefStore::Value>;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

struct Spelling {
    const char* name;
    std::function<std::string(const std::string&)> respell;  // of a text with "\n" line ends
};
void PrintTo(const Spelling& s, std::ostream* os) { *os << s.name; }

std::string crlf(const std::string& t) { return replaceAll(t, "\n", "\r\n"); }
std::string loneCrAtTheEnd(const std::string& t) { return t.substr(0, t.size() - 1) + "\r"; }
std::string bom(const std::string& t) { return "\xEF\xBB\xBF" + t; }
std::string trailingBlanks(const std::string& t) { return replaceAll(t, "\n", " \t  \n"); }
std::string blankLinesAfter(const std::string& t) { return t + "\n  \n\t\n"; }
std::string blanksAfterTheLastLineEnd(const std::string& t) { return t + "  \t"; }
std::string blankLinesBetween(const std::string& t) { return replaceAll(t, "\n", "\n\n"); }

const std::vector<Spelling> kSpellings = {
    {"AsWritten", [](const std::string& t) { return t; }},
    {"WindowsLineEnds", crlf},
    {"ALoneCrAtTheEnd", loneCrAtTheEnd},
    {"WindowsLineEndsAndALoneCrAtTheEnd", [](const std::string& t) { return loneCrAtTheEnd(crlf(t)); }},
    {"AByteOrderMark", bom},
    {"TrailingBlanks", trailingBlanks},
    {"TrailingBlanksBeforeWindowsLineEnds", [](const std::string& t) { return crlf(trailingBlanks(t)); }},
    {"BlankLinesAtTheEnd", blankLinesAfter},
    {"BlankLinesBetween", blankLinesBetween},
    {"BlanksAfterTheLastLineEnd", blanksAfterTheLastLineEnd},
    {"AllAtOnce", [](const std::string& t) { return bom(crlf(blankLinesAfter(trailingBlanks(t)))); }},
};

// Every kind of value, and strings with blanks inside and at their end.
const Entries kPrefs = {
    {"LastImage", 41},
    {"CameraSize", 5.4f},
    {"FirstTime", std::string("no")},
    {"Dress", std::string("dress 3")},
    {"ends in blanks", std::string("two spaces  ")},
    {"tab\tkey", std::string("\ttabbed\t")},
};

const char kSettingsText[] =
    "# Vestalo settings\n"
    "privacy_policy_url = https://policy.invalid/p\n"
    "[ads]\n"
    "ads_android_game_id = 12345\n"
    "ads_test_mode = no\n";

class StoredText : public ::testing::TestWithParam<Spelling> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vestalo-stored-text-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(StoredText, PreferencesReadAsWrittenAndAreNotSetAside) {
    const fs::path file = dir / "prefs.txt";
    const std::string written = engine::PrefStore::serialize(kPrefs);
    // The game never ends a line in a blank: an editor may add or take them.
    EXPECT_EQ(written.find(" \n"), std::string::npos) << written;
    const std::string bytes = GetParam().respell(written);
    std::ofstream(file, std::ios::binary) << bytes;
    engine::log::LogCapture log;
    engine::PrefStore store(file);
    EXPECT_EQ(store.entries(), kPrefs);
    EXPECT_FALSE(store.dirty()) << "read as it was written, so nothing to write back";
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_FALSE(fs::exists(dir / "prefs.txt.corrupt-1"));
    std::map<std::string, engine::PrefStore::Value> parsed;
    std::string problem;
    EXPECT_TRUE(engine::PrefStore::parse(bytes, parsed, problem)) << problem;
}

TEST_P(StoredText, SettingsReadAsWritten) {
    engine::log::LogCapture log;
    const GameSettings s = GameSettings::parse(GetParam().respell(kSettingsText));
    EXPECT_EQ(s.privacyPolicyUrl, "https://policy.invalid/p");
    EXPECT_EQ(s.adsAndroidGameId, "12345");
    EXPECT_FALSE(s.adsTestMode);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

INSTANTIATE_TEST_SUITE_P(Spellings, StoredText, ::testing::ValuesIn(kSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
