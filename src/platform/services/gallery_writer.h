// The desktop gallery's writer: background work on the process's pool of
// threads (one job at a time, in order) that writes PNG bytes
// into <dir>/<album>/<name> atomically (a temporary file in the same folder,
// fsync, a rename that never replaces, fsync of the folder), so a photo is
// never half-written and never written over (see gallery_album.h: a taken
// name moves on to the next free number). An image is encoded to PNG here,
// and its bytes handed off (PngHandOff) to whoever asked, before the file
// is written.
// Results are collected for the frame loop to deliver; the writer itself
// never logs (the log belongs to the main thread). Destroying it flushes the
// queue: every accepted write is finished first.
//
// Where there are no threads (the browser), the same writer runs sliced on
// the frame loop: runFor() encodes some rows and writes, then gives the
// frame back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device.h"

namespace engine {

class Image;
class PngHandOff;

// The steps of a write where the file system may say no. A test stands in
// a failing one (a full disk, a read-only or denied album) with a FileFault:
// the errno that step fails with, as the real call would, or 0 to go on.
enum class WriteStep { makeFolder, create, write, flush, place };
using FileFault = std::function<int(WriteStep)>;

// Writes bytes to folder/name through a temporary file and a rename that
// never replaces a file (a taken name moves on to the next free number, the
// name used goes to savedAs, and why it is another to note); creates the
// folder. On failure nothing is left behind and error says why.
bool writeFileAtomically(const std::filesystem::path& folder, const std::string& name,
                         const std::vector<std::uint8_t>& bytes, std::string& error,
                         std::string* savedAs = nullptr, std::string* note = nullptr,
                         const FileFault& fault = {});

class GalleryWriter {
public:
    struct Job {
        std::filesystem::path folder;
        std::string name;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        std::shared_ptr<const Image> image;  // encoded to PNG here when there are no bytes
        GalleryDone done;
        // Gets the bytes encoded here as soon as they are made, before the write.
        std::shared_ptr<PngHandOff> encoded;
        // Instead of a write: work on an album in its turn (tidying it at
        // start), giving lines for the log.
        std::function<std::vector<std::string>()> task = {};
    };
    struct Result {
        Job job;
        bool ok = false;
        std::string error;
        std::string savedAs;  // the name it got (another when job.name was taken)
        std::string note;     // why it got another name, for the log (empty when it got its own)
        std::vector<std::string> lines;  // a task's lines
    };

    enum class Threading { backgroundThread, slicedOnFrameLoop };

    explicit GalleryWriter(Threading threading = Threading::backgroundThread, FileFault fault = {});
    ~GalleryWriter();
    GalleryWriter(const GalleryWriter&) = delete;
    GalleryWriter& operator=(const GalleryWriter&) = delete;

    void enqueue(Job job);
    // A task in the queue's order (see Job::task).
    void enqueueTask(std::function<std::vector<std::string>()> task);
    // Finished writes since the last call, in the order they were queued.
    std::vector<Result> takeResults();
    // Blocks until the queue is empty and no write is running (sliced: does
    // all the remaining work now).
    void waitIdle();
    // Sliced: works on the queue for about this many seconds (at least one
    // slice). Returns whether work is left. Does nothing with a thread.
    bool runFor(double seconds);
    bool idle();
    // Whether finished writes wait for takeResults().
    bool hasResults();

private:
    void run();  // a pool job: drains the queue, then lets go
    // One job's work from its bytes on (the write and its result).
    Result write(Job job);

    Threading threading_;
    const FileFault fault_;
    // Sliced: the photo being encoded now.
    struct Encoding;
    std::unique_ptr<Encoding> encoding_;

    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    std::vector<Result> results_;
    bool stopping_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);  // for hand-offs that outlive the writer
    bool busy_ = false;
    bool draining_ = false;  // a pool job is running run()
};

}  // namespace engine
