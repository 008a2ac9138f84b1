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

// A decode off the frame loop keeps its reason in a string (the error
// pointer) instead of logging: only the frame loop logs.
void pngError(png_structp png, png_const_charp message) {
    if (auto* reason = static_cast<std::string*>(png_get_error_ptr(png)))
        *reason = message ? message : "error";
    else
        log::error("png: ", message ? message : "error");
    png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
    if (!png_get_error_ptr(png)) log::debug("png: ", message ? message : "warning");
}

// Where libpng's bytes come from: a buffer, or a file read a little at a
// time (a thumbnail never holds the whole file either).
struct ReadCursor {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t at = 0;
    files::File* stream = nullptr;  // read a little at a time, opened the careful way
};

// Exactly `length` bytes from an opened file, or false at its end or an error.
bool readExactly(files::File& file, void* into, std::size_t length) {
    auto* out = static_cast<std::uint8_t*>(into);
    while (length > 0) {
        const long got = file.read(out, length);
        if (got <= 0) return false;
        out += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (cursor->stream) {
        if (!readExactly(*cursor->stream, out, length)) png_error(png, "truncated data");
        return;
    }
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

// A header that promises more than the caller takes is refused before any
// pixel buffer is made.
void checkSize(png_structp png, png_uint_32 width, png_uint_32 height, const PngLimits& limits) {
    if (width > limits.maxSide || height > limits.maxSide ||
        static_cast<std::uint64_t>(width) * height > limits.maxPixels)
        png_error(png, "the header promises more pixels than a picture this size may have");
}

bool decodeInto(const std::vector<std::uint8_t>& bytes, const PngLimits& limits, Image& image) {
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
    png_set_user_limits(png, limits.maxSide, limits.maxSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    checkSize(png, width, height, limits);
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
    std::vector<std::uint8_t> row;   // one decoded row (of a pass, when interlaced), RGBA
    // RGBA sums per output pixel: of one block row, or of the whole
    // thumbnail when interlaced (a pass's rows come in any order).
    std::vector<std::uint32_t> sum;
};

// The thumbnail's size and block: one factor both ways, so that neither
// side is above maxSide (a tall hostile file makes no tall thumbnail).
struct ShrinkPlan {
    std::uint32_t factor = 1, outW = 1, outH = 1, blockW = 1, blockH = 1;
};
ShrinkPlan planShrink(std::uint32_t width, std::uint32_t height, int maxSide) {
    const std::uint32_t limit = static_cast<std::uint32_t>(maxSide < 1 ? 1 : maxSide);
    ShrinkPlan p;
    p.factor = std::max((width + limit - 1) / limit, (height + limit - 1) / limit);
    p.factor = std::max<std::uint32_t>(p.factor, 1);
    while (static_cast<std::uint64_t>(width / p.factor) * (height / p.factor) > kMaxShrunkPixels) ++p.factor;
    p.outW = std::max<std::uint32_t>(width / p.factor, 1);
    p.outH = std::max<std::uint32_t>(height / p.factor, 1);
    // A picture smaller than one block still gives its one (partial) block.
    p.blockW = std::min(width, p.factor);
    p.blockH = std::min(height, p.factor);
    return p;
}

// A shrinking decode that can stop between rows and go on later (where
// there are no threads the frame loop gives it a slice a frame). Row by
// row, for every kind: an interlaced file's seven passes come as their own
// small rows, and each pixel of a pass goes straight into its block, so the
// whole picture never exists here (nor in libpng).
struct ShrinkDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadCursor cursor;
    ShrinkBuffers buffers;
    ShrinkPlan plan;
    png_uint_32 width = 0, height = 0;
    bool interlaced = false;
    std::uint32_t count = 1;  // pixels a block averages
    int pass = 0;
    png_uint_32 row = 0;  // of the pass
    long rowsLeft = 0;    // of this slice (kept here: setjmp clobbers locals)
    Image image;
    std::string reason;
    bool done = false;

    explicit ShrinkDecode(bool sayReason) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, sayReason ? &reason : nullptr, pngError, pngWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~ShrinkDecode() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    ShrinkDecode(const ShrinkDecode&) = delete;
    ShrinkDecode& operator=(const ShrinkDecode&) = delete;
};

void finishShrunkLine(ShrinkDecode& d, png_uint_32 outY, std::uint32_t* line) {
    std::uint8_t* out = d.image.data() + static_cast<std::size_t>(outY) * d.plan.outW * 4;
    for (std::size_t i = 0; i < static_cast<std::size_t>(d.plan.outW) * 4; ++i) {
        out[i] = static_cast<std::uint8_t>(line[i] / d.count);
        line[i] = 0;
    }
}

// The header, the plan and the buffers (the signature is read already).
bool beginShrunk(ShrinkDecode& d, int maxWidth, const PngLimits& limits) {
    png_structp png = d.png;
    png_infop info = d.info;
    if (!png || !info) return false;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &d.cursor, readBytes);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, limits.maxSide, limits.maxSide);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    checkSize(png, d.width, d.height, limits);
    d.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    readAsRgba(png, info);
    // No png_set_interlace_handling: libpng then hands over each pass's rows.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(d.width) * 4)
        png_error(png, "unexpected row layout");
    d.plan = planShrink(d.width, d.height, maxWidth);
    // A block's sums stay within 32 bits.
    if (d.plan.factor > 4096) png_error(png, "a thumbnail this small of a picture this large");
    d.image = Image(static_cast<int>(d.plan.outW), static_cast<int>(d.plan.outH));
    d.buffers.row.assign(static_cast<std::size_t>(d.width) * 4, 0);
    d.buffers.sum.assign(static_cast<std::size_t>(d.plan.outW) * (d.interlaced ? d.plan.outH : 1) * 4, 0);
    d.count = d.plan.blockW * d.plan.blockH;
    return true;
}

