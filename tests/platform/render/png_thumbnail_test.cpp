// Thumbnails of any PNG an album can hold: every colour type and depth,
// interlaced or not, comes out as the whole picture shrunk; a header that
// promises more than the caller takes, or a file cut short, gives none; and a
// big interlaced file is thumbnailed without its whole picture in memory.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/image.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One kind of PNG file, as other programs write them.
struct Kind {
    const char* name;
    int colorType;
    int depth;
    bool interlaced;
    bool transparency = false;  // a tRNS chunk (palette or a key colour)
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}

// The sample at (x, y) of channel c, for a depth of `depth` bits.
unsigned sample(int x, int y, int c, int depth) {
    const unsigned max = (1u << depth) - 1;
    return static_cast<unsigned>(x * 7 + y * 3 + c * 11 + (x ^ y)) % (max + 1);
}

// A w x h file of this kind, written row by row (rows repeated for each pass
// when interlaced, as libpng wants), so a big one never exists unpacked.
// With a period, rows repeat every `period` rows (quick to make when big).
Bytes writePng(const Kind& kind, int w, int h, int period = 0) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng refused to write " << kind.name;
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), kind.depth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    std::array<png_color, 256> palette{};
    std::array<png_byte, 256> alphas{};
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << kind.depth;
        for (int i = 0; i < entries; ++i) {
            palette[static_cast<std::size_t>(i)] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 5),
                                                    static_cast<png_byte>(i * 91)};
            alphas[static_cast<std::size_t>(i)] = static_cast<png_byte>(i * 53);
        }
        png_set_PLTE(png, info, palette.data(), entries);
        if (kind.transparency) png_set_tRNS(png, info, alphas.data(), entries, nullptr);
    } else if (kind.transparency) {
        png_color_16 key{};
        key.red = key.green = key.blue = key.gray = static_cast<png_uint_16>(sample(0, 0, 0, kind.depth));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    int channels = 1;
    if (kind.colorType == PNG_COLOR_TYPE_RGB) channels = 3;
    if (kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA) channels = 4;
    if (kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * channels * kind.depth + 7) / 8;
    Bytes row(rowBytes);
    std::vector<Bytes> made(static_cast<std::size_t>(period));
    const int passes = kind.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            if (period > 0 && !made[static_cast<std::size_t>(y % period)].empty()) {
                png_write_row(png, made[static_cast<std::size_t>(y % period)].data());
                continue;
            }
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c) {
                    const unsigned v = sample(x, y, c, kind.depth);
                    const std::size_t bit = (static_cast<std::size_t>(x) * channels + c) * kind.depth;
                    if (kind.depth == 16) {
                        row[bit / 8] = static_cast<std::uint8_t>(v >> 8);
                        row[bit / 8 + 1] = static_cast<std::uint8_t>(v);
                    } else {
                        row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - kind.depth - bit % 8));
                    }
                }
            if (period > 0) made[static_cast<std::size_t>(y % period)] = row;
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

