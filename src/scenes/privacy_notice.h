// The game's own privacy notice, as the menu shows it to a grown-up (after
// the grown-ups' check) and as the web site serves it (privacy.html, which
// says each of these sentences too, with a little more for the browser).
//
// Every sentence is something the code holds to, and a test backs it: no
// connection is made (the no-network autoplay), photos and progress are
// written only under the game's own folders or the page's storage, and
// shares and links wait for the grown-ups' check. Change a sentence only
// with what the code does. A build that shows adverts or sends anything
// must replace the notice (settings.ini privacy_policy_url).
#pragma once

namespace scenes {

inline constexpr const char* kPrivacyNoticeTitle = "Privacy, for grown-ups";

// Lines broken for the panel; the page runs each paragraph as one line.
inline constexpr const char* kPrivacyNotice[] = {
    "No accounts, no analytics and no adverts in this build.\n"
    "The game makes no network calls: it plays offline.",
    "Photos and progress stay in this device's storage\n"
    "(in a browser: the browser's storage for this site).",
    "Nothing leaves the device unless a grown-up shares\n"
    "a photo or opens a link, each after the grown-ups' sum.",
};

}  // namespace scenes
