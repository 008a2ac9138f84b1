// PNG through libpng. libpng reports errors by longjmp, so every function
// here sets up everything with a destructor before setjmp and constructs
// nothing after it.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "image.h"
#include "platform/core/log.h"
#include "platform/core/safe_file.h"

namespace engine {
namespace {

// Any colour type and depth reads as 8-bit RGBA rows.
void readAsRgba(png_structp png, png_infop info) {
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
}

void pngError(png_structp png, png_const_charp message) {
    log::error("png: ", message ? message : "error");
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp message) {
    log::debug("png: ", message ? message : "warning");
}

struct ReadCursor {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (cursor->bytes->size() - cursor->at < length) {
        png_error(png, "truncated data");
        return;
    }
    std::memcpy(out, cursor->bytes->data() + cursor->at, length);
    cursor->at += length;
}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

bool encodeInto(const Image& image, const PngSettings& settings, std::vector<std::uint8_t>& out,
                std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, writeBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8,
                 settings.rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (settings.compressionLevel >= 0) png_set_compression_level(png, settings.compressionLevel);
    if (settings.upFilter) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    // Our pixels are RGBA; for an RGB file libpng drops the fourth byte.
    if (settings.rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool decodeInto(const std::vector<std::uint8_t>& bytes, Image& image) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        log::error("png: not a PNG file");
        return false;
    }
    ReadCursor cursor{&bytes, 0};
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, readBytes);
    // A damaged or hostile header must not make us allocate gigabytes.
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    readAsRgba(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "unexpected row layout");
    image = Image(static_cast<int>(width), static_cast<int>(height));
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Buffers of a shrinking decode, made before setjmp (see the top).
struct ShrinkBuffers {
    std::vector<std::uint8_t> row;   // one decoded row, RGBA
    std::vector<std::uint32_t> sum;  // the block row's running sums, RGBA per output pixel
};

enum class Shrunk { ok, failed, interlaced };

Shrunk decodeShrunkInto(const std::vector<std::uint8_t>& bytes, int maxWidth, Image& image, ShrinkBuffers& buffers) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        log::error("png: not a PNG file");
        return Shrunk::failed;
    }
    ReadCursor cursor{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return Shrunk::failed;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Shrunk::failed;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Shrunk::failed;
    }
    png_set_read_fn(png, &cursor, readBytes);
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Row by row needs the rows in order: interlaced files go the long way.
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Shrunk::interlaced;
    }
    readAsRgba(png, info);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "unexpected row layout");
    const png_uint_32 limit = static_cast<png_uint_32>(maxWidth < 1 ? 1 : maxWidth);
    const png_uint_32 factor = (width + limit - 1) / limit;
    const png_uint_32 outW = width / factor > 0 ? width / factor : 1;
    const png_uint_32 outH = height / factor > 0 ? height / factor : 1;
    image = Image(static_cast<int>(outW), static_cast<int>(outH));
    buffers.row.assign(static_cast<std::size_t>(width) * 4, 0);
    buffers.sum.assign(static_cast<std::size_t>(outW) * 4, 0);
    // A picture smaller than one block still gives its one (partial) block.
    const png_uint_32 blockW = width < factor ? width : factor, blockH = height < factor ? height : factor;
    const std::uint32_t count = blockW * blockH;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, buffers.row.data(), nullptr);
        const png_uint_32 outY = y / factor;
        if (outY >= outH) continue;  // the rows below the last whole block
        for (png_uint_32 x = 0; x < outW * factor && x < width; ++x) {
            std::uint32_t* sum = &buffers.sum[static_cast<std::size_t>(x / factor) * 4];
            const std::uint8_t* p = &buffers.row[static_cast<std::size_t>(x) * 4];
            sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], sum[3] += p[3];
        }
        if ((y + 1) % factor != 0 && y + 1 != height) continue;
        std::uint8_t* out = image.data() + static_cast<std::size_t>(outY) * outW * 4;
        for (std::size_t i = 0; i < buffers.sum.size(); ++i) {
            out[i] = static_cast<std::uint8_t>(buffers.sum[i] / count);
            buffers.sum[i] = 0;
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return Shrunk::ok;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& file) {
    // A FIFO, a device, a directory or a file bigger than any photo of ours
    // is refused at the open (safe_file.h), never read.
    files::ReadBytes read = files::readBytes(file, files::Kind::albumPhoto);
    if (!read.ok()) {
        log::error("png: not reading ", file.string(), ": ",
                   read.outcome == files::Outcome::missing ? "there is no such file" : read.problem);
        return std::nullopt;
    }
    return std::move(read.bytes);
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Image& image, const PngSettings& settings) {
    std::vector<std::uint8_t> out;
    if (image.empty()) {
        log::error("png: cannot encode an empty image");
        return out;
    }
    out.reserve(static_cast<std::size_t>(image.width()) * image.height());
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[y] = const_cast<png_bytep>(image.data() + static_cast<std::size_t>(y) * image.width() * 4);
    if (!encodeInto(image, settings, out, rows)) out.clear();
    return out;
}

