// Making SVG pictures off the main thread (on the desktop): a worker that
// rasterises queued regions in order, and a helper that splits one large
// region into bands made side by side when a draw cannot wait for the worker.
// Both run on the process's one pool of threads (platform/core/worker_pool.h);
// nothing here starts a thread of its own.
//
// Without threads (the browser build) available() is false: the renderer
// then warms in time-sliced bands instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "svg_region.h"

struct SDL_Surface;

namespace engine {

struct SpriteData;

// One region of one picture, tinted (0xRRGGBB multiplied in; 0xFFFFFF none).
struct PictureTask {
    std::shared_ptr<const SpriteData> data;
    int fullWidth = 0, fullHeight = 0;
    PixelRect region;
    std::uint32_t tint = 0xFFFFFF;
    // Filled in by whoever makes it:
    SDL_Surface* result = nullptr;  // owned by the taker once done
    std::string error;
    enum class State { queued, running, done } state = State::queued;
    bool abandoned = false;  // nobody will take it: the worker frees the result
};

// Makes the region now, in up to `threads` bands side by side; null on failure
// (the reason in `error`).
SDL_Surface* makePicture(const PictureTask& task, int threads, std::string& error);
// Multiplies a tint into ARGB8888 pixels (all rows, or `rows` from `firstRow`).
void tintPixels(SDL_Surface* surface, std::uint32_t tint, int firstRow = 0, int rows = -1);
// Threads a draw that cannot wait may use (1 without threads).
int drawThreads();

class PictureWorker {
public:
    static bool available();
    PictureWorker();
    ~PictureWorker();  // finishes the task in hand, drops the rest
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    void post(std::shared_ptr<PictureTask> task);
    // Takes a task back while still queued (the caller makes it); false once started.
    bool takeBack(const std::shared_ptr<PictureTask>& task);
    void wait(const std::shared_ptr<PictureTask>& task);
    // Nobody wants it any more: taken back, freed, or freed by the worker when done.
    void abandon(const std::shared_ptr<PictureTask>& task);
    bool done(const std::shared_ptr<PictureTask>& task);

private:
    void run();  // a pool job: drains the queue, then lets go
    std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<PictureTask>> queue_;
    bool stop_ = false;
    bool draining_ = false;  // a pool job is running run()
};

}  // namespace engine
