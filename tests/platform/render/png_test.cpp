#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/image.h"

namespace engine {
namespace {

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
        int slices = 0;
        while (!encoder.encodeRows(c.rowsPerSlice)) ++slices;
        EXPECT_EQ(slices + 1, (c.height + c.rowsPerSlice - 1) / c.rowsPerSlice) << c.width << "x" << c.height;
        ASSERT_FALSE(encoder.failed());
        EXPECT_EQ(encoder.take(), encodePng(image, c.settings)) << c.width << "x" << c.height;
    }
}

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
            for (std::size_t i = 40; i < bytes.size(); i += 7) bytes[i] ^= 0x5a;
            return bytes;
        }(),
    };
    for (const auto& bytes : damaged) EXPECT_FALSE(decodePng(bytes));
    EXPECT_FALSE(capture.lines().empty());
    EXPECT_TRUE(encodePng(Image{}).empty());
}

TEST(ImagePixels, ReadRgbClipsToTheImage) {
    Image image(4, 3);
    image.setPixel(3, 2, {10, 20, 30, 40});
    EXPECT_EQ(image.readRgb(3, 2, 5, 5), (std::vector<std::uint8_t>{10, 20, 30}));
    EXPECT_EQ(image.readRgb(0, 0, 4, 3).size(), 4u * 3 * 3);
    EXPECT_TRUE(image.readRgb(5, 5, 2, 2).empty());
    EXPECT_EQ(image.pixel(-1, 0), (Rgba8{0, 0, 0, 0}));
}

}  // namespace
}  // namespace engine
