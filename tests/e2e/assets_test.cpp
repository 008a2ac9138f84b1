// The real binary and its asset folder: a folder that is missing or lacks a
// file is one clear line and exit code 1, never blank screens that exit 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Launches the game as a child process on an unusable asset folder, then checks its exit code, its
// standard error and that no gallery folder appeared. Each case gets its own working folder and
// two launches, one naming the assets by option and one by environment variable.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    // Stays -1 when the spawn fails or a signal ends the child, so neither passes for a real exit
    // code.
    int code = -1;
    std::string errors;  // standard error
};

Outcome runGame(std::vector<std::string> args, const fs::path& errors) {
    args.insert(args.begin(), VESTALO_GAME);
    std::vector<char*> argv;
    // These pointers reach into the strings of args, so args must not change from here until the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Truncating keeps the first launch's line out of the second launch's result.
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    Outcome outcome;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&files);
    std::ifstream in(errors);
    outcome.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return outcome;
}

struct AssetCase {
    std::string name;
    std::string remove;  // a file taken out of a copy of the assets; empty: no folder at all
    std::string says;
};

void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.name; }

class AssetFolderRefused : public ::testing::TestWithParam<AssetCase> {};

TEST_P(AssetFolderRefused, WithOneLineAndExitCodeOne) {
    const AssetCase& c = GetParam();
    const fs::path dir = fs::path(VESTALO_BINARY_DIR) / "e2e" / ("assets-" + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Never created, as dir has just been emptied.
    fs::path assets = dir / "nowhere";
    if (!c.remove.empty()) {
        assets = dir / "assets";
        fs::copy(VESTALO_ASSET_DIR, assets, fs::copy_options::recursive);
        fs::remove(assets / c.remove);
    }
    for (const bool fromEnvironment : {false, true}) {
        SCOPED_TRACE(fromEnvironment ? "VESTALO_ASSETS" : "--assets");
        std::vector<std::string> args = {"--headless", "--autoplay", "--data-dir", (dir / "data").string(),
                                         "--gallery-dir", (dir / "gallery").string()};
        // The child inherits this through environ; it is unset after the run so that later
        // launches depend on their own option.
        if (fromEnvironment) setenv("VESTALO_ASSETS", assets.c_str(), 1);
        else args.insert(args.end(), {"--assets", assets.string()});
        const Outcome outcome = runGame(args, dir / "errors.txt");
        unsetenv("VESTALO_ASSETS");
        EXPECT_EQ(outcome.code, 1);
        // The first newline must also be the last character: a 20-character message has it at
        // index 20 of 21. With no output both sides equal npos, and the next check fails instead.
        EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.says), std::string::npos) << outcome.errors;
        EXPECT_FALSE(fs::exists(dir / "gallery")) << "nothing was played";
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, AssetFolderRefused,
    ::testing::Values(AssetCase{"Missing", "", "is not there"},
                      AssetCase{"WithoutTheFont", "fonts/Comfortaa-Bold.ttf", "fonts/Comfortaa-Bold.ttf"},
                      AssetCase{"WithoutASprite", "art/ui/btn_play.svg", "art/ui/btn_play.svg"},
                      AssetCase{"WithoutASound", "audio/sfx/sparkle.wav", "audio/sfx/sparkle.wav"}),
    [](const ::testing::TestParamInfo<AssetCase>& info) { return info.param.name; });

}  // namespace
