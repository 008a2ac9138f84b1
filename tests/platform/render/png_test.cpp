/*
 * Encodes small generated pictures to PNG and reads them back through the whole-image, shrinking
 * and row-by-row paths, which must agree with one another. Most tests start from pattern(), whose
 * pixels are known exactly, so results are compared byte for byte. Refusals show as an empty
 * result, not an exception. The limit and odd-file tests also write to disk, because the loaders
 * that take a path have to refuse the same input as those that take bytes.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/image.h"
#include "platform/core/safe_file.h"
#include "platform/testing/odd_files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

// Each channel follows its own formula, so swapped channels or shifted rows change the bytes.
// Values wrap at 256: at (36, 22) red is 36 * 7 + 22 = 274, stored as 18. Without alpha every
// pixel is 255, which an RGB file gives back exactly.
Image pattern(int w, int h, bool withAlpha) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 13),
                            static_cast<std::uint8_t>((x ^ y) * 3),
                            withAlpha ? static_cast<std::uint8_t>(x * 31 + y * 5) : std::uint8_t{255}});
    return image;
}

TEST(Png, RoundTripIsExactForEverySetting) {
    struct Case {
        const char* name;
        // The third setting is rgb. A case with alpha needs it false, since an RGB file drops
        // alpha and the exact comparison below would fail.
        PngSettings settings;
        bool alpha;
    } cases[] = {
        {"fast rgb", {}, false},
        {"libpng defaults", PngSettings::libpngDefaults(), false},
        {"fast rgba", {1, true, false}, true},
        {"level 9 adaptive rgba", {9, false, false}, true},
        {"stored", {0, true, true}, false},
    };
    for (const auto& c : cases) {
        const Image image = pattern(37, 23, c.alpha);
        const auto bytes = encodePng(image, c.settings);
        ASSERT_FALSE(bytes.empty()) << c.name;
        const auto back = decodePng(bytes);
        ASSERT_TRUE(back) << c.name;
        // The size checks must stop the test on failure: the comparison below reads 37 * 23 * 4 =
        // 3404 bytes from both images.
        ASSERT_EQ(back->width(), 37);
        ASSERT_EQ(back->height(), 23);
        EXPECT_TRUE(std::equal(image.data(), image.data() + 37 * 23 * 4, back->data())) << c.name;
    }
}

TEST(PngRowEncoder, RowsInSlicesMakeTheSameFileAsOneGo) {
    struct Case {
        int width, height, rowsPerSlice;
        PngSettings settings;
    } cases[] = {
        {37, 23, 5, {}},                            // the last slice is short
        {37, 23, 23, {}},                           // one slice
        {1, 1, 1, {}},                              // a single pixel
        {64, 40, 1, {1, true, false}},              // row by row, with alpha
        {20, 9, 4, PngSettings::libpngDefaults()},  // adaptive filtering
    };
    for (const auto& c : cases) {
        const Image image = pattern(c.width, c.height, !c.settings.rgb);
        PngRowEncoder encoder(image, c.settings);
        // The call that finishes returns true and is not counted, hence slices + 1 below. With 23
        // rows by 5, four calls return false and the fifth takes the last 3 rows: (23 + 4) / 5 =
        // 5.
        int slices = 0;
        while (!encoder.encodeRows(c.rowsPerSlice)) ++slices;
        EXPECT_EQ(slices + 1, (c.height + c.rowsPerSlice - 1) / c.rowsPerSlice) << c.width << "x" << c.height;
        ASSERT_FALSE(encoder.failed());
        EXPECT_EQ(encoder.take(), encodePng(image, c.settings)) << c.width << "x" << c.height;
    }
}

// An empty image is finished before the first call, and encodeRows() still returns true, so a loop
// that waits for true ends. Only failed() tells this apart from success.
TEST(PngRowEncoder, AnEmptyImageFailsAtOnce) {
    log::LogCapture capture;
    const Image empty;
    PngRowEncoder encoder(empty);
    EXPECT_TRUE(encoder.finished());
    EXPECT_TRUE(encoder.failed());
    EXPECT_TRUE(encoder.encodeRows(10));
    EXPECT_TRUE(encoder.take().empty());
}

TEST(Png, RgbFilesDropAlphaAndReadBackOpaque) {
    Image image = pattern(8, 8, true);
    const auto back = decodePng(encodePng(image, {}));
    ASSERT_TRUE(back);
    // The source alpha here is 3 * 31 + 5 * 5 = 118, so reading 255 shows that alpha was dropped
    // and not just opaque already.
    const Rgba8 a = image.pixel(3, 5), b = back->pixel(3, 5);
    EXPECT_EQ(b, (Rgba8{a.r, a.g, a.b, 255}));
}

TEST(Png, DamagedDataIsRefusedWithoutACrash) {
    const auto good = encodePng(pattern(64, 64, false), {});
    log::LogCapture capture;
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        {1, 2, 3},
        std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),  // cut short
        [&] {
            auto bytes = good;
            // Starting at 40 leaves the 8-byte signature and the 25-byte IHDR chunk whole, so the
            // damage lies beyond a valid header.
            for (std::size_t i = 40; i < bytes.size(); i += 7) bytes[i] ^= 0x5a;
            return bytes;
        }(),
    };
    for (const auto& bytes : damaged) EXPECT_FALSE(decodePng(bytes));
    EXPECT_FALSE(capture.lines().empty());
    EXPECT_TRUE(encodePng(Image{}).empty());
}

// The expected sizes follow a block side of w / maxWidth rounded up. For 37 x 23 at most 10 wide
// the side is 4, giving 9 x 5; for 30 x 2 at most 5 it is 6, and the height stays at 1 rather than
// 0.
TEST(Png, AShrunkDecodeIsTheWholePictureShrunk) {
    struct Case {
        const char* name;
        int w, h, maxWidth;
        bool alpha;
        int outW, outH;
    } cases[] = {
        {"narrower than asked: as it is", 37, 23, 100, false, 37, 23},
        {"whole blocks of 4", 40, 20, 10, false, 10, 5},
        {"edges that fill no block are left out", 37, 23, 10, false, 9, 5},
        {"lower than one block", 30, 2, 5, false, 5, 1},
        {"with alpha", 45, 30, 15, true, 15, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = pattern(c.w, c.h, c.alpha);
        const auto bytes = encodePng(image, {1, true, !c.alpha});
        const auto shrunk = decodePngShrunk(bytes, c.maxWidth);
        ASSERT_TRUE(shrunk);
        ASSERT_EQ(shrunk->width(), c.outW);
        ASSERT_EQ(shrunk->height(), c.outH);
        const Image expected = shrinkImage(image, c.maxWidth);
        ASSERT_EQ(expected.width(), c.outW);
        EXPECT_TRUE(std::equal(expected.data(), expected.data() + c.outW * c.outH * 4, shrunk->data()));
    }
    // One block worked out by hand: the mean of the 4 x 4 pixels at (4..7, 4..7).
    const Image image = pattern(40, 20, false);
    // The mean is cut, not rounded: red sums to 704, giving 44, while green sums to 1144, and 71.5
    // becomes 71.
    unsigned r = 0, g = 0;
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x) r += image.pixel(x, y).r, g += image.pixel(x, y).g;
    const auto shrunk = decodePngShrunk(encodePng(image), 10);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->pixel(1, 1).r, r / 16);
    EXPECT_EQ(shrunk->pixel(1, 1).g, g / 16);
}

// A header may promise at most 16384 pixels a side: a wider or a taller
// one is refused by every reader, before a pixel is made.
TEST(Png, EveryReaderRefusesAHeaderWiderOrTallerThan16384) {
    struct Case {
        const char* what;
        int w, h;
        bool taken;
    } cases[] = {
        {"16384 wide", 16384, 1, true},
        {"16385 wide", 16385, 1, false},
        {"16384 high", 1, 16384, true},
        {"16385 high", 1, 16385, false},
        {"far too wide", 70000, 1, false},
    };
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vestalo-png-sides-" + std::to_string(::getpid()) + ".png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The encoder takes all these sizes, so a refusal below comes from the reader. Keeping the
        // other side at 1 keeps even the widest picture small.
        const auto bytes = encodePng(pattern(c.w, c.h, false));
        ASSERT_FALSE(bytes.empty());
        {
            // The inner scope closes the stream, so all bytes are in the file before the readers
            // open it.
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        log::LogCapture capture;
        EXPECT_EQ(decodePng(bytes).has_value(), c.taken) << "decodePng";
        EXPECT_EQ(decodePngShrunk(bytes, 64).has_value(), c.taken) << "decodePngShrunk";
        std::string reason;
        EXPECT_EQ(loadPngShrunk(file, 64, {}, &reason).has_value(), c.taken) << "loadPngShrunk " << reason;
        PngShrinkReader reader(file, 64);
        // readRows() has to return true on failure too, or a refused header would loop here for
        // good.
        while (!reader.readRows(4096)) {
        }
        // take() is called only when the reader has not failed.
        EXPECT_EQ(!reader.failed() && reader.take().has_value(), c.taken) << "PngShrinkReader " << reader.reason();
    }
    std::filesystem::remove(file);
}

TEST(Png, ADamagedFileGivesNoThumbnail) {
    const auto good = encodePng(pattern(64, 64, false), {});
    log::LogCapture capture;
    EXPECT_FALSE(decodePngShrunk({1, 2, 3}, 16));
    EXPECT_FALSE(decodePngShrunk(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), 16));
    EXPECT_FALSE(loadPngShrunk("no such file.png", 16));
}

TEST(ImagePixels, ReadRgbClipsToTheImage) {
    Image image(4, 3);
    image.setPixel(3, 2, {10, 20, 30, 40});
    // Only one pixel of the 5 x 5 request lies inside the image, so three bytes come back, without
    // alpha.
    EXPECT_EQ(image.readRgb(3, 2, 5, 5), (std::vector<std::uint8_t>{10, 20, 30}));
    EXPECT_EQ(image.readRgb(0, 0, 4, 3).size(), 4u * 3 * 3);
    EXPECT_TRUE(image.readRgb(5, 5, 2, 2).empty());
    EXPECT_EQ(image.pixel(-1, 0), (Rgba8{0, 0, 0, 0}));
}

// Every odd thing under a photo's name: nothing read, nothing held, one line
// saying why, and the file a link points at unchanged.
class OddPhotoFiles : public ::testing::TestWithParam<odd::OddFile> {};

TEST_P(OddPhotoFiles, GiveNoPictureAndNeverHang) {
    // One directory per odd file keeps the cases apart, and clearing it first removes what an
    // interrupted run left.
    const std::filesystem::path dir = std::filesystem::path(VESTALO_BINARY_DIR) / "png_test" / GetParam().name;
    std::filesystem::remove_all(dir);
    const odd::OddPlace place(dir, "Vestalo1.png");
    ASSERT_TRUE(GetParam().make(place, files::maxBytes(files::Kind::albumPhoto)));
    log::LogCapture capture;
    ::alarm(30);  // a FIFO opened blocking would hang here
    // SIGALRM ends the process by default, so a hang ends the run; alarm(0) cancels it once both
    // loads are back.
    EXPECT_FALSE(loadPngShrunk(place.path, 64));
    EXPECT_FALSE(loadPng(place.path));
    ::alarm(0);
    // Plain files and the hard link must still give no picture, but are not held to this wording
    // of the log line.
    if (!GetParam().plainFile() && GetParam().is != odd::OddFile::Is::hardLinkToVictim) {
        int refusals = 0;
        for (const auto& line : capture.lines())
            refusals += line.rfind("png: not reading " + place.path.string() + ": it ", 0) == 0;
        EXPECT_EQ(refusals, 2) << ::testing::PrintToString(capture.lines());  // one per load
    }
    // Checked after both loads, so a change made by either one shows.
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
    std::filesystem::remove_all(dir);
}

// A new entry in odd::oddFiles() becomes a test here without further change.
INSTANTIATE_TEST_SUITE_P(EveryOddFile, OddPhotoFiles, ::testing::ValuesIn(odd::oddFiles()), odd::OddFileName());

}  // namespace
}  // namespace engine
