#include "options.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <sstream>

namespace engine {

namespace {

bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    try {
        std::size_t used = 0;
        const int w = std::stoi(text.substr(0, x), &used);
        if (used != x) return false;
        const std::string rest = text.substr(x + 1);
        const int h = std::stoi(rest, &used);
        if (used != rest.size()) return false;
        if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
        width = w;
        height = h;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

ParseResult parseCommandLine(int argc, const char* const* argv) {
    ParseResult result;
    AppOptions& o = result.options;
    CLI::App app{"Vestalo - a dress-up game for children", "vestalo"};
    std::string size;
    app.add_flag("--headless", o.headless, "Run without a window (also chosen when there is no display)");
    app.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seed", o.seed, "Seed of the game's random draws (the same seed replays a run)");
    app.add_option("--data-dir", o.dataDir, "Where progress and the log are kept (default: $XDG_DATA_HOME/vestalo or ~/.local/share/vestalo)");
    app.add_option("--size", size, "Screen size in pixels, WxH (headless default 2400x1080)");
    app.add_flag("--autoplay", o.autoplay, "Play whole play-throughs by itself on a manual clock");
    app.add_option("--runs", o.runs, "Play-throughs for --autoplay, each a new launch")->check(CLI::PositiveNumber);
    app.add_option("--shots", o.shotsDir, "With --autoplay: save a screenshot at each step, the show and the share panel here");
    app.add_flag("--demo", o.demo, "Show the platform demo stage");
    app.add_option("--timescale", o.timescale, "Multiply real time by this factor")->check(CLI::NonNegativeNumber);
    app.add_option("--fixed-dt", o.fixedDt, "Advance every frame by this many seconds instead of the real clock")->check(CLI::NonNegativeNumber);
    app.add_flag("--deny-storage", o.denyStorage, "Desktop stand-in: refuse the storage permissions");
    app.add_option("--gallery-dir", o.galleryDir, "Desktop stand-in: where the gallery keeps its albums (default: the pictures folder)");
    app.add_option("--fail-ads", o.failAds, "Desktop stand-in: make the ad network fail at init, load and/or show")
        ->check(CLI::IsMember({"init", "load", "show"}))
        ->delimiter(',');
    app.add_option("--settings", o.settingsFile, "Settings file (default: settings.ini in the data directory)");
    app.add_flag("-v,--verbose", o.verbose, "Print debug lines to standard error");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream out, err;
        result.exitCode = app.exit(e, out, err);
        result.message = out.str() + err.str();
        result.exit = true;
        return result;
    }
    o.seedGiven = app.count("--seed") > 0;
    if (!size.empty()) {
        if (!parseSize(size, o.width, o.height)) {
            result.exit = true;
            result.exitCode = 2;
            result.message = "--size: expected WxH in pixels, e.g. 2400x1080, got '" + size + "'\n";
            return result;
        }
        o.sizeGiven = true;
    }
    return result;
}

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "vestalo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vestalo";
    return std::filesystem::current_path() / ".vestalo";
}

bool displayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;  // a page always has its canvas
#endif
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace engine
