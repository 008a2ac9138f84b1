/*
 * Writes one text row per frame through a stdio stream and counts the bytes against a fixed limit.
 * open checks the file and flushes the header before it hands out a log; frame then formats,
 * checks and flushes each row. The first failure sets a flag that turns later rows away, while the
 * stream stays open until finish or the destructor closes it.
 */
#include "frame_log.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/safe_file.h"

namespace engine {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

std::unique_ptr<FrameLog> FrameLog::open(const std::filesystem::path& file, bool append,
                                         std::string& problem) {
    files::Opened opened = files::openForWriting(file, files::Kind::frameLog,
                                                 append ? files::WriteMode::append : files::WriteMode::truncate);
    if (!opened.ok()) {
        problem = "cannot write " + file.string() + ": " + opened.problem;
        return nullptr;
    }
    // An empty file still needs its header; a file that already has content keeps the one it has.
    const unsigned long long size = opened.file.size();
    std::FILE* f = ::fdopen(opened.file.fd(), append ? "a" : "w");
    if (!f) {
        problem = "cannot write " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    opened.file.release();  // the stream owns it now
    static constexpr char kHeader[] = "frame,ms,scene,rss_mb,cache_mb,event\n";
    // A full disk says so here, before the game starts, not after.
    if ((size == 0 && std::fputs(kHeader, f) < 0) || std::fflush(f) != 0) {
        problem = "cannot write " + file.string() + ": " + std::strerror(errno);
        std::fclose(f);
        return nullptr;
    }
    // The count starts from what the file holds: 37 bytes for a fresh header, or the existing size
    // when appending.
    return std::unique_ptr<FrameLog>(new FrameLog(f, file, size == 0 ? sizeof kHeader - 1 : size));
}

FrameLog::~FrameLog() { finish(); }

void FrameLog::fail(const std::string& why) {
    if (!failed_) log::error("frame log: ", why, "; no more rows are written");
    failed_ = true;
}

// Clearing file_ makes a second call, such as the destructor's after an explicit finish, do
// nothing. That matters because fclose gives up the stream even when it reports an error.
void FrameLog::finish() {
    if (!file_) return;
    if (std::fclose(file_) != 0) fail("cannot write " + path_.string() + ": " + std::strerror(errno));
    file_ = nullptr;
}

void FrameLog::frame(long long index, double ms, int scene, std::size_t cacheBytes, const char* event) {
    if (!file_ || failed_) return;
    char row[160];
    const int n = std::snprintf(row, sizeof row, "%lld,%.3f,%d,%.1f,%.1f,%s\n", index, ms, scene,
                                static_cast<double>(residentBytes()) / kMiB,
                                static_cast<double>(cacheBytes) / kMiB, event ? event : "");
    if (n <= 0) return;
    // Checked before writing, so the row that would pass the limit is left out whole.
    if (bytes_ + static_cast<unsigned long long>(n) > files::maxBytes(files::Kind::frameLog)) {
        fail(path_.string() + " reached its limit of " + std::to_string(files::maxBytes(files::Kind::frameLog)) +
             " bytes");
        return;
    }
    // Each row reaches the file at its frame, so a write error shows at once.
    if (std::fputs(row, file_) < 0 || std::fflush(file_) != 0) {
        fail("cannot write " + path_.string() + ": " + std::strerror(errno));
        return;
    }
    // Counted only after the flush succeeded.
    bytes_ += static_cast<unsigned long long>(n);
}

std::size_t residentBytes() {
#ifdef __EMSCRIPTEN__
    // A page's module holds all of its memory: the WebAssembly memory's size.
    return __builtin_wasm_memory_size(0) * std::size_t{65536};
#endif
    // The second field of statm is the resident set in pages.
    const files::Read statm = files::readText("/proc/self/statm", files::Kind::systemInfo);
    // With "5000 1200" and pages of 4096 bytes the result is 1200 * 4096 = 4915200 bytes, which
    // frame prints as 4.7 MiB.
    unsigned long long size = 0, resident = 0;
    if (!statm.ok() || std::sscanf(statm.text.c_str(), "%llu %llu", &size, &resident) != 2) return 0;
    const long page = sysconf(_SC_PAGESIZE);
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(page > 0 ? page : 4096);
}

}  // namespace engine
