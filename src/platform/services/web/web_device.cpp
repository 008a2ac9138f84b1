#include "web_device.h"

#include <emscripten.h>

#include "platform/core/log.h"

namespace engine {

namespace {

// clang-format off
EM_JS(int, vestalo_vibrate, (int ms), {
    if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return 0;
    return navigator.vibrate(ms) ? 1 : 0;
});

EM_JS(int, vestalo_open_tab, (const char* url), {
    if (typeof window === "undefined") return 0;
    // noopener: the new tab cannot reach back into the game's page.
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return 1;
});

EM_JS(int, vestalo_copy_text, (const char* text), {
    if (typeof navigator === "undefined" || !navigator.clipboard) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function() {});
    return 1;
});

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
// clang-format on

}  // namespace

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

void WebDevice::shareChecked(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
                             Sprite shown) {
    if (png && !png->empty() && vestalo_web_share(text.c_str(), png->data(), static_cast<int>(png->size()))) {
        log::info("Share: \"", text, "\"");
        return;
    }
    DesktopDevice::shareChecked(text, std::move(png), std::move(shown));
}

}  // namespace engine
