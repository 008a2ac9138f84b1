// The game's settings file: defaults, parsing, refusing links that are not
// https://, and the commented default file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "old Script/GameSettings.h"
#include "platform/core/log.h"

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    GameSettings expected;
    bool logs;
};

GameSettings with(void (*edit)(GameSettings&)) {
    GameSettings s;
    edit(s);
    return s;
}

class SettingsText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SettingsText, ReadsKeysAndKeepsDefaultsElsewhere) {
    const ParseCase& c = GetParam();
    engine::log::LogCapture log;
    const GameSettings s = GameSettings::parse(c.text);
    EXPECT_EQ(s.privacyPolicyUrl, c.expected.privacyPolicyUrl);
    EXPECT_EQ(s.storePageUrl, c.expected.storePageUrl);
    EXPECT_EQ(s.adsAndroidGameId, c.expected.adsAndroidGameId);
    EXPECT_EQ(s.adsIosGameId, c.expected.adsIosGameId);
    EXPECT_EQ(s.adsTestMode, c.expected.adsTestMode);
    EXPECT_EQ(!log.lines().empty(), c.logs);
}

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
                  with([](GameSettings& s) { s.adsAndroidGameId = "7"; }), false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SettingsFile : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("vestalo-settings-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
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
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* key : {"privacy_policy_url", "store_page_url", "ads_android_game_id",
                            "ads_ios_game_id", "ads_test_mode"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_EQ(text.front(), '#');
    engine::log::LogCapture log;
    const GameSettings s = GameSettings::load(file);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(s.adsTestMode);
}

TEST_F(SettingsFile, AnExistingFileIsNeverOverwritten) {
    const auto file = dir / kGameSettingsFileName;
    {
        std::ofstream out(file);
        out << "ads_android_game_id = 42\n";
    }
    ASSERT_TRUE(GameSettings::writeDefaultFile(file));
    EXPECT_EQ(GameSettings::load(file).adsAndroidGameId, "42");
}

TEST_F(SettingsFile, AFolderThatCannotBeWrittenReportsFailure) {
    EXPECT_FALSE(GameSettings::writeDefaultFile(dir / "no" / "such" / "folder" / "settings.ini"));
}

}  // namespace
