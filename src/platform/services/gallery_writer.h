// The desktop gallery's writer: one background thread that writes PNG bytes
// into <dir>/<album>/<name> atomically (a temporary file in the same folder,
// fsync, a rename that never replaces, fsync of the folder), so a photo is
// never half-written and never written over (see gallery_album.h: a taken
// name moves on to the next free number). An image is encoded to PNG here,
// and its bytes handed off (PngHandOff) to whoever asked, before the file
// is written.
// Results are collected for the frame loop to deliver; the writer itself
// never logs (the log belongs to the main thread). Destroying it flushes the
// queue: every accepted write is finished first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Image;
class PngHandOff;

// Writes bytes to folder/name through a temporary file and a rename that
// never replaces a file (a taken name moves on to the next free number, the
// name used goes to savedAs); creates the folder. On failure nothing is left
// behind and error says why.
bool writeFileAtomically(const std::filesystem::path& folder, const std::string& name,
                         const std::vector<std::uint8_t>& bytes, std::string& error,
                         std::string* savedAs = nullptr);

class GalleryWriter {
public:
    struct Job {
        std::filesystem::path folder;
        std::string name;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        std::shared_ptr<const Image> image;  // encoded to PNG here when there are no bytes
        std::function<void(bool ok)> done;
        // Gets the bytes encoded here as soon as they are made, before the write.
        std::shared_ptr<PngHandOff> encoded;
    };
    struct Result {
        Job job;
        bool ok = false;
        std::string error;
        std::string savedAs;  // the name it got (another when job.name was taken)
    };

    GalleryWriter() = default;
    ~GalleryWriter();
    GalleryWriter(const GalleryWriter&) = delete;
    GalleryWriter& operator=(const GalleryWriter&) = delete;

    void enqueue(Job job);
    // Finished writes since the last call, in the order they were queued.
    std::vector<Result> takeResults();
    // Blocks until the queue is empty and no write is running.
    void waitIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::vector<Result> results_;
    bool stopping_ = false;
    bool busy_ = false;
    std::thread thread_;  // started on the first write
};

}  // namespace engine
