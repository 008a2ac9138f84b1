// The preferences parser on any bytes: it never crashes, never hangs, and
// whatever it reads writes out as a file that reads back to the very same
// entries, cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/core/log.h"
#include "platform/core/prefstore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::log::setConsoleLevel(engine::log::Level::error);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, engine::PrefStore::Value> entries;
    std::string problem;
    engine::PrefStore::parse(text, entries, problem);

    const std::string written = engine::PrefStore::serialize(entries);
    std::map<std::string, engine::PrefStore::Value> again;
    std::string againProblem;
    if (!engine::PrefStore::parse(written, again, againProblem)) std::abort();
    // Floats compare by value; a NaN read from the file would never equal
    // itself, so compare the text the entries write.
    if (engine::PrefStore::serialize(again) != written) std::abort();
    return 0;
}