// Up to `rows` more rows of the file; false on an error. `done` at the end.
bool shrinkRows(ShrinkDecode& d, long rows) {
    png_structp png = d.png;
    d.rowsLeft = rows;
    if (setjmp(png_jmpbuf(png))) return false;
    const ShrinkPlan& plan = d.plan;
    const int passes = d.interlaced ? 7 : 1;
    for (; d.pass < passes && d.rowsLeft > 0; ++d.pass, d.row = 0) {
        const int pass = d.pass;
        const png_uint_32 cols = d.interlaced ? PNG_PASS_COLS(d.width, pass) : d.width;
        const png_uint_32 passRows = d.interlaced ? PNG_PASS_ROWS(d.height, pass) : d.height;
        if (cols == 0 || passRows == 0) continue;  // libpng skips an empty pass too
        for (; d.row < passRows && d.rowsLeft > 0; ++d.row, --d.rowsLeft) {
            png_read_row(png, d.buffers.row.data(), nullptr);
            const png_uint_32 y = d.interlaced ? PNG_ROW_FROM_PASS_ROW(d.row, pass) : d.row;
            const png_uint_32 outY = y / plan.factor;
            if (outY >= plan.outH) continue;  // the rows below the last whole block
            std::uint32_t* line = &d.buffers.sum[d.interlaced ? static_cast<std::size_t>(outY) * plan.outW * 4 : 0];
            for (png_uint_32 c = 0; c < cols; ++c) {
                const png_uint_32 x = d.interlaced ? PNG_COL_FROM_PASS_COL(c, pass) : c;
                const png_uint_32 outX = x / plan.factor;
                if (outX >= plan.outW) continue;  // the edge that fills no block
                std::uint32_t* sum = line + static_cast<std::size_t>(outX) * 4;
                const std::uint8_t* p = &d.buffers.row[static_cast<std::size_t>(c) * 4];
                sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], sum[3] += p[3];
            }
            // In order, a block row is done at its last row (or the picture's).
            if (!d.interlaced && ((y + 1) % plan.factor == 0 || y + 1 == d.height)) finishShrunkLine(d, outY, line);
        }
        if (d.row < passRows) return true;  // the slice ends inside this pass
    }
    if (d.pass < passes) return true;
    png_read_end(png, nullptr);
    if (d.interlaced)
        for (png_uint_32 outY = 0; outY < plan.outH; ++outY)
            finishShrunkLine(d, outY, &d.buffers.sum[static_cast<std::size_t>(outY) * plan.outW * 4]);
    d.done = true;
    return true;
}

