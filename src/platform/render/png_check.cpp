/*
 * Checks a PNG from signature to last byte in one forward pass, without building any pixels. Each
 * chunk is read in blocks that feed a running CRC, and the image data is also inflated into a
 * scratch buffer whose contents are only counted. The header sets the byte count that the inflated
 * data must reach exactly, so a file cut short or padded is refused even where its CRCs match. The
 * first failed check puts its reason in the caller's string and ends the pass. The file must be
 * positioned at its start.
 */
#include "png_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

namespace {

// Size of both the read block and the inflate output. It must stay at least 13, since the header
// chunk is parsed from a single block.
constexpr std::size_t kBlock = 64 * 1024;

// The casts come before the shifts because a byte of 0x80 or more shifted left by 24 would not fit
// in an int.
std::uint32_t bigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads exactly `bytes`; false at the end of the file or on an error.
bool readExactly(files::File& file, std::uint8_t* into, std::size_t bytes) {
    // One read may return fewer bytes than asked for, so this goes on until the count is met. On
    // false, part of the data may already be consumed.
    while (bytes > 0) {
        const long n = file.read(into, bytes);
        if (n <= 0) return false;
        into += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
};

// The bytes the image data inflates to, or 0 for a header no PNG has.
std::uint64_t inflatedSize(const Header& h) {
    int channels = 0;
    switch (h.colorType) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 3: channels = 1; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: return 0;
    }
    // Grey takes depths from 1 to 16 and palette stops at 8. The other colour types take only 8 or
    // 16.
    const bool depthFits = h.colorType == 0   ? (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16)
                           : h.colorType == 3 ? (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8)
                                              : (h.depth == 8 || h.depth == 16);
    if (!depthFits) return 0;
    const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(h.depth);
    const auto rows = [&](std::uint64_t w, std::uint64_t rowCount) {
        if (w == 0 || rowCount == 0) return std::uint64_t{0};  // an empty pass has no filter bytes either
        // Each row is one filter byte plus its pixels rounded up to whole bytes. Ten pixels at 1
        // bit take 1 + 2 = 3 bytes, and at 24 bits 1 + 30 = 31.
        return rowCount * (1 + (w * bitsPerPixel + 7) / 8);
    };
    if (h.interlace == 0) return rows(h.width, h.height);
    // Adam7: seven passes over a grid of 8 by 8.
    static constexpr std::array<std::array<std::uint32_t, 4>, 7> passes{{
        {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    std::uint64_t total = 0;
    for (const auto& [x0, y0, dx, dy] : passes) {
        // Counts the columns x0, x0 + dx and so on that lie inside the picture, rounding up. A
        // width of 5 gives the second pass (5 - 4 + 7) / 8 = 1 column. A width of 4 gives it none,
        // and the test keeps the unsigned subtraction from wrapping.
        const std::uint64_t w = h.width > x0 ? (h.width - x0 + dx - 1) / dx : 0;
        const std::uint64_t n = h.height > y0 ? (h.height - y0 + dy - 1) / dy : 0;
        total += rows(w, n);
    }
    return total;
}

// Owns the zlib stream and ends it only if its start succeeded. It can't be copied, because zlib's
// inner state points back to this z_stream and two owners would both end it.
struct Inflater {
    z_stream z{};
    bool ready = false;
    Inflater() { ready = inflateInit(&z) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&z);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

}  // namespace

bool pngIsWhole(files::File& file, std::string& problem) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::uint8_t signature[8];
    if (!readExactly(file, signature, sizeof signature) ||
        !std::equal(std::begin(kSignature), std::end(kSignature), signature)) {
        problem = "it does not start as a PNG";
        return false;
    }
    std::vector<std::uint8_t> block(kBlock), out(kBlock);
    auto inflater = std::make_unique<Inflater>();
    if (!inflater->ready) {
        problem = "no memory to check it";
        return false;
    }
    z_stream& z = inflater->z;
    Header header;
    std::uint64_t expected = 0, inflated = 0;
    bool imageDataSeen = false, imageDataOver = false, streamEnded = false;
    for (int index = 1;; ++index) {
        std::uint8_t head[8];
        if (!readExactly(file, head, sizeof head)) {
            problem = "it ends before its end chunk";
            return false;
        }
        const std::uint32_t length = bigEndian(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        const std::string which = "chunk " + std::to_string(index);
        for (const char c : type) {
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                problem = which + " has no chunk type";
                return false;
            }
        }
        const std::string named = which + " (" + type + ")";
        if (length > 0x7fffffffu) {
            problem = named + " is longer than a PNG chunk can be";
            return false;
        }
        // The first comparison refuses both a first chunk that isn't IHDR and a later one that is.
        // The length of 13 guarantees that block[12] below belongs to the header.
        if ((index == 1) != (type == "IHDR") || (type == "IHDR" && length != 13)) {
            problem = index == 1 ? "it does not open with its header chunk" : named + " is a second header";
            return false;
        }
        const bool imageData = type == "IDAT";
        if (imageData && imageDataOver) {
            problem = named + ": image data after other chunks";
            return false;
        }
        // IDAT chunks must follow one another. In IHDR, IDAT, tEXt, IDAT the third chunk sets
        // imageDataOver and the fourth is refused.
        if (imageDataSeen && !imageData) imageDataOver = true;
        imageDataSeen = imageDataSeen || imageData;

        // A chunk's CRC covers its type and data but not its length, so it starts with the four
        // type bytes.
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, head + 4, 4));
        std::uint32_t left = length;
        while (left > 0) {
            // A chunk of 150000 bytes comes as 65536, 65536 and 18928, so its claimed length never
            // sizes a buffer.
            const std::size_t take = std::min<std::size_t>(left, block.size());
            if (!readExactly(file, block.data(), take)) {
                problem = named + " is cut off";
                return false;
            }
            left -= static_cast<std::uint32_t>(take);
            crc = static_cast<std::uint32_t>(crc32(crc, block.data(), static_cast<uInt>(take)));
            // The fields are read before the CRC is compared, but a mismatch returns before any
            // later chunk can use them.
            if (type == "IHDR") {
                header.width = bigEndian(block.data());
                header.height = bigEndian(block.data() + 4);
                header.depth = block[8];
                header.colorType = block[9];
                header.interlace = block[12];
                expected = inflatedSize(header);
                if (header.width == 0 || header.height == 0 || header.width > files::kLargestPhotoWidth ||
                    header.height > files::kLargestPhotoWidth || block[10] != 0 || block[11] != 0 ||
                    header.interlace > 1 || expected == 0) {
                    problem = "its header gives no picture this game could have written";
                    return false;
                }
            }
            // Other chunks need only their CRC checked.
            if (!imageData) continue;
            if (streamEnded) {
                problem = named + ": more data after the image data's end";
                return false;
            }
            z.next_in = block.data();
            z.avail_in = static_cast<uInt>(take);
            // One input block can inflate to many output blocks, so the output buffer is reused
            // until the input is used up or the stream ends. The stream's state carries over from
            // one IDAT to the next.
            while (z.avail_in > 0 && !streamEnded) {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                // With input and room for output there is always progress,
                // so anything but these is damage (Z_BUF_ERROR included).
                const int result = inflate(&z, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END) {
                    problem = named + ": the image data does not inflate (" + (z.msg ? z.msg : "zlib error") + ")";
                    return false;
                }
                inflated += out.size() - z.avail_out;
                // Testing after each output block stops a small file that inflates enormously at
                // most one block past the expected size.
                if (inflated > expected) {
                    problem = named + ": more image data than its header gives";
                    return false;
                }
                streamEnded = result == Z_STREAM_END;
            }
            if (streamEnded && z.avail_in > 0) {
                problem = named + ": more data after the image data's end";
                return false;
            }
        }
        std::uint8_t stored[4];
        if (!readExactly(file, stored, sizeof stored)) {
            problem = named + " is cut off before its CRC";
            return false;
        }
        if (bigEndian(stored) != crc) {
            problem = named + ": its CRC does not match";
            return false;
        }
        if (type != "IEND") continue;
        if (length != 0) {
            problem = named + " holds data";
            return false;
        }
        std::uint8_t extra = 0;
        // Nothing may follow IEND, so any result but 0 from this one-byte read refuses the file.
        if (file.read(&extra, 1) != 0) {
            problem = "there are bytes after its end chunk";
            return false;
        }
        // Too much data was refused earlier. What remains is a file with no IDAT, a zlib stream
        // that never reached its end, or too few bytes.
        if (!imageDataSeen || !streamEnded || inflated != expected) {
            problem = "its image data inflates to " + std::to_string(inflated) + " bytes, not the " +
                      std::to_string(expected) + " its header gives";
            return false;
        }
        return true;
    }
}

}  // namespace engine
