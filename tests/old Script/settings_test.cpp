// The game's settings file: defaults, parsing, refusing links that are not
// https://, and the commented default file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "old Script/GameSettings.h"
#include "platform/core/log.h"
#include "platform/testing/odd_files.h"

namespace {

// Checks GameSettings first as plain text and then as a file on disk. Text cases are rows of a
// table: one test body parses each row, compares the five settings with the expected ones and
// checks whether anything was logged. File tests work in a folder of their own, and those with
// something at the settings path call writeDefaultFile before load, so that both have to cope with
// what is there. Odd files must yield the defaults without blocking and remain in place.
struct ParseCase {
    const char* name;
    const char* text;
    GameSettings expected;
    bool logs;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Starts from the defaults, so a row names only the settings that differ. The parameter is a plain
// function pointer, so the lambdas passed in cannot capture; they may still use kLink2048 because
// it is a namespace-scope variable.
GameSettings with(void (*edit)(GameSettings&)) {
    GameSettings s;
    edit(s);
    return s;
}

class SettingsText : public ::testing::TestWithParam<ParseCase> {};

// "store_page_url = " and a link of that many characters.
std::string linkLine(std::size_t characters) {
    const std::string start = "https://store.invalid/";
    // The start is 22 characters long, so a link of 2048 gets 2026 letters after it. Asking for
    // fewer than 22 would wrap the unsigned subtraction round to a huge length.
    return "store_page_url = " + start + std::string(characters - start.size(), 'a') + "\n";
}
// The table rows keep only c_str() pointers into these strings, so they must live as long as the
// tests run.
const std::string kLink2048 = linkLine(2048), kLink2049 = linkLine(2049);

TEST_P(SettingsText, ReadsKeysAndKeepsDefaultsElsewhere) {
    const ParseCase& c = GetParam();
    engine::log::LogCapture log;
    const GameSettings s = GameSettings::parse(c.text);
    EXPECT_EQ(s.privacyPolicyUrl, c.expected.privacyPolicyUrl);
    EXPECT_EQ(s.storePageUrl, c.expected.storePageUrl);
    EXPECT_EQ(s.adsAndroidGameId, c.expected.adsAndroidGameId);
    EXPECT_EQ(s.adsIosGameId, c.expected.adsIosGameId);
    EXPECT_EQ(s.adsTestMode, c.expected.adsTestMode);
    // Only whether something was logged is compared, not how many lines: UnknownKeyAndNoEquals has
    // two bad lines and passes with one message or more.
    EXPECT_EQ(!log.lines().empty(), c.logs);
}

// A refused value leaves the default in place and logs. When a key is repeated the last line wins:
// in TestModeWords "off" is followed by "TRUE", which ends at true, the default. The link limit is
// tested on both sides, 2048 accepted and 2049 refused; substr(17, 2048) skips the 17 characters
// of "store_page_url = " to get the bare link.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsText,
    ::testing::Values(
        ParseCase{"Empty", "", GameSettings{}, false},
        ParseCase{"OnlyComments", "# a comment\n; another\n\n[ads]\n", GameSettings{}, false},
        ParseCase{"AllKeys",
                  "privacy_policy_url = https://policy.invalid/p\n"
                  "store_page_url=https://store.invalid/app?id=1\n"
                  "  ads_android_game_id =  12345  \r\n"
                  "ads_ios_game_id = \"67890\"\n"
                  "ads_test_mode = No\n",
                  with([](GameSettings& s) {
                      // The expected values lack the spaces, the carriage return and the quotes
                      // found in the text, while the second "=" in the store link stays part of
                      // the value.
                      s.privacyPolicyUrl = "https://policy.invalid/p";
                      s.storePageUrl = "https://store.invalid/app?id=1";
                      s.adsAndroidGameId = "12345";
                      s.adsIosGameId = "67890";
                      s.adsTestMode = false;
                  }),
                  false},
        ParseCase{"TestModeWords", "ads_test_mode = off\nads_test_mode = TRUE\n", GameSettings{},
                  false},
        ParseCase{"LinkNotHttps", "privacy_policy_url = http://policy.invalid/\n", GameSettings{},
                  true},
        ParseCase{"LinkWithSpaceInside", "store_page_url = https://store.invalid/a b\n",
                  GameSettings{}, true},
        ParseCase{"BadSwitch", "ads_test_mode = maybe\n", GameSettings{}, true},
        ParseCase{"UnknownKeyAndNoEquals", "colour = red\njust words\n", GameSettings{}, true},
        ParseCase{"EqualsInValue", "store_page_url = https://store.invalid/?a=b\n",
                  with([](GameSettings& s) { s.storePageUrl = "https://store.invalid/?a=b"; }),
                  false},
        ParseCase{"LastLineWithoutNewline", "ads_android_game_id = 7",
                  with([](GameSettings& s) { s.adsAndroidGameId = "7"; }), false},
        ParseCase{"LinkOf2048Characters", kLink2048.c_str(),
                  with([](GameSettings& s) { s.storePageUrl = kLink2048.substr(17, 2048); }), false},
        ParseCase{"LinkOf2049Characters", kLink2049.c_str(), GameSettings{}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct SettingsFile : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("vestalo-settings-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown, for example by the alarm, may have left.
        std::filesystem::remove_all(dir);
        // The name of a parameterized test contains a slash, so the path can be several folders
        // deep.
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SettingsFile, AMissingFileGivesTheDefaults) {
    const GameSettings s = GameSettings::load(dir / "none.ini");
    EXPECT_TRUE(s.privacyPolicyUrl.empty());
    EXPECT_TRUE(s.storePageUrl.empty());
    EXPECT_TRUE(s.adsTestMode);
}

TEST_F(SettingsFile, TheDefaultFileIsCommentedAndReadsBackAsTheDefaults) {
    const auto file = dir / kGameSettingsFileName;
    ASSERT_TRUE(GameSettings::writeDefaultFile(file));
    ASSERT_TRUE(std::filesystem::exists(file));
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path(), file) << "no temporary file is left";
    std::ifstream in(file);
    // The extra parentheses round the first argument keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* key : {"privacy_policy_url", "store_page_url", "ads_android_game_id",
                            "ads_ios_game_id", "ads_test_mode"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_EQ(text.front(), '#');
    // Capturing starts only now, so it shows that the default file is read back without a
    // complaint.
    engine::log::LogCapture log;
    const GameSettings s = GameSettings::load(file);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(s.adsTestMode);
}

TEST_F(SettingsFile, AnExistingFileIsNeverOverwritten) {
    const auto file = dir / kGameSettingsFileName;
    {
        // The inner scope closes the stream, so the text is on disk before writeDefaultFile looks
        // at the path.
        std::ofstream out(file);
        out << "ads_android_game_id = 42\n";
    }
    // True is also the answer when a file is already there and nothing is written; the 42 read
    // back shows that it was kept.
    ASSERT_TRUE(GameSettings::writeDefaultFile(file));
    EXPECT_EQ(GameSettings::load(file).adsAndroidGameId, "42");
}

// Whatever sits at the settings path, the game starts at once with the
// defaults, says why, and leaves the thing as it is for the player to fix.
TEST_F(SettingsFile, AnOddFileGivesTheDefaultsAtOnceAndIsLeftAsItIs) {
    struct Case {
        const char* what;
        // Gets a path whose parent folder already exists. An ASSERT inside a maker returns from
        // that maker only and does not stop the loop.
        std::function<void(const std::filesystem::path&)> make;
        bool needsNonRoot;  // root reads a file without read permission anyway
    };
    // A valid setting, so that reading the file after all would give 42 instead of the empty
    // default checked below.
    const std::string readable = "ads_android_game_id = 42\n";
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
        {"a link to /dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }, false},
        {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directories(p); }, false},
        {"a file without read permission",
         [&](const std::filesystem::path& p) {
             // The temporary stream is closed at the end of this statement, before the permissions
             // are taken away.
             std::ofstream(p) << readable;
             std::filesystem::permissions(p, std::filesystem::perms::none);
         },
         true},
        {"a file far too big",
         [&](const std::filesystem::path& p) {
             std::ofstream out(p);
             // The setting comes first, so reading just the head of the big file and keeping that
             // would be noticed.
             out << readable;
             const std::string comment = "# " + std::string(1000, 'c') + "\n";
             // A comment line is 1003 bytes. The loop runs one time more than the limit holds
             // whole lines, so the file always ends up over kMaxFileBytes.
             for (std::size_t n = 0; n <= GameSettings::kMaxFileBytes / comment.size(); ++n) out << comment;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && ::geteuid() == 0) continue;
        // The description doubles as a folder name. The slashes in "a link to /dev/zero" make
        // nested folders, which the next line creates.
        const auto file = dir / c.what / kGameSettingsFileName;
        std::filesystem::create_directories(file.parent_path());
        c.make(file);
        // symlink_status looks at the link itself, not at its target, so replacing the link with a
        // regular file would show as a changed type.
        const auto before = std::filesystem::symlink_status(file).type();
        engine::log::LogCapture log;
        ::alarm(30);  // a blocking open would hang here; the alarm ends the test instead
        // A thing that cannot be read still counts as present: the call returns true and must not
        // put a default file in its place.
        ASSERT_TRUE(GameSettings::writeDefaultFile(file));
        const GameSettings s = GameSettings::load(file);
        ::alarm(0);
        EXPECT_EQ(s.adsAndroidGameId, "");
        EXPECT_TRUE(s.adsTestMode);
        bool logged = false;
        for (const auto& line : log.lines())
            logged = logged || line.find("settings: cannot read " + file.string()) == 0;
        EXPECT_TRUE(logged);
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
        // Only the file made unreadable gets its permission back (a chmod
        // through the link would reach /dev/zero itself).
        if (c.needsNonRoot) std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
}

// Every odd thing where the settings go: the defaults at once, the thing
// left as it was (it is the player's to fix), and the file a link points at
// unchanged.
class OddSettingsFiles : public SettingsFile, public ::testing::WithParamInterface<engine::odd::OddFile> {};

TEST_P(OddSettingsFiles, GiveTheDefaultsAndAreLeftAsTheyAre) {
    const engine::odd::OddPlace place(dir, "settings.ini");
    // The maker is given the size limit, so that what it makes can be measured against it.
    ASSERT_TRUE(GetParam().make(place, GameSettings::kMaxFileBytes));
    const auto before = std::filesystem::symlink_status(place.path).type();
    ::alarm(30);
    engine::log::LogCapture capture;
    EXPECT_TRUE(GameSettings::writeDefaultFile(place.path));
    const GameSettings s = GameSettings::load(place.path);
    ::alarm(0);
    EXPECT_TRUE(s.privacyPolicyUrl.empty());
    EXPECT_TRUE(s.adsTestMode);
    int refusals = 0;
    // rfind with position 0 matches only at the start of the line, and the true or false result is
    // added as 1 or 0.
    for (const auto& line : capture.lines()) refusals += line.rfind("settings: cannot read", 0) == 0;
    // An empty file and a hard link can be read normally, so they must cause no refusal. For the
    // other kinds exactly one is expected, although both writeDefaultFile and load met the thing
    // while capturing.
    const bool readable = GetParam().is == engine::odd::OddFile::Is::empty ||
                          GetParam().is == engine::odd::OddFile::Is::hardLinkToVictim;
    EXPECT_EQ(refusals, readable ? 0 : 1);
    EXPECT_EQ(std::filesystem::symlink_status(place.path).type(), before);
    // Writing through a symbolic or hard link would alter the victim's contents, which the type
    // check above cannot see.
    EXPECT_EQ(engine::odd::checksum(place.victim), place.victimSum);
}

INSTANTIATE_TEST_SUITE_P(EveryOddFile, OddSettingsFiles, ::testing::ValuesIn(engine::odd::oddFiles()),
                         engine::odd::OddFileName());

TEST_F(SettingsFile, AFolderThatCannotBeWrittenReportsFailure) {
    // Only dir exists here; the missing folders below it are not created for the caller, and the
    // result is false.
    EXPECT_FALSE(GameSettings::writeDefaultFile(dir / "no" / "such" / "folder" / "settings.ini"));
}

}  // namespace
