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
// The file opens at start by the rules of safe_file.h (never a FIFO, a
// device, a link or a file with another name; never blocking): when it
// cannot, the game does not start (the command line asked for something it
// cannot have). A write that fails later is logged once and no more rows
// are written; failed() then tells the run it did not get its log.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class FrameLog {
public:
    // Null with problem set when the file cannot be made or written.
    // Appending (a later launch) adds rows under the header already there;
    // the frame numbers start again at 0 with each launch.
    static std::unique_ptr<FrameLog> open(const std::filesystem::path& file, bool append,
                                          std::string& problem);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void frame(long long index, double ms, int scene, std::size_t cacheBytes, const char* event = "");
    // Closes the file (a last write error shows here too).
    void finish();
    // A write failed, or the file reached its limit (logged once).
    bool failed() const { return failed_; }

private:
    FrameLog(std::FILE* file, std::filesystem::path path, unsigned long long bytes)
        : file_(file), path_(std::move(path)), bytes_(bytes) {}
    void fail(const std::string& why);
    std::FILE* file_;
    std::filesystem::path path_;
    unsigned long long bytes_;
    bool failed_ = false;
};

// The process's resident memory in bytes (0 where the system does not say).
std::size_t residentBytes();

}  // namespace engine
