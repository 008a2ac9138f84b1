// The safety rules every device implementation shares, and the readable
// names of the ad service's outcomes (for the debug log).
#include <cctype>
#include <string>
#include <string_view>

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

// A link is parsed, not pattern-matched: "https://", an authority that is a
// host name, an IPv4 address or a bracketed IPv6 address with an optional
// port, then a path, query and fragment of plain URL characters. No user
// part ("good.example@evil.example"), nothing after an IPv6 literal but a
// port, no spaces or control bytes, no bytes outside ASCII, and none of
// ; ` $ even where a URL would allow them, so a link never looks like a
// command to anything that passes it on.
namespace {

bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }

bool isHostLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (unsigned char c : label)
        if (!std::isalnum(c) && c != '-') return false;
    return true;
}

bool isHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    if (host.back() == '.') host.remove_suffix(1);  // the root's dot
    for (;;) {
        const auto dot = host.find('.');
        if (!isHostLabel(host.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        host.remove_prefix(dot + 1);
    }
}

bool isIpv6Literal(std::string_view inside) {
    if (inside.size() < 2 || inside.find(':') == std::string_view::npos) return false;
    for (unsigned char c : inside)
        if (!isHex(c) && c != ':' && c != '.') return false;
    return true;
}

bool isPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (unsigned char c : port) {
        if (!std::isdigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

// The characters a path, query or fragment may hold here (besides %HH).
bool isPathCharacter(unsigned char c) {
    if (std::isalnum(c)) return true;
    switch (c) {
        case '-': case '.': case '_': case '~':            // unreserved
        case '!': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case '=':            // sub-delims but ; and $
        case ':': case '@': case '/': case '?': case '#':
            return true;
        default: return false;
    }
}

}  // namespace

bool isHttpsUrl(const std::string& url) {
    static constexpr char scheme[] = "https://";
    constexpr std::size_t schemeLength = sizeof scheme - 1;
    if (url.size() <= schemeLength || url.size() > 2048) return false;
    for (std::size_t i = 0; i < schemeLength; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    const std::string_view rest = std::string_view(url).substr(schemeLength);
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view{}
                                                                   : rest.substr(authorityEnd);

    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || !isIpv6Literal(authority.substr(1, close - 1)))
            return false;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {  // only a port may follow: "[::1]evil" is not a host
            if (after.front() != ':') return false;
            port = after.substr(1);
            hasPort = true;
        }
    } else {
        const auto colon = authority.find(':');
        if (!isHostName(authority.substr(0, colon))) return false;  // also refuses "user@"
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort && !isPort(port)) return false;

    for (std::size_t i = 0; i < tail.size(); ++i) {
        const auto c = static_cast<unsigned char>(tail[i]);
        if (c == '%') {
            if (i + 2 >= tail.size()) return false;
            if (!isHex(static_cast<unsigned char>(tail[i + 1])) ||
                !isHex(static_cast<unsigned char>(tail[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (!isPathCharacter(c)) return false;
    }
    return true;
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
                                        const std::string& fileName, GalleryDone done,
                                        std::shared_ptr<PngHandOff> encoded) {
    if (!image || image->empty()) return false;
    auto png = std::make_shared<const std::vector<std::uint8_t>>(encodePng(*image));
    if (png->empty()) return false;
    if (!saveImageToGallery(png, album, fileName, std::move(done))) return false;
    if (encoded) encoded->set(std::move(png));
    return true;
}

}  // namespace engine
