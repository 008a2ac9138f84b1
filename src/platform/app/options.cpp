#include "options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace engine {

namespace {

// A value as a message may quote it.
std::string shortened(const std::string& text) {
    return text.size() <= 40 ? text : text.substr(0, 40) + "...";
}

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

// Checks that give short, clear messages (the stock ones print a bound of
// hundreds of digits, and take "-1" for a huge unsigned number).
CLI::Validator wholeNumber(unsigned long long lowest, unsigned long long highest) {
    const std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
    return CLI::Validator(
        [lowest, highest, range](std::string& text) -> std::string {
            unsigned long long value = 0;
            const char* first = text.data();
            const char* last = first + text.size();
            const auto parsed = std::from_chars(first, last, value);
            if (text.empty() || parsed.ec != std::errc() || parsed.ptr != last || value < lowest ||
                value > highest)
                return "expected a whole number from " + range + ", got '" + shortened(text) + "'";
            return {};
        },
        "whole number " + range);
}

CLI::Validator finiteNumber(double lowest, double highest) {
    std::ostringstream range;
    range << lowest << " to " << highest;
    return CLI::Validator(
        [lowest, highest, text = range.str()](std::string& value) -> std::string {
            char* end = nullptr;
            errno = 0;
            const double v = value.empty() ? 0 : std::strtod(value.c_str(), &end);
            if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(v) ||
                v < lowest || v > highest)
                return "expected a number from " + text + ", got '" + shortened(value) + "'";
            return {};
        },
        "number " + range.str());
}

const CLI::Validator kNotEmptyPath(
    [](std::string& text) -> std::string {
        return text.empty() ? std::string("an empty path names no folder or file") : std::string();
    },
    "path");

}  // namespace

ParseResult parseCommandLine(int argc, const char* const* argv) {
    ParseResult result;
    AppOptions& o = result.options;
    CLI::App app{"Vestalo - a dress-up game for children", "vestalo"};
    std::string size;
    app.add_flag("--headless", o.headless, "Run without a window (also chosen when there is no display)");
    app.add_option("--frames", o.frames, "Stop after this many frames")
        ->check(wholeNumber(0, std::numeric_limits<long long>::max()));
    app.add_option("--seed", o.seed, "Seed of the game's random draws (the same seed replays a run)")
        ->check(wholeNumber(0, std::numeric_limits<std::uint64_t>::max()));
    app.add_option("--data-dir", o.dataDir, "Where progress and the log are kept (default: $XDG_DATA_HOME/vestalo or ~/.local/share/vestalo)")
        ->check(kNotEmptyPath);
    app.add_option("--size", size, "Screen size in pixels, WxH (headless default 2400x1080)");
    app.add_flag("--autoplay", o.autoplay, "Play whole play-throughs by itself on a manual clock");
    app.add_option("--runs", o.runs, "Play-throughs for --autoplay, each a new launch")
        ->check(wholeNumber(1, kMaxRuns));
    app.add_option("--shots", o.shotsDir, "With --autoplay: save a screenshot at each step, the show and the share panel here")
        ->check(kNotEmptyPath);
    app.add_flag("--demo", o.demo, "Show the platform demo stage");
    app.add_option("--timescale", o.timescale, "Multiply real time by this factor")
        ->check(finiteNumber(0, kMaxTimescale));
    app.add_option("--fixed-dt", o.fixedDt, "Advance every frame by this many seconds instead of the real clock")
        ->check(finiteNumber(0, kMaxFixedDt));
    app.add_flag("--deny-storage", o.denyStorage, "Desktop stand-in: refuse the storage permissions");
    app.add_option("--gallery-dir", o.galleryDir, "Desktop stand-in: where the gallery keeps its albums (default: the pictures folder)")
        ->check(kNotEmptyPath);
    app.add_option("--fail-ads", o.failAds, "Desktop stand-in: make the ad network fail at init, load and/or show")
        ->check(CLI::IsMember({"init", "load", "show"}))
        ->delimiter(',');
    app.add_option("--settings", o.settingsFile, "Settings file (default: settings.ini in the data directory)")
        ->check(kNotEmptyPath);
    app.add_option("--frame-log", o.frameLog, "Write each frame's time, scene and memory to this file (CSV; headless frames are then drawn)")
        ->check(kNotEmptyPath);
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
            result.message = "--size: expected WxH in pixels from 64 to 16384, e.g. 2400x1080, got '" +
                             shortened(size) + "'\n";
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
