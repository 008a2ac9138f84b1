// Where the game finds its data: what the player names wins, an install
// finds its share/vestalo from the binary, a build tree follows its marker,
// and a named folder that is not there is said, never replaced by a guess.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/core/asset_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class AssetFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("vestalo-assets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "prefix" / "bin");
        fs::create_directories(root / "prefix" / "share" / "vestalo");
        fs::create_directories(root / "build" / "src" / "app");
        fs::create_directories(root / "source" / "assets");
        fs::create_directories(root / "given");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(AssetFolderTest, TheNamedFolderWinsAndANamedFolderThatIsNotThereIsSaid) {
    const fs::path installed = root / "prefix" / "bin" / "vestalo";
    EXPECT_EQ(findAssetFolder(root / "given", "elsewhere", installed).dir, root / "given");
    EXPECT_EQ(findAssetFolder({}, (root / "given").c_str(), installed).dir, root / "given");

    const AssetFolder missing = findAssetFolder(root / "nowhere", nullptr, installed);
    EXPECT_FALSE(missing.found());
    EXPECT_NE(missing.problem.find("nowhere"), std::string::npos) << missing.problem;
    EXPECT_NE(missing.problem.find("--assets"), std::string::npos) << missing.problem;
    // An environment naming a missing folder does not fall back to the install.
    EXPECT_FALSE(findAssetFolder({}, (root / "nowhere").c_str(), installed).found());
}

TEST_F(AssetFolderTest, AnInstallFindsItsShareFolderFromTheBinary) {
    EXPECT_EQ(findAssetFolder({}, "", root / "prefix" / "bin" / "vestalo").dir, root / "prefix" / "share" / "vestalo");
}

TEST_F(AssetFolderTest, ABuildTreeFollowsItsMarkerAndWithoutOneNothingIsFound) {
    const fs::path game = root / "build" / "src" / "app" / "vestalo";
    const AssetFolder none = findAssetFolder({}, nullptr, game);
    EXPECT_FALSE(none.found());
    EXPECT_NE(none.problem.find("VESTALO_ASSETS"), std::string::npos) << none.problem;

    std::ofstream(game.parent_path() / kAssetMarkerName) << "../../../source/assets\n";
    EXPECT_EQ(findAssetFolder({}, nullptr, game).dir, root / "source" / "assets");
}

TEST_F(AssetFolderTest, MissingFilesAreCountedAndTheFirstNamed) {
    const fs::path dir = root / "given";
    fs::create_directories(dir / "art");
    std::ofstream(dir / "art" / "a.svg") << "<svg/>";
    fs::create_directories(dir / "art" / "b.svg");  // a folder where a file belongs
    constexpr std::array<std::string_view, 3> wanted = {"art/a.svg", "art/b.svg", "fonts/f.ttf"};
    const MissingAssets missing = missingAssets(dir, wanted);
    EXPECT_EQ(missing.count, 2u);
    EXPECT_EQ(missing.first, "art/b.svg");
    EXPECT_EQ(missingAssets(dir, std::span(wanted).first(1)).count, 0u);
}

}  // namespace
}  // namespace engine