bool decodeShrunk(ReadCursor& cursor, int maxWidth, const PngLimits& limits, Image& image, std::string* reason) {
    ShrinkDecode d(reason != nullptr);
    d.cursor = cursor;
    bool ok = beginShrunk(d, maxWidth, limits);
    while (ok && !d.done) ok = shrinkRows(d, 1L << 30);
    if (reason) *reason = d.reason;
    if (ok) image = std::move(d.image);
    return ok;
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

std::optional<Image> decodePng(const std::vector<std::uint8_t>& bytes, const PngLimits& limits) {
    Image image;
    if (!decodeInto(bytes, limits, image)) return std::nullopt;
    return image;
}

std::optional<Image> loadPng(const std::filesystem::path& file, const PngLimits& limits) {
    const auto bytes = readFile(file);
    if (!bytes) return std::nullopt;
    auto image = decodePng(*bytes, limits);
    if (!image) log::error("png: cannot read ", file.string());
    return image;
}

std::optional<Image> decodePngShrunk(const std::vector<std::uint8_t>& bytes, int maxWidth, const PngLimits& limits) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        log::error("png: not a PNG file");
        return std::nullopt;
    }
    ReadCursor cursor{&bytes, 8};
    Image image;
    if (!decodeShrunk(cursor, maxWidth, limits, image, nullptr)) return std::nullopt;
    return image;
}

std::optional<Image> loadPngShrunk(const std::filesystem::path& file, int maxWidth, const PngLimits& limits,
                                   std::string* reason) {
    // Opened the careful way: a FIFO, a device or a link by a photo's name is
    // refused at the open, never read; the thumbnail is read a little at a time.
    PngShrinkReader reader(file, maxWidth, limits);
    while (!reader.readRows(1L << 30)) {
    }
    if (auto image = reader.take()) return image;
    if (reason)
        *reason = reader.reason();
    else if (reader.refusedAtOpen())
        log::error("png: not reading ", file.string(), ": ", reader.reason());
    else
        log::error("png: ", reader.reason(), ": ", file.string());
    return std::nullopt;
}

struct PngShrinkReader::State {
    files::Opened opened;
    ShrinkDecode decode{true};
    bool failed = false;
};

PngShrinkReader::PngShrinkReader(const std::filesystem::path& file, int maxWidth, const PngLimits& limits)
    : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.opened = files::openForReading(file, files::Kind::albumPhoto);
    if (!s.opened.ok()) {
        reason_ = s.opened.problem.empty() ? "cannot open it" : s.opened.problem;
        s.failed = true;
        atOpen_ = true;
        return;
    }
    std::uint8_t signature[8] = {};
    if (!readExactly(s.opened.file, signature, sizeof signature) || png_sig_cmp(signature, 0, 8) != 0) {
        reason_ = "not a PNG file";
        s.failed = true;
        return;
    }
    s.decode.cursor.stream = &s.opened.file;
    if (!beginShrunk(s.decode, maxWidth, limits)) fail();
}

PngShrinkReader::~PngShrinkReader() = default;

void PngShrinkReader::fail() {
    s_->failed = true;
    reason_ = s_->decode.reason.empty() ? "cannot read it" : s_->decode.reason;
}

bool PngShrinkReader::readRows(long rows) {
    State& s = *s_;
    if (s.failed || s.decode.done) return true;
    if (!shrinkRows(s.decode, rows)) fail();
    return s.failed || s.decode.done;
}

bool PngShrinkReader::failed() const { return s_->failed; }

std::optional<Image> PngShrinkReader::take() {
    if (s_->failed || !s_->decode.done) return std::nullopt;
    return std::move(s_->decode.image);
}

}  // namespace engine
