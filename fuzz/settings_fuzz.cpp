// The settings parser on any bytes: it never crashes or hangs, and a link
// it keeps is either empty or one the https check lets through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "old Script/GameSettings.h"
#include "platform/core/log.h"
#include "platform/services/device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::log::setConsoleLevel(engine::log::Level::error);
    const GameSettings settings =
        GameSettings::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string* url : {&settings.privacyPolicyUrl, &settings.storePageUrl}) {
        if (!url->empty() && !engine::isHttpsUrl(*url)) std::abort();
    }
    return 0;
}
