/*
 * Turns the command line into an AppOptions, and writes the manual page from the same table of
 * switches. parseCommandLine binds the switches through addSwitches, lets CLI11 parse and check
 * them, then reads the two compound values, the size and the safe area, with parsers of its own.
 * Whatever ends the run early (help, version, the manual page, a usage error) comes back as text
 * and an exit code in the ParseResult; nothing is printed here. manPage builds a second, unparsed
 * table and walks its options. The default data folder and the test for a display are worked out
 * from environment variables alone.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "platform/core/log.h"

namespace engine {

namespace {

// A value as a message may quote it.
std::string shortened(const std::string& text) {
    // The mark comes on top of the 40 bytes kept: a 50-byte value is quoted as 43 bytes, one of
    // exactly 40 is quoted whole.
    return text.size() <= 40 ? text : text.substr(0, 40) + "...";
}

// Reads "WxH" by splitting at the first x or X. For "2400x1080" the x is at index 4, so the width
// must use up 4 characters and the height all of the remaining "1080"; "2400x1080x2" fails because
// the height stops after 4 of 6. Both sides must be 64 to 16384. The outputs are written only once
// both numbers have passed, so a refused text leaves the caller's size as it was.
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
        // stoi throws for a side with no number ("x1080") and for one too big for an int; both are
        // plain refusals here.
        return false;
    }
}

// "L,T,R,B": four whole numbers of pixels, each 0 to 16384.
bool parseInsets(const std::string& text, SafeAreaInsets& insets) {
    // The values are gathered here first and copied to insets only when the whole text has passed,
    // so a refusal leaves insets untouched.
    int values[4] = {};
    const char* at = text.data();
    const char* const end = at + text.size();
    for (int i = 0; i < 4; ++i) {
        // from_chars skips no spaces and takes no plus sign, so "177, 0,177,63" is refused at its
        // second number. It does read a minus sign into an int, which is why the range test looks
        // below 0 as well.
        const auto parsed = std::from_chars(at, end, values[i]);
        if (parsed.ec != std::errc() || parsed.ptr == at || values[i] < 0 || values[i] > 16384) return false;
        at = parsed.ptr;
        // A comma must follow the first three numbers but not the fourth: in "177,0,177,63" the
        // loop ends right after 63.
        if (i < 3) {
            if (at == end || *at != ',') return false;
            ++at;
        }
    }
    // Anything left after the fourth number, such as a fifth value or a trailing comma, refuses
    // the text.
    if (at != end) return false;
    insets = {values[0], values[1], values[2], values[3]};
    return true;
}

// Checks that give short, clear messages (the stock ones print a bound of
// hundreds of digits, and take "-1" for a huge unsigned number).
CLI::Validator wholeNumber(unsigned long long lowest, unsigned long long highest) {
    // The lambdas keep their own copy of the range text and the bounds, since the validator is
    // used long after this function has returned.
    const std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
    return CLI::Validator(
        [lowest, highest, range](std::string& text) -> std::string {
            unsigned long long value = 0;
            const char* first = text.data();
            const char* last = first + text.size();
            // Reading into an unsigned type makes from_chars stop at a minus sign, so "-1" is an
            // error instead of wrapping round to a huge number. A number too big for the type sets
            // ec, and "12abc" leaves ptr short of the end.
            const auto parsed = std::from_chars(first, last, value);
            if (text.empty() || parsed.ec != std::errc() || parsed.ptr != last || value < lowest ||
                value > highest)
                return "expected a whole number from " + range + ", got '" + shortened(text) + "'";
            // To CLI11 an empty string means the value passed; any other text is the error to
            // show.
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
            // An empty value never reaches strtod; end then stays null, and the empty() test below
            // comes first, so end is not compared.
            const double v = value.empty() ? 0 : std::strtod(value.c_str(), &end);
            // isfinite is needed beside the two bounds: strtod accepts "nan", and a NaN is neither
            // below the lowest nor above the highest, so the range test alone would let it
            // through. It also refuses "inf" and overflowing values such as "1e999".
            if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(v) ||
                v < lowest || v > highest)
                return "expected a number from " + text + ", got '" + shortened(value) + "'";
            return {};
        },
        "number " + range.str());
}

// Looks at emptiness alone: whether the path exists or can be opened is not checked during the
// parse.
const CLI::Validator kNotEmptyPath(
    [](std::string& text) -> std::string {
        return text.empty() ? std::string("an empty path names no folder or file") : std::string();
    },
    "path");

// The one table of switches: --help, the parse and the man page read it.
void addSwitches(CLI::App& app, AppOptions& o, std::string& size, std::string& insets, bool& manPage) {
    app.set_version_flag("--version", versionLine(), "Print the version and exit");
    app.add_flag("--headless", o.headless, "Run without a window (also chosen when there is no display)");
    app.add_option("--frames", o.frames, "Stop after this many frames")
        ->type_name("N")
        ->check(wholeNumber(0, std::numeric_limits<long long>::max()));
    // The bound is the full 64-bit range, so 18446744073709551615 is still a valid seed.
    app.add_option("--seed", o.seed, "Seed of the game's random draws (the same seed replays a run)")
        ->type_name("N")
        ->check(wholeNumber(0, std::numeric_limits<std::uint64_t>::max()));
    app.add_option("--data-dir", o.dataDir, "Where progress and the log are kept (default: $XDG_DATA_HOME/vestalo or ~/.local/share/vestalo)")
        ->type_name("DIR")
        ->check(kNotEmptyPath);
    app.add_option("--assets", o.assetDir, "The art, sounds, music and font (default: share/vestalo beside the program's bin folder; also $VESTALO_ASSETS)")
        ->type_name("DIR")
        ->check(kNotEmptyPath);
    // Size and insets are taken as raw text with no check here; parseCommandLine reads them after
    // the parse and words their errors itself.
    app.add_option("--size", size, "Screen size in pixels, WxH (headless default 2400x1080)")->type_name("WxH");
    app.add_option("--safe-area", insets, "Keep the buttons and texts this many pixels clear of the screen's left, top, right and bottom edges, as under a phone's notch")
        ->type_name("L,T,R,B");
    app.add_flag("--autoplay", o.autoplay, "Play whole play-throughs by itself on a manual clock");
    app.add_option("--runs", o.runs, "Play-throughs for --autoplay, each a new launch")
        ->type_name("N")
        ->check(wholeNumber(1, kMaxRuns));
    app.add_option("--shots", o.shotsDir, "With --autoplay: save a screenshot at each step, the show and the share panel here")
        ->type_name("DIR")
        ->check(kNotEmptyPath);
    app.add_flag("--demo", o.demo, "Show the platform demo stage");
    app.add_option("--timescale", o.timescale, "Multiply real time by this factor")
        ->type_name("X")
        ->check(finiteNumber(0, kMaxTimescale));
    app.add_option("--fixed-dt", o.fixedDt, "Advance every frame by this many seconds instead of the real clock")
        ->type_name("SECONDS")
        ->check(finiteNumber(0, kMaxFixedDt));
    app.add_flag("--deny-storage", o.denyStorage, "Desktop stand-in: refuse the storage permissions");
    app.add_option("--gallery-dir", o.galleryDir, "Desktop stand-in: where the gallery keeps its albums (default: the pictures folder)")
        ->type_name("DIR")
        ->check(kNotEmptyPath);
    app.add_flag("--test-ads", o.testAds,
                 "Show the stand-in ad network's test adverts at their moments (tests, demos, screenshots); "
                 "without it no advert is shown");
    // The delimiter splits "init,load" into two values before the check, so each is matched
    // against the three words by itself.
    app.add_option("--fail-ads", o.failAds, "Desktop stand-in: make the ad network fail at init, load and/or show")
        ->type_name("WHAT")
        ->check(CLI::IsMember({"init", "load", "show"}))
        ->delimiter(',');
    app.add_option("--settings", o.settingsFile, "Settings file (default: settings.ini in the data directory)")
        ->type_name("FILE")
        ->check(kNotEmptyPath);
    app.add_option("--frame-log", o.frameLog, "Write each frame's time, scene and memory to this file (CSV; headless frames are then drawn)")
        ->type_name("FILE")
        ->check(kNotEmptyPath);
    app.add_flag("--whole-frames", o.wholeFrames,
                 "Draw every frame whole (in a window a frame is kept and drawn again only where it changed)");
    app.add_flag("--check-frames", o.checkFrames,
                 "Check each frame kept in a window against the same frame drawn whole (slow; for tests)");
    app.add_flag("-v,--verbose", o.verbose, "Print debug lines to standard error");
    // For the build: prints the manual page made from this table.
    app.add_flag("--man-page", manPage)->group("");
    // The exit codes come from kExitCodes, which manPage also reads, so the help and the manual
    // page agree on them.
    std::string codes = "Exit codes:\n";
    for (const auto& c : kExitCodes) codes += "  " + std::to_string(c.code) + "  " + c.meaning + "\n";
    app.footer(codes);
}

// Roff-escaped text: backslashes, hyphens of switches, a leading dot or quote.
std::string roff(const std::string& text) {
    // Escaping must happen exactly once: run again on its own output, it would turn the "\-" made
    // from a hyphen into "\e\-". Roff takes a line starting with a dot or a quote as a request, so
    // "\&", which prints nothing, is put before it.
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

}  // namespace

std::string versionLine() { return std::string("vestalo ") + VESTALO_VERSION; }

std::string manPage(std::string_view albumName) {
    // This app is never parsed. It exists to be listed, and the options and strings are there
    // because addSwitches needs something to bind to.
    CLI::App app{"Vestalo - a dress-up game for children", "vestalo"};
    AppOptions options;
    std::string size, insets;
    bool man = false;
    addSwitches(app, options, size, insets, man);
    std::ostringstream out;
    out << ".TH VESTALO 6 \"\" \"vestalo " << VESTALO_VERSION << "\" \"Games\"\n"
        << ".SH NAME\nvestalo \\- a dress\\-up game for children\n"
        << ".SH SYNOPSIS\n.B vestalo\n[\\fIOPTIONS\\fR]\n"
        << ".SH DESCRIPTION\n"
        << "Vestalo is a dress\\-up game played as a series of left\\-or\\-right choices: in each of "
           "six steps two speech bubbles offer two items, and a tap on a half of the stage picks one. "
           "After the sixth pick the girl and her pet dance a show, and the game takes a photo of the "
           "stage and saves it to the pictures folder.\n"
        << ".PP\nWithout a display, or with \\fB\\-\\-headless\\fR, the game runs without a window; "
           "\\fB\\-\\-autoplay\\fR then plays by itself.\n"
        << ".SH OPTIONS\n";
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group().empty()) continue;  // hidden
        std::string names;
        for (const std::string& s : option->get_snames()) names += (names.empty() ? "" : ", ") + ("\\fB\\-" + s + "\\fR");
        for (const std::string& l : option->get_lnames())
            names += (names.empty() ? "" : ", ") + ("\\fB\\-\\-" + roff(l) + "\\fR");
        // Flags have a type size of 0 and so show no value. For the others CLI11 appends the
        // validators' descriptions after a colon, and the cut there brings "DIR:path" back to
        // "DIR".
        std::string value = option->get_type_size() == 0 ? "" : option->get_type_name();
        if (const auto colon = value.find(':'); colon != std::string::npos) value.resize(colon);
        out << ".TP\n" << names << (value.empty() ? "" : " \\fI" + roff(value) + "\\fR") << "\n"
            << roff(option->get_description()) << "\n";
    }
    const std::string game = std::string(VESTALO_INSTALL_BINDIR) + "/vestalo";
    const std::string data = std::string(VESTALO_INSTALL_DATADIR) + "/vestalo";
    // The album name is escaped here, once, so album and albumFolder go into the page below
    // without another roff call. With an empty name the folder shown is ~/Pictures/ itself.
    const std::string album = roff(std::string(albumName));
    const std::string albumFolder = "~/Pictures/" + (album.empty() ? "" : album + "/");
    // These sections are written by hand in roff, with their hyphens already escaped; only
    // inserted values go through roff. The log's limit is shifted right by 20 bits to turn bytes
    // into whole MiB, dropping any fraction.
    out << ".SH ENVIRONMENT\n"
        << ".TP\n.B VESTALO_ASSETS\nThe asset folder, when \\fB\\-\\-assets\\fR is not given.\n"
        << ".TP\n.B XDG_DATA_HOME\nThe data folder is \\fI$XDG_DATA_HOME/vestalo\\fR "
           "(default \\fI~/.local/share/vestalo\\fR) unless \\fB\\-\\-data\\-dir\\fR is given.\n"
        << ".TP\n.B XDG_PICTURES_DIR\nThe pictures folder the album is kept in, unless "
           "\\fB\\-\\-gallery\\-dir\\fR is given.\n"
        << ".SH FILES\n"
        << ".TP\n.I " << roff(game) << "\nThe game.\n"
        << ".TP\n.I " << roff(data) << "\nThe art, sounds, music and font. The game finds them from its own "
           "place, as \\fIshare/vestalo\\fR beside the folder it runs from; "
           "\\fB\\-\\-assets\\fR or \\fBVESTALO_ASSETS\\fR name another folder.\n"
        << ".TP\n.I ~/.local/share/vestalo/\nThe data folder (\\fI$XDG_DATA_HOME/vestalo\\fR where that is "
           "set, or \\fB\\-\\-data\\-dir\\fR): \\fIprefs.txt\\fR, the progress; \\fIsettings.ini\\fR, "
           "the settings; \\fIvestalo.lock\\fR, which keeps a second game out of the folder while one runs.\n"
        << ".TP\n.I ~/.local/share/vestalo/vestalo.log\nThe log, in the data folder: what the game did and "
           "what went wrong. Past " << (log::kMaxFileBytes >> 20) << " MiB it is set aside as \\fIvestalo.log.1\\fR "
           "and a new one begun.\n"
        << ".TP\n.I " << albumFolder << "\nThe album: the photos of the shows, as PNG files, in "
        << (album.empty() ? std::string("a folder") : "the folder \\fI" + album + "\\fR")
        << " of the pictures folder (\\fB$XDG_PICTURES_DIR\\fR, else the "
           "pictures folder of \\fI~/.config/user\\-dirs.dirs\\fR, else \\fI~/Pictures\\fR; "
           "\\fB\\-\\-gallery\\-dir\\fR names another). The game shows them in its collection.\n"
        << ".SH EXIT STATUS\n";
    for (const auto& c : kExitCodes) out << ".TP\n.B " << c.code << "\n" << roff(c.meaning) << "\n";
    out << ".SH COPYRIGHT\nThe Vestalo authors. The code is under the MIT licence; the art, sounds and "
           "music under CC BY 4.0; the font under the SIL Open Font License 1.1.\n";
    return out.str();
}

ParseResult parseCommandLine(int argc, const char* const* argv, std::string_view albumName) {
    ParseResult result;
    AppOptions& o = result.options;
    CLI::App app{"Vestalo - a dress-up game for children", "vestalo"};
    std::string size, insets;
    bool man = false;
    addSwitches(app, o, size, insets, man);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream out, err;
        // --help and --version end well; every other refusal is a usage error.
        result.exitCode = app.exit(e, out, err) == 0 ? kExitDone : kExitUsage;
        result.message = out.str() + err.str();
        result.exit = true;
        return result;
    }
    // Comes before the size and insets are read, so a bad --size beside --man-page does not stop
    // the page.
    if (man) {
        result.exit = true;
        result.message = manPage(albumName);
        return result;
    }
    // Recorded apart from the value, because a seed given by hand may equal the default and could
    // not be told from it afterwards.
    o.seedGiven = app.count("--seed") > 0;
    // The text stays empty when --size is not given; width, height and sizeGiven then keep their
    // defaults.
    if (!size.empty()) {
        if (!parseSize(size, o.width, o.height)) {
            result.exit = true;
            result.exitCode = kExitUsage;
            result.message = "--size: expected WxH in pixels from 64 to 16384, e.g. 2400x1080, got '" +
                             shortened(size) + "'\n";
            return result;
        }
        o.sizeGiven = true;
    }
    if (!insets.empty() && !parseInsets(insets, o.safeArea)) {
        result.exit = true;
        result.exitCode = kExitUsage;
        result.message = "--safe-area: expected L,T,R,B in pixels from 0 to 16384, e.g. 177,0,177,63, got '" +
                         shortened(insets) + "'\n";
        return result;
    }
    return result;
}

// Builds the path without creating anything. A variable set to nothing counts as unset:
// XDG_DATA_HOME=/srv/data gives /srv/data/vestalo, while an empty one falls through to HOME. With
// neither, the folder depends on where the program was started. The help text of --data-dir and
// the manual page state the first two choices, so a change here must be made there as well.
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
    // Tells whether a display is named, for X or for Wayland, without connecting to it; either one
    // is enough, and an empty variable counts as none.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace engine
