#include "GameSettings.h"

#include <sstream>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/safe_file.h"
#include "platform/core/text_lines.h"
#include "platform/services/device.h"

namespace {

// The result is a view into the caller's text, so it must not outlive it. The empty test has to
// come before front() and back(), which are undefined on an empty view; an all-blank line ends up
// empty.
std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Leaves `out` untouched when the word is unknown, which is how parse keeps the earlier value.
// Only the value's case is folded: "YES" and "Yes" both match "yes".
bool parseSwitch(std::string_view value, bool& out) {
    std::string v(value);
    for (char& c : v)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (v == "yes" || v == "true" || v == "on" || v == "1") {
        out = true;
        return true;
    }
    if (v == "no" || v == "false" || v == "off" || v == "0") {
        out = false;
        return true;
    }
    return false;
}

// A link may stay empty (nothing is opened); anything else must be https://.
bool setUrl(std::string& field, std::string_view value, int line, std::string_view key) {
    // An empty value skips the https check, so `store_page_url =` is accepted and clears the link.
    // On a refusal the field is not written, so callers may ignore the result.
    if (!value.empty() && !engine::isHttpsUrl(std::string(value))) {
        engine::log::warning("settings line ", line, ": ", key,
                             " is not an https:// link; keeping the default");
        return false;
    }
    field = std::string(value);
    return true;
}

}  // namespace

GameSettings GameSettings::parse(std::string_view text) {
    // Starts with every default in place; a key given twice ends with its last usable value.
    GameSettings settings;
    // Lines as any editor leaves them ("\r\n", a byte-order mark, blanks),
    // read as the preferences read theirs.
    engine::LineReader lines(text);
    std::string_view raw;
    while (lines.next(raw)) {
        const std::string_view line = trim(raw);
        const int lineNumber = lines.number();
        // Section lines are skipped, not remembered, so a key means the same under any heading. A
        // '#' later in a line is not a comment but part of the value.
        if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[')
            continue;
        // Only the first '=' splits the line, so a link with a query string stays whole: `key =
        // a=b` gives the value `a=b`.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            engine::log::warning("settings line ", lineNumber, ": no '=', ignored");
            continue;
        }
        const std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        // The size test keeps a lone quote, which is both front and back, as it is. Only one pair
        // comes off, after trimming, so blanks inside the quotes survive.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);

        if (key == "privacy_policy_url") {
            setUrl(settings.privacyPolicyUrl, value, lineNumber, key);
        } else if (key == "store_page_url") {
            setUrl(settings.storePageUrl, value, lineNumber, key);
        } else if (key == "ads_android_game_id") {
            settings.adsAndroidGameId = std::string(value);
        } else if (key == "ads_ios_game_id") {
            settings.adsIosGameId = std::string(value);
        } else if (key == "ads_test_mode") {
            // An empty value is neither yes nor no, so it also lands in the warning.
            if (!parseSwitch(value, settings.adsTestMode))
                engine::log::warning("settings line ", lineNumber,
                                     ": ads_test_mode wants yes or no; keeping the default");
        } else {
            // Keys are compared exactly, so one in capitals ends up here.
            engine::log::warning("settings line ", lineNumber, ": unknown key '", key,
                                 "', ignored");
        }
    }
    return settings;
}

GameSettings GameSettings::load(const std::filesystem::path& file) {
    const engine::files::Read read = engine::files::readText(file, engine::files::Kind::settings);
    // A missing file is an ordinary case and is logged as info; only a refused one is an error.
    if (read.outcome == engine::files::Outcome::missing) {
        engine::log::info("no settings file ", file.filename().string(), ": using the defaults");
        return {};
    }
    if (read.outcome == engine::files::Outcome::refused) {
        // Left as it is: the settings file is the player's to fix.
        engine::log::error("settings: cannot read ", file.string(), " (", read.problem,
                           "); using the defaults");
        return {};
    }
    return parse(read.text);
}

std::string GameSettings::defaultFileText() {
    // Values come from a default-constructed object, so the written file follows the defaults in
    // the header.
    const GameSettings d;
    std::ostringstream out;
    out << "# Vestalo settings. One `key = value` a line; lines starting with # are\n"
           "# comments. A missing key keeps its default.\n"
           "\n"
           "# A privacy-policy page to open in place of the game's own privacy\n"
           "# notice (https:// only). Empty: the game's own notice.\n"
           "privacy_policy_url = "
        << d.privacyPolicyUrl
        << "\n"
           "\n"
           "# The game's store page opened after a rating (https:// only).\n"
           "# Empty: the rating popup opens nothing.\n"
           "store_page_url = "
        << d.storePageUrl
        << "\n"
           "\n"
           "# The ad network's game ids. The Android one is the one in use. This\n"
           "# build has no ad network: it shows no advert whatever they say.\n"
           "ads_android_game_id = "
        << d.adsAndroidGameId
        << "\n"
           "ads_ios_game_id = "
        << d.adsIosGameId
        << "\n"
           "\n"
           "# yes: ask a real ad network for test adverts only. Switch to no only\n"
           "# in a build with a real network and a real ad account.\n"
           "ads_test_mode = "
        << (d.adsTestMode ? "yes" : "no") << "\n";
    return out.str();
}

bool GameSettings::writeDefaultFile(const std::filesystem::path& file) {
    engine::files::removeOrphanedTemporaries(file);  // a killed first start's half-written file
    // symlink_status does not follow links, so a dangling link counts as present. With `ec` it
    // does not throw; a failed query reads as "not there" and the write below is still tried.
    std::error_code ec;
    // Whatever is there (a link, a FIFO) is the player's and stays as it is.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return true;
    // Written beside and moved into place, so a half-written file never
    // stands in for the settings, and never over one that came meanwhile.
    std::string problem;
    bool taken = false;
    if (engine::files::writeNewFile(file, defaultFileText(), engine::files::Kind::settings, problem,
                                    &taken) ||
        taken)
        return true;
    engine::log::warning("could not write the default settings file ", file.filename().string(), ": ",
                         problem);
    return false;
}

// An unset link is tested first, so it is logged as info, not as a bad link. `url` can come from
// any caller, hence the second https check.
void openSettingsUrl(engine::DeviceServices* device, const std::string& url, const char* what) {
    if (url.empty()) {
        engine::log::info("no ", what, " link set: nothing opened");
        return;
    }
    if (!engine::isHttpsUrl(url)) {
        engine::log::warning("the ", what, " link is not https://: nothing opened");
        return;
    }
    if (!device) {
        engine::log::warning("no device services: the ", what, " link stays closed");
        return;
    }
    device->openUrl(url);
}
