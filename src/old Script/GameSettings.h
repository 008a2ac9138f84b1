// The game's own settings: the links it opens and the ad account it uses,
// read from one small text file a person can edit. Never code: nothing in
// the file is run, and a link is only ever opened when it is https://.
//
// The file is INI-like, one `key = value` a line ("\n" or "\r\n" line ends,
// a byte-order mark at the start is not part of the first line); lines
// starting with '#' or ';' are comments, blank lines and [section] lines are
// ignored, a value may be wrapped in double quotes. A missing file, a missing key or a value
// that does not fit keeps the default (a bad line is logged).
//
//   key                  default   meaning
//   privacy_policy_url   (empty)   a privacy-policy page that takes the place
//                                  of the game's own privacy notice: the
//                                  consent's privacy button opens it (after
//                                  the grown-ups' check); https:// only
//   store_page_url       (empty)   the game's store page the rating popup
//                                  opens; https:// only
//   ads_android_game_id  (empty)   the ad network's game id (the one in use)
//   ads_ios_game_id      (empty)   the iPhone game id (kept, not used)
//   ads_test_mode        yes       yes/no (also true/false, on/off, 1/0):
//                                  ask a real ad network for its test
//                                  adverts only
//
// An empty link opens nothing (logged); a link that is not https:// is
// refused when the file is read; an empty privacy link leaves the game's own
// notice in place. The game ids and the test mode are handed to the ad
// network as they are. The desktop and browser builds carry no real network:
// their stand-in shows no advert whatever these say (its test adverts only
// with --test-ads). Test mode stays on until someone with a real ad account
// and a build that links its network switches it off.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/safe_file.h"

namespace engine {
class DeviceServices;
}

inline constexpr const char* kGameSettingsFileName = "settings.ini";

struct GameSettings {
    std::string privacyPolicyUrl;
    std::string storePageUrl;
    std::string adsAndroidGameId;
    std::string adsIosGameId;
    bool adsTestMode = true;

    // A bigger settings file is not read (the defaults are used, logged);
    // so is anything that is not a regular file.
    static constexpr std::size_t kMaxFileBytes = engine::files::maxBytes(engine::files::Kind::settings);

    // Settings from the text of a settings file; defaults where it says nothing.
    static GameSettings parse(std::string_view text);
    // Settings from a file; all defaults (logged) when it cannot be read.
    static GameSettings load(const std::filesystem::path& file);
    // Writes a commented file holding the defaults when there is no file yet.
    // Returns true when a file exists afterwards; an existing file is never
    // touched.
    static bool writeDefaultFile(const std::filesystem::path& file);
    // The text writeDefaultFile writes.
    static std::string defaultFileText();
};

// Opens a link from the settings through the device, fire-and-forget; an
// empty or non-https link is not opened and is logged under `what`.
void openSettingsUrl(engine::DeviceServices* device, const std::string& url, const char* what);
