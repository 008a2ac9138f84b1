#include "web_device.h"

#include <emscripten.h>

#include <string>
#include <system_error>

#include "platform/core/log.h"

namespace engine {

namespace {

// clang-format off
EM_JS(int, vestalo_vibrate, (int ms), {
    if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return 0;
    return navigator.vibrate(ms) ? 1 : 0;
});

// With noopener, window.open returns null even on success, so 1 means only that the call was made.
EM_JS(int, vestalo_open_tab, (const char* url), {
    if (typeof window === "undefined") return 0;
    // noopener: the new tab cannot reach back into the game's page.
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return 1;
});

// The write finishes later: 1 means it was requested, and the empty catch keeps a refusal from
// surfacing as an unhandled rejection.
EM_JS(int, vestalo_copy_text, (const char* text), {
    if (typeof navigator === "undefined" || !navigator.clipboard) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function() {});
    return 1;
});

// slice takes an end, not a length: bytes 1000 and length 200 copy 1000 to 1199. The copy lets the
// blob outlive the caller's buffer. The URL is revoked late because the browser may still be
// reading it after click returns.
EM_JS(int, vestalo_download, (const char* name, const unsigned char* bytes, int length), {
    if (typeof document === "undefined") return 0;
    var blob = new Blob([HEAPU8.slice(bytes, bytes + length)], {type: "image/png"});
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    link.rel = "noopener";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
    return 1;
});

// Shares through the browser's own share (the page's vestaloShare) when it
// can share files; 0 when it cannot.
EM_JS(int, vestalo_web_share, (const char* text, const unsigned char* bytes, int length), {
    if (typeof window === "undefined" || typeof window.vestaloShare !== "function") return 0;
    return window.vestaloShare(UTF8ToString(text), HEAPU8.slice(bytes, bytes + length)) ? 1 : 0;
});
// A sync that will cover everything written so far; 0 where the page keeps
// no storage of its own (nothing to wait for).
EM_JS(int, vestalo_sync_ticket, (), {
    return typeof Module.vestaloSyncTicket === "function" ? Module.vestaloSyncTicket() : 0;
});
// How the first sync covering the ticket went: 0 not yet, 1 stored, -1
// failed (its reason, up to `size` bytes, into `why`).
EM_JS(int, vestalo_sync_outcome, (int ticket, char* why, int size), {
    if (typeof Module.vestaloSyncOutcome !== "function") return 1;
    var outcome = Module.vestaloSyncOutcome(ticket);
    if (!outcome) return 0;
    if (outcome.ok) return 1;
    stringToUTF8(String(outcome.why || "the storage did not say why"), why, size);
    return -1;
});
// Asks the browser to keep the site's storage when space runs low; says
// what it answered (WebKit cannot be asked).
EM_JS(void, vestalo_ask_to_keep_storage, (), {
    var storage = typeof navigator !== "undefined" && navigator.storage;
    if (!storage || typeof storage.persist !== "function") {
        console.log("[info] storage: this browser cannot be asked to keep the photos; it keeps them as it likes");
        return;
    }
    var say = function (kept) {
        console.log("[info] storage: " + (kept ? "the browser keeps the photos and progress"
                                               : "the browser may clear the photos and progress when space runs low"));
    };
    var asked = typeof storage.persisted === "function" ? storage.persisted() : Promise.resolve(false);
    asked.then(function (already) { return already || storage.persist(); })
        .then(say, function () { say(false); });
});
// clang-format on

// The browser's reason, in words for the log.
std::string whyNotKept(const std::string& raw) {
    if (raw.find("Quota") != std::string::npos || raw.find("quota") != std::string::npos)
        return "the browser's storage for this site is full (" + raw + ")";
    return "the browser could not store it (" + raw + ")";
}

}  // namespace

// Fields not set here keep the caller's values; the hooks set here replace the caller's.
DesktopDeviceConfig webDeviceConfig(DesktopDeviceConfig config) {
    config.writeOnFrameLoop = true;
    config.urlOpener = [](const std::string& url) { return vestalo_open_tab(url.c_str()) != 0; };
    config.clipboard = [](const std::string& text) { return vestalo_copy_text(text.c_str()) != 0; };
    config.saveShared = [](const std::vector<std::uint8_t>& png, const std::string& name) {
        return vestalo_download(name.c_str(), png.data(), static_cast<int>(png.size())) != 0;
    };
    config.vibrator = [] { return vestalo_vibrate(150) != 0; };
    config.saveLabel = "Save";  // a phone keeps it with its pictures
    return config;
}

WebDevice::WebDevice(DesktopDeviceConfig config) : DesktopDevice(webDeviceConfig(std::move(config))) {}

void WebDevice::whenLasting(const std::filesystem::path& file, Lasted lasted) {
    const int ticket = vestalo_sync_ticket();
    if (ticket == 0) {
        lasted(true, {});
        return;
    }
    waiting_.push_back({file, ticket, std::move(lasted)});
}

void WebDevice::pumpLasting() {
    for (std::size_t i = 0; i < waiting_.size();) {
        char why[512] = {};
        const int outcome = vestalo_sync_outcome(waiting_[i].ticket, why, sizeof why);
        if (outcome == 0) {
            ++i;
            continue;
        }
        Waiting done = std::move(waiting_[i]);
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        if (outcome > 0) {
            if (!askedToKeep_) {
                askedToKeep_ = true;
                vestalo_ask_to_keep_storage();
            }
            done.lasted(true, {});
            continue;
        }
        // Not in the storage: out of memory too, so the album shows what
        // lasts and the next sync (the progress) is not refused for it again.
        std::error_code ec;
        std::filesystem::remove(done.file, ec);
        done.lasted(false, whyNotKept(why));
    }
}

void WebDevice::shareChecked(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
                             Sprite shown) {
    if (png && !png->empty() && vestalo_web_share(text.c_str(), png->data(), static_cast<int>(png->size()))) {
        log::info("Share: \"", text, "\"");
        return;
    }
    DesktopDevice::shareChecked(text, std::move(png), std::move(shown));
}

}  // namespace engine
