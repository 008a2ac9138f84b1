// The safety rules every device implementation shares, and the readable
// names of the ad service's outcomes (for the debug log).
#include <cctype>
#include <string>

#include "ads.h"
#include "device.h"
#include "png_hand_off.h"

#include "platform/render/image.h"

namespace engine {

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

bool isSafeGalleryName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;  // hidden files, "." and ".."
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || isControl(c)) return false;  // NUL is a control character
    }
    return true;
}

bool isHttpsUrl(const std::string& url) {
    static constexpr char scheme[] = "https://";
    constexpr std::size_t schemeLength = sizeof scheme - 1;
    if (url.size() <= schemeLength) return false;
    for (std::size_t i = 0; i < schemeLength; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    for (unsigned char c : url) {
        if (isControl(c) || c == ' ' || std::isspace(c)) return false;
    }
    // The host runs up to the first '/', '?' or '#'; an optional user part
    // ("user@") and port (":443") do not count as a host.
    const std::size_t hostEnd = url.find_first_of("/?#", schemeLength);
    std::string authority = url.substr(schemeLength, hostEnd == std::string::npos
                                                         ? std::string::npos
                                                         : hostEnd - schemeLength);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host = authority;
    if (!host.empty() && host.front() == '[') {  // an IPv6 literal
        const auto close = host.find(']');
        if (close == std::string::npos || close == 1) return false;
        return true;
    }
    if (const auto colon = host.find(':'); colon != std::string::npos) host.erase(colon);
    return !host.empty();
}

const char* name(InitializationError e) {
    switch (e) {
        case InitializationError::unknown: return "UNKNOWN";
        case InitializationError::internalError: return "INTERNAL_ERROR";
        case InitializationError::invalidArgument: return "INVALID_ARGUMENT";
        case InitializationError::adBlockerDetected: return "AD_BLOCKER_DETECTED";
    }
    return "UNKNOWN";
}

const char* name(LoadError e) {
    switch (e) {
        case LoadError::unknown: return "UNKNOWN";
        case LoadError::initializeFailed: return "INITIALIZE_FAILED";
        case LoadError::internalError: return "INTERNAL_ERROR";
        case LoadError::invalidArgument: return "INVALID_ARGUMENT";
        case LoadError::noFill: return "NO_FILL";
        case LoadError::timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

const char* name(ShowError e) {
    switch (e) {
        case ShowError::unknown: return "UNKNOWN";
        case ShowError::notInitialized: return "NOT_INITIALIZED";
        case ShowError::notReady: return "NOT_READY";
        case ShowError::videoPlayerError: return "VIDEO_PLAYER_ERROR";
        case ShowError::invalidArgument: return "INVALID_ARGUMENT";
        case ShowError::noConnection: return "NO_CONNECTION";
        case ShowError::alreadyShowing: return "ALREADY_SHOWING";
        case ShowError::internalError: return "INTERNAL_ERROR";
        case ShowError::timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

const char* name(ShowCompletionState s) {
    switch (s) {
        case ShowCompletionState::skipped: return "SKIPPED";
        case ShowCompletionState::completed: return "COMPLETED";
        case ShowCompletionState::unknown: return "UNKNOWN";
    }
    return "UNKNOWN";
}

bool DeviceServices::saveImageToGallery(std::shared_ptr<const Image> image, const std::string& album,
                                        const std::string& fileName, std::function<void(bool ok)> done,
                                        std::shared_ptr<PngHandOff> encoded) {
    if (!image || image->empty()) return false;
    auto png = std::make_shared<const std::vector<std::uint8_t>>(encodePng(*image));
    if (png->empty()) return false;
    if (!saveImageToGallery(png, album, fileName, std::move(done))) return false;
    if (encoded) encoded->set(std::move(png));
    return true;
}

}  // namespace engine
