// The command line of the vestalo executable and where its data lives.
//
// Every switch describes itself in --help. Parsing never exits the process:
// the caller decides what to do with --help or a bad switch. Numbers are
// checked for their range (no sign on whole numbers, nothing infinite or
// not-a-number), paths must not be empty; a refusal is one short line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/safe_area.h"

namespace engine {

// The largest values the command line takes.
inline constexpr unsigned long long kMaxRuns = 1'000'000;
inline constexpr double kMaxTimescale = 1000;
inline constexpr double kMaxFixedDt = 1;

// What the process's exit status says; --help, the man page and the README list them.
enum ExitCode : int {
    kExitDone = 0,        // done (or --help, --version)
    kExitFailure = 1,     // failure at run time: no assets, the data folder in use, ...
    kExitUsage = 2,       // a bad switch or value
    kExitUnfinished = 3,  // the autoplay did not finish its play-through
    kExitNoPhoto = 4,     // the autoplay played through but saved no photo
};
struct ExitCodeMeaning {
    int code;
    const char* meaning;
};
inline constexpr ExitCodeMeaning kExitCodes[] = {
    {kExitDone, "done"},
    {kExitFailure, "failure at run time (the asset folder missing or incomplete, the data folder in use)"},
    {kExitUsage, "a bad switch or value"},
    {kExitUnfinished, "the autoplay did not finish"},
    {kExitNoPhoto, "the autoplay saved no photo"},
};

struct AppOptions {
    bool headless = false;       // forced headless (also chosen when there is no display)
    long long frames = -1;       // stop after this many frames (-1: run until quit)
    std::uint64_t seed = 0;      // 0: a seed from the clock
    bool seedGiven = false;
    std::filesystem::path dataDir;     // empty: the user's data directory
    std::filesystem::path assetDir;    // --assets; empty: found from the executable (asset_folder.h)
    int width = 2400, height = 1080;   // screen size in pixels
    bool sizeGiven = false;
    SafeAreaInsets safeArea;           // --safe-area L,T,R,B: screen pixels the interface keeps clear of
    bool autoplay = false;
    int runs = 1;
    std::filesystem::path shotsDir;
    bool demo = false;
    double timescale = 1.0;
    double fixedDt = 0;          // > 0: every frame advances this many seconds
    bool denyStorage = false;
    std::filesystem::path galleryDir;
    bool testAds = false;              // the stand-in network's test adverts; else no fill
    std::vector<std::string> failAds;  // injected ad-network failures: init, load, show
    std::filesystem::path settingsFile;
    bool verbose = false;
    std::filesystem::path frameLog;  // one line per frame: time, scene, memory
    bool frameLogAppend = false;     // a later launch of the same run adds to the log
    bool wholeFrames = false;        // draw every frame whole, never only where it changed
    bool checkFrames = false;        // check each frame kept against the same frame drawn whole
};

struct ParseResult {
    AppOptions options;
    int exitCode = 0;        // meaningful when exit is set
    bool exit = false;       // --help or a bad command line: print message, exit
    std::string message;
};

// `albumName`: the folder of the pictures folder the game keeps its photos
// in, for the manual page.
ParseResult parseCommandLine(int argc, const char* const* argv, std::string_view albumName = {});

// The manual page (roff, section 6), made from the same switches as --help
// and the install's own paths; `vestalo --man-page` prints it for the build.
std::string manPage(std::string_view albumName = {});
// "vestalo <version>", the project's one version.
std::string versionLine();

// $XDG_DATA_HOME/vestalo, else ~/.local/share/vestalo.
std::filesystem::path defaultDataDir();
// Whether a display is there to open a window on.
bool displayAvailable();

}  // namespace engine
