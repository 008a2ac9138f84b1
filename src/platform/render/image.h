// Images in memory: 8-bit RGBA pixels, row 0 at the top. What the photo
// camera renders into, what PNG files decode to, what a sprite can be made
// from. Pixel reads return 24-bit RGB as the photo needs.
//
// PNG encoding and decoding go through libpng (never a codec of our own).
// encodePng() takes the fast settings chosen by measurement (compression
// level 1, the "up" row filter); PngSettings lets a caller (the benchmark)
// ask for libpng's defaults instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba8&) const = default;
};

class Image {
public:
    Image() = default;
    Image(int width, int height);  // filled with transparent black
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    Rgba8 pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba8 c);
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    // Rows of 24-bit RGB of the rectangle (x, y, w, h), clipped to the image.
    std::vector<std::uint8_t> readRgb(int x, int y, int w, int h) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;  // RGBA, width*height*4
};

struct PngSettings {
    int compressionLevel = 1;  // zlib level 0..9; -1 = libpng's default
    bool upFilter = true;      // false: libpng's default adaptive filtering
    bool rgb = true;           // drop alpha (photos are opaque)
    static PngSettings libpngDefaults() { return {-1, false, true}; }
};

// A box-filtered copy at most maxWidth on either side and at most
// kMaxShrunkPixels in all: each block of factor x factor pixels (factor =
// ceil(the longer side / maxWidth), or more for the second bound) becomes
// their mean; the edge pixels that do not fill a block are left out.
inline constexpr std::uint64_t kMaxShrunkPixels = 1u << 21;
Image shrinkImage(const Image& image, int maxWidth);

// The largest picture a decode takes: a header that promises more is
// refused before any pixel is made (the album passes the game's largest photo).
struct PngLimits {
    std::uint32_t maxSide = 16384;
    std::uint64_t maxPixels = 16384ull * 16384;
};

// Encodes to PNG bytes; empty on failure (logged).
std::vector<std::uint8_t> encodePng(const Image& image, const PngSettings& settings = {});
// Decodes PNG bytes; nullopt on damaged data (logged, never a crash).
std::optional<Image> decodePng(const std::vector<std::uint8_t>& bytes, const PngLimits& limits = {});
std::optional<Image> loadPng(const std::filesystem::path& file, const PngLimits& limits = {});
// A PNG decoded straight to shrinkImage(its picture, maxWidth), a row at a
// time (a pass's rows at a time when interlaced), so the full-size picture
// never exists in memory (thumbnails): at most the thumbnail and one row.
std::optional<Image> decodePngShrunk(const std::vector<std::uint8_t>& bytes, int maxWidth,
                                     const PngLimits& limits = {});
// With `reason`, a refusal is not logged but said there (a decode off the
// frame loop, which must not log).
std::optional<Image> loadPngShrunk(const std::filesystem::path& file, int maxWidth, const PngLimits& limits = {},
                                   std::string* reason = nullptr);

// loadPngShrunk a few rows at a time, so a thread-less caller can spread a
// large photo's thumbnail over several frames. Opened and refused by the
// same rules; the file stays open until the reader goes.
class PngShrinkReader {
public:
    PngShrinkReader(const std::filesystem::path& file, int maxWidth, const PngLimits& limits = {});
    ~PngShrinkReader();
    PngShrinkReader(const PngShrinkReader&) = delete;
    PngShrinkReader& operator=(const PngShrinkReader&) = delete;

    // Reads up to `rows` more rows of the file (of its passes, when
    // interlaced); true once the thumbnail is made or the file refused.
    bool readRows(long rows);
    bool failed() const;
    const std::string& reason() const { return reason_; }  // why, when failed
    bool refusedAtOpen() const { return atOpen_; }          // not a file to read at all
    // The thumbnail, once made.
    std::optional<Image> take();

private:
    void fail();
    struct State;
    std::unique_ptr<State> s_;
    std::string reason_;
    bool atOpen_ = false;
};

// The same encoding a few rows at a time, so a thread-less writer can spread
// a photo over several frames. The image must outlive the encoder.
class PngRowEncoder {
public:
    explicit PngRowEncoder(const Image& image, const PngSettings& settings = {});
    ~PngRowEncoder();
    PngRowEncoder(const PngRowEncoder&) = delete;
    PngRowEncoder& operator=(const PngRowEncoder&) = delete;

    // Encodes up to rows more rows; true once the file is complete or failed.
    bool encodeRows(int rows);
    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    // The file's bytes, once finished (empty when it failed).
    std::vector<std::uint8_t> take();

private:
    void fail();
    const Image& image_;
    struct Png;
    std::unique_ptr<Png> png_;
    std::vector<std::uint8_t> out_;
    int nextRow_ = 0;
    bool finished_ = false, failed_ = false;
};

}  // namespace engine
