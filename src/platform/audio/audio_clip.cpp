// Clips: the file, its name and its length. Lengths come straight from the
// file so that the silent backend knows when a sound ends, without decoding.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "audio.h"
#include "clip_data.h"
#include "platform/core/log.h"

namespace engine {

namespace {

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint64_t le64(const unsigned char* p) {
    return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
}

double wavLength(std::ifstream& in) {
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12)) return 0;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return 0;
    std::uint32_t byteRate = 0;
    // Walk the chunks: "fmt " gives the byte rate, "data" the sample bytes.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8)) return 0;
        const std::uint32_t size = le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return 0;
            byteRate = le32(fmt + 8);
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (byteRate == 0) return 0;
            return double(size) / double(byteRate);
        } else {
            in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
        }
        if (!in) return 0;
    }
    return 0;
}

// An Ogg page header: "OggS", version, flags, granule (8), serial (4),
// sequence (4), checksum (4), segment count, segment table.
double oggLength(std::ifstream& in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 58) return 0;
    in.seekg(0);
    std::vector<unsigned char> head(std::size_t(std::min<std::streamoff>(size, 512)));
    if (!in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()))) return 0;
    if (std::memcmp(head.data(), "OggS", 4) != 0) return 0;
    const std::uint32_t serial = le32(&head[14]);
    const std::size_t packet = 27 + std::size_t(head[26]);
    if (packet + 20 > head.size()) return 0;
    const unsigned char* p = &head[packet];
    double rate = 0;
    std::uint64_t skip = 0;
    if (p[0] == 1 && std::memcmp(p + 1, "vorbis", 6) == 0) {
        rate = le32(p + 12);
    } else if (std::memcmp(p, "OpusHead", 8) == 0) {
        rate = 48000;  // Opus granules always count at 48 kHz
        skip = le16(p + 10);
    }
    if (rate <= 0) return 0;

    // The last page of the stream carries the total sample count.
    const std::streamoff tailSize = std::min<std::streamoff>(size, 65536);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    in.seekg(size - tailSize);
    if (!in.read(reinterpret_cast<char*>(tail.data()), std::streamsize(tail.size()))) return 0;
    for (std::size_t i = tail.size() - 27 + 1; i-- > 0;) {
        const unsigned char* page = &tail[i];
        if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) continue;
        if (le32(page + 14) != serial) continue;
        const std::uint64_t granule = le64(page + 6);
        if (granule == ~std::uint64_t(0)) continue;  // no packet ends on this page
        if (granule <= skip) return 0;
        return double(granule - skip) / rate;
    }
    return 0;
}

}  // namespace

double readClipLength(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    char magic[4] = {};
    in.read(magic, 4);
    in.clear();
    in.seekg(0);
    if (std::memcmp(magic, "RIFF", 4) == 0) return wavLength(in);
    if (std::memcmp(magic, "OggS", 4) == 0) return oggLength(in);
    return 0;
}

AudioClip AudioClip::fromFile(const std::filesystem::path& file) {
    // One ClipData per file while anyone holds it, so the same file gives
    // equal clips (the music player compares them).
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::weak_ptr<ClipData>> cache;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        log::warning("sound file not found: ", file.filename().string());
        return {};
    }
    std::lock_guard lock(mutex);
    auto& slot = cache[file];
    AudioClip clip;
    clip.data_ = slot.lock();
    if (!clip.data_) {
        clip.data_ = std::make_shared<ClipData>();
        clip.data_->file = file;
        clip.data_->name = file.stem().string();
        slot = clip.data_;
    }
    return clip;
}

const std::string& AudioClip::name() const {
    static const std::string none;
    return data_ ? data_->name : none;
}

double AudioClip::length() const {
    if (!data_) return 0;
    if (!data_->length) data_->length = readClipLength(data_->file);
    return *data_->length;
}

}  // namespace engine
