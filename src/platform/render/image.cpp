/*
 * Keeps a picture as one unpadded RGBA array, with pixel (x, y) at byte (y * width + x) * 4.
 * Single-pixel access checks its bounds, while the bulk RGB read clips its rectangle once and then
 * walks each row by pointer. Shrinking builds on the checked access, averaging blocks of one
 * whole-number factor for both sides.
 */
#include "image.h"

#include <algorithm>
#include <cstring>

namespace engine {

// Negative sides become 0; sizes are widened before multiplying, so the byte count is not worked
// out in int.
Image::Image(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

Rgba8 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Both edges are clamped: x = -5 with w = 10 gives columns 0 to 4. Rows are then shorter than
// asked and unpadded, so a caller needs the clipped width to split them.
std::vector<std::uint8_t> Image::readRgb(int x, int y, int w, int h) const {
    const int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
    const int x1 = std::clamp(x + std::max(0, w), 0, width_);
    const int y1 = std::clamp(y + std::max(0, h), 0, height_);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0) * 3);
    for (int row = y0; row < y1; ++row) {
        const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(row) * width_ + x0) * 4];
        for (int col = x0; col < x1; ++col, p += 4) {
            out.push_back(p[0]);
            out.push_back(p[1]);
            out.push_back(p[2]);
        }
    }
    return out;
}

Image shrinkImage(const Image& image, int maxWidth) {
    if (image.empty()) return {};
    const int limit = std::max(1, maxWidth);
    int factor = std::max((image.width() + limit - 1) / limit, (image.height() + limit - 1) / limit);
    // 4000 x 4000 at maxWidth 2000 starts at factor 2, still 4,000,000 pixels; factor 3 gives 1333
    // x 1333, which fits.
    while (static_cast<std::uint64_t>(image.width() / factor) * static_cast<std::uint64_t>(image.height() / factor) >
           kMaxShrunkPixels)
        ++factor;
    // 1000 x 2 at maxWidth 100 has factor 10: height 0 is raised to 1, and blocks of 10 x 2 divide
    // by 20.
    const int w = std::max(1, image.width() / factor), h = std::max(1, image.height() / factor);
    // A picture smaller than one block gives one block as large as it is.
    const int blockW = std::min(factor, image.width()), blockH = std::min(factor, image.height());
    const unsigned count = static_cast<unsigned>(blockW * blockH);
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned r = 0, g = 0, b = 0, a = 0;
            for (int dy = 0; dy < blockH; ++dy)
                for (int dx = 0; dx < blockW; ++dx) {
                    const Rgba8 c = image.pixel(x * factor + dx, y * factor + dy);
                    r += c.r, g += c.g, b += c.b, a += c.a;
                }
            out.setPixel(x, y, {static_cast<std::uint8_t>(r / count), static_cast<std::uint8_t>(g / count),
                                static_cast<std::uint8_t>(b / count), static_cast<std::uint8_t>(a / count)});
        }
    return out;
}

}  // namespace engine