struct PngRowEncoder::Png {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Png() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

PngRowEncoder::PngRowEncoder(const Image& image, const PngSettings& settings)
    : image_(image), png_(std::make_unique<Png>()) {
    if (image.empty()) {
        log::error("png: cannot encode an empty image");
        fail();
        return;
    }
    out_.reserve(static_cast<std::size_t>(image.width()) * image.height());
    Png& p = *png_;
    p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (p.png) p.info = png_create_info_struct(p.png);
    if (!p.png || !p.info) {
        fail();
        return;
    }
    if (setjmp(png_jmpbuf(p.png))) {
        fail();
        return;
    }
    png_set_write_fn(p.png, &out_, writeBytes, flushNothing);
    png_set_IHDR(p.png, p.info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8,
                 settings.rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (settings.compressionLevel >= 0) png_set_compression_level(p.png, settings.compressionLevel);
    if (settings.upFilter) png_set_filter(p.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(p.png, p.info);
    if (settings.rgb) png_set_filler(p.png, 0, PNG_FILLER_AFTER);
}

PngRowEncoder::~PngRowEncoder() = default;

void PngRowEncoder::fail() {
    failed_ = finished_ = true;
    out_.clear();
    png_.reset();
}

bool PngRowEncoder::encodeRows(int rows) {
    if (finished_) return true;
    png_structp png = png_->png;
    // A libpng error lands here, in this call, whichever row it came from.
    if (setjmp(png_jmpbuf(png))) {
        fail();
        return true;
    }
    const int end = std::min(image_.height(), nextRow_ + std::max(1, rows));
    for (; nextRow_ < end; ++nextRow_)
        png_write_row(png, const_cast<png_bytep>(image_.data() +
                                                 static_cast<std::size_t>(nextRow_) * image_.width() * 4));
    if (nextRow_ == image_.height()) {
        png_write_end(png, nullptr);
        png_.reset();
        finished_ = true;
    }
    return finished_;
}

std::vector<std::uint8_t> PngRowEncoder::take() { return std::move(out_); }

std::optional<Image> decodePng(const std::vector<std::uint8_t>& bytes) {
    Image image;
    if (!decodeInto(bytes, image)) return std::nullopt;
    return image;
}

std::optional<Image> loadPng(const std::filesystem::path& file) {
    const auto bytes = readFile(file);
    if (!bytes) return std::nullopt;
    auto image = decodePng(*bytes);
    if (!image) log::error("png: cannot read ", file.string());
    return image;
}

std::optional<Image> decodePngShrunk(const std::vector<std::uint8_t>& bytes, int maxWidth) {
    Image image;
    ShrinkBuffers buffers;
    const Shrunk result = decodeShrunkInto(bytes, maxWidth, image, buffers);
    if (result == Shrunk::ok) return image;
    if (result == Shrunk::failed) return std::nullopt;
    // An interlaced file: the whole picture, then the same box filter.
    auto whole = decodePng(bytes);
    if (!whole) return std::nullopt;
    return shrinkImage(*whole, maxWidth);
}

std::optional<Image> loadPngShrunk(const std::filesystem::path& file, int maxWidth) {
    const auto bytes = readFile(file);
    if (!bytes) return std::nullopt;
    auto image = decodePngShrunk(*bytes, maxWidth);
    if (!image) log::error("png: cannot read ", file.string());
    return image;
}

}  // namespace engine