const Kind kKinds[] = {
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
    {"rgb8 interlaced", PNG_COLOR_TYPE_RGB, 8, true},
    {"rgba8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    {"rgb16 interlaced", PNG_COLOR_TYPE_RGB, 16, true},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
    {"gray1 interlaced", PNG_COLOR_TYPE_GRAY, 1, true},
    {"gray4", PNG_COLOR_TYPE_GRAY, 4, false},
    {"gray8 with a key colour, interlaced", PNG_COLOR_TYPE_GRAY, 8, true, true},
    {"gray-alpha8 interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, true},
    {"palette2 interlaced", PNG_COLOR_TYPE_PALETTE, 2, true},
    {"palette4 with alphas", PNG_COLOR_TYPE_PALETTE, 4, false, true},
    {"palette8 with alphas, interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true},
};

class ThumbnailOfEveryKind : public ::testing::TestWithParam<Kind> {};

// Sizes where some of the seven passes are empty (1 x 1, 3 x 2), where the
// edge fills no block, and an ordinary one.
TEST_P(ThumbnailOfEveryKind, IsTheWholePictureShrunk) {
    struct Size {
        int w, h, maxWidth;
    };
    for (const Size s : {Size{1, 1, 4}, Size{3, 2, 1}, Size{7, 9, 3}, Size{37, 23, 10}, Size{64, 20, 64}}) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + " at most " + std::to_string(s.maxWidth));
        const Bytes bytes = writePng(GetParam(), s.w, s.h);
        const auto whole = decodePng(bytes);  // libpng's own de-interlacing
        ASSERT_TRUE(whole);
        const Image expected = shrinkImage(*whole, s.maxWidth);
        const auto thumbnail = decodePngShrunk(bytes, s.maxWidth);
        ASSERT_TRUE(thumbnail);
        ASSERT_EQ(thumbnail->width(), expected.width());
        ASSERT_EQ(thumbnail->height(), expected.height());
        EXPECT_TRUE(std::equal(expected.data(), expected.data() + expected.width() * expected.height() * 4,
                               thumbnail->data()));
        // The same from the file, read a row or three at a time (a frame's
        // slice where there are no threads), a pass's end inside a slice.
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("vestalo-thumb-" + std::to_string(::getpid()) + ".png");
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        for (const long rows : {1L, 3L}) {
            PngShrinkReader reader(file, s.maxWidth);
            int slices = 0;
            while (!reader.readRows(rows) && slices < 10000) ++slices;
            EXPECT_FALSE(reader.failed()) << reader.reason();
            const auto sliced = reader.take();
            ASSERT_TRUE(sliced) << rows << " rows a slice";
            ASSERT_EQ(sliced->width(), expected.width());
            ASSERT_EQ(sliced->height(), expected.height());
            EXPECT_TRUE(std::equal(expected.data(), expected.data() + expected.width() * expected.height() * 4,
                                   sliced->data()))
                << rows << " rows a slice";
        }
        std::filesystem::remove(file);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThumbnailOfEveryKind, ::testing::ValuesIn(kKinds), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A file whose header says w x h (with a valid CRC) and whose data is one
// small real picture: only the header lies.
Bytes lyingHeader(std::uint32_t w, std::uint32_t h, bool interlaced) {
    Bytes good = writePng({"rgb8", PNG_COLOR_TYPE_RGB, 8, interlaced}, 4, 4);
    Bytes out(good.begin(), good.begin() + 8);
    Bytes chunk = {'I', 'H', 'D', 'R'};
    put32(chunk, w);
    put32(chunk, h);
    chunk.insert(chunk.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    put32(out, 13);
    out.insert(out.end(), chunk.begin(), chunk.end());
    put32(out, crc32(chunk.data(), chunk.size()));
    out.insert(out.end(), good.begin() + 8 + 25, good.end());  // the rest after the real header
    return out;
}

TEST(OddThumbnails, AreRefusedWithoutACrash) {
    const PngLimits photo{4096, 4096ull * 2731};  // an album that holds photos up to 4096 x 2731
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Bytes interlaced = writePng({"rgb8", PNG_COLOR_TYPE_RGB, 8, true}, 300, 200);
    const Case cases[] = {
        {"a side wider than any photo", lyingHeader(5000, 100, false)},
        {"more pixels than any photo", lyingHeader(4000, 4000, true)},
        {"a header of 2^31 x 2^31", lyingHeader(0x7fffffffu, 0x7fffffffu, true)},
        {"a zero width", lyingHeader(0, 10, false)},
        {"an interlaced file cut in its first pass", Bytes(interlaced.begin(), interlaced.begin() + 80)},
        {"an interlaced file cut in its last pass", Bytes(interlaced.begin(), interlaced.end() - 200)},
        {"the signature alone", Bytes(interlaced.begin(), interlaced.begin() + 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::LogCapture capture;
        EXPECT_FALSE(decodePngShrunk(c.bytes, 720, photo));
        EXPECT_FALSE(decodePng(c.bytes, photo));
        EXPECT_FALSE(capture.lines().empty()) << "a refusal says why";
    }
    // The largest photo itself is taken.
    EXPECT_TRUE(decodePngShrunk(writePng({"rgb8", PNG_COLOR_TYPE_RGB, 8, true}, 4096, 16), 720, photo));
}

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Decoded whole, this one would take 6000 x 4000 x 4 = 96 MB; its thumbnail
// takes its pixels and their sums, about 7 MB.
TEST(OddThumbnails, ABigInterlacedFileNeverExistsWholeInMemory) {
    const Bytes bytes = writePng({"rgba8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true}, 6000, 4000, 16);
    const long before = peakKilobytes();
    const auto thumbnail = decodePngShrunk(bytes, 720);
    const long grown = peakKilobytes() - before;
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 6000 / 9);
    EXPECT_LT(grown, 32 * 1024) << "the peak grew by " << grown << " kB";
}

}  // namespace
}  // namespace engine
