// The PNG readers on any bytes: the whole decode, the shrinking decode (from
// memory and the reader that goes a few rows at a time from a file) and the
// wholeness check. None may crash, hang or take more memory than the header
// limits allow; whatever they make is no larger than they may make, and the
// two shrinking readers agree.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/safe_file.h"
#include "platform/render/image.h"
#include "platform/render/png_check.h"

namespace {

// Small limits keep every input quick; the limits themselves are tested.
constexpr engine::PngLimits kLimits{2048, 2048ull * 512};

// One file of this process's own for the readers that read files, removed
// at the end.
struct Scratch {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vestalo-png-fuzz-" + std::to_string(::getpid()) + ".png");
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
};
const std::filesystem::path& scratchFile() {
    static const Scratch scratch;
    return scratch.file;
}

// Written in place, without a flush to the disk: it is read back at once.
bool writeScratch(const std::uint8_t* data, std::size_t size) {
    engine::files::Opened opened = engine::files::openForWriting(scratchFile(), engine::files::Kind::albumPhoto,
                                                                 engine::files::WriteMode::truncate);
    return opened.ok() && opened.file.writeAll(data, size);
}

void checkShrunk(const std::optional<engine::Image>& image, int maxWidth) {
    if (!image) return;
    if (image->width() > maxWidth || image->height() > maxWidth ||
        static_cast<std::uint64_t>(image->width()) * image->height() > engine::kMaxShrunkPixels)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every refusal is a log line; none reaches the terminal here.
    static const bool quiet = [] {
        engine::log::setConsoleLevel(static_cast<engine::log::Level>(static_cast<int>(engine::log::Level::error) + 1));
        return true;
    }();
    (void)quiet;
    const std::vector<std::uint8_t> bytes(data, data + size);
    // The first byte picks the thumbnail's width, as the album's sizes vary.
    const int maxWidth = 1 + (size > 0 ? data[0] % 200 : 0);

    const auto whole = engine::decodePng(bytes, kLimits);
    if (whole && (static_cast<std::uint32_t>(whole->width()) > kLimits.maxSide ||
                  static_cast<std::uint32_t>(whole->height()) > kLimits.maxSide))
        std::abort();
    const auto shrunk = engine::decodePngShrunk(bytes, maxWidth, kLimits);
    checkShrunk(shrunk, maxWidth);

    if (!writeScratch(data, size)) return 0;
    {
        engine::PngShrinkReader reader(scratchFile(), maxWidth, kLimits);
        for (int slices = 0; !reader.readRows(7); ++slices)
            if (slices > 1'000'000) std::abort();  // a reader that never ends
        const auto sliced = reader.failed() ? std::nullopt : reader.take();
        checkShrunk(sliced, maxWidth);
        // A few rows at a time or all at once: the same thumbnail, or none.
        if (sliced.has_value() != shrunk.has_value()) std::abort();
        if (sliced && (sliced->width() != shrunk->width() || sliced->height() != shrunk->height())) std::abort();
    }
    engine::files::Opened opened = engine::files::openForReading(scratchFile(), engine::files::Kind::albumPhoto);
    if (!opened.ok()) return 0;
    std::string problem;
    engine::pngIsWhole(opened.file, problem);
    return 0;
}
