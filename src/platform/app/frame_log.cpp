#include "frame_log.h"

#include <unistd.h>

#include "platform/core/log.h"

namespace engine {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

std::unique_ptr<FrameLog> FrameLog::open(const std::filesystem::path& file, bool append) {
    std::FILE* f = std::fopen(file.string().c_str(), append ? "a" : "w");
    if (!f) {
        log::error("frame log: cannot write ", file.string());
        return nullptr;
    }
    std::fseek(f, 0, SEEK_END);
    if (std::ftell(f) == 0) std::fputs("frame,ms,scene,rss_mb,cache_mb,event\n", f);
    return std::unique_ptr<FrameLog>(new FrameLog(f));
}

FrameLog::~FrameLog() { std::fclose(file_); }

void FrameLog::frame(long long index, double ms, int scene, std::size_t cacheBytes, const char* event) {
    std::fprintf(file_, "%lld,%.3f,%d,%.1f,%.1f,%s\n", index, ms, scene,
                 static_cast<double>(residentBytes()) / kMiB, static_cast<double>(cacheBytes) / kMiB,
                 event ? event : "");
}

std::size_t residentBytes() {
#ifdef __EMSCRIPTEN__
    // A page's module holds all of its memory: the WebAssembly memory's size.
    return __builtin_wasm_memory_size(0) * std::size_t{65536};
#endif
    // The second field of statm is the resident set in pages.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%llu %llu", &size, &resident) == 2;
    std::fclose(f);
    if (!read) return 0;
    const long page = sysconf(_SC_PAGESIZE);
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(page > 0 ? page : 4096);
}

}  // namespace engine
