// The frame log (--frame-log FILE): one comma-separated line per frame, for
// the play-through benchmark to read.
//
//   frame,ms,scene,rss_mb,cache_mb,event
//   0,41.250,0,96.4,12.0,first
//
// `ms` is the whole frame (events, update, draw, present), `scene` the build
// index of the scene drawn, `rss_mb` the process's resident memory and
// `cache_mb` the bytes the picture cache holds, both in MiB. `event` marks
// the frames a player waits on: `first` (the launch's first frame), `scene`
// (a scene's first frame after a load), `photo` (the frame that takes the
// show's photo); empty otherwise.
//
// Must never: stop the game when the file cannot be written (it logs once
// and writes nothing).
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

namespace engine {

class FrameLog {
public:
    // Null (and an error in the log) when the file cannot be made. Appending
    // (a later launch) adds rows under the header already there; the frame
    // numbers start again at 0 with each launch.
    static std::unique_ptr<FrameLog> open(const std::filesystem::path& file, bool append = false);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void frame(long long index, double ms, int scene, std::size_t cacheBytes, const char* event = "");

private:
    explicit FrameLog(std::FILE* file) : file_(file) {}
    std::FILE* file_;
};

// The process's resident memory in bytes (0 where the system does not say).
std::size_t residentBytes();

}  // namespace engine
