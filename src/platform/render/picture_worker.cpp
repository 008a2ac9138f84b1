/*
 * Rasterises regions of SVG pictures into ARGB surfaces, cut into horizontal bands that write
 * straight into their own rows of one shared surface. A caller can make a picture at once, or post
 * a task that a single pool job takes from a first-in, first-out queue. The queue, the flags and
 * each posted task's state and result are guarded by one mutex, and a condition variable announces
 * finished tasks. A posted task goes from queued to running to done, unless it is taken back or
 * abandoned on the way.
 */
#include "picture_worker.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/worker_pool.h"
#include "sprite_data.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VESTALO_NO_THREADS 1
#endif

namespace engine {

// Each colour channel becomes channel * tint / 255, rounded down, so 200 under a tint of 128 gives
// 100; alpha is kept. Tinting the same rows twice would darken them twice, so callers pass just
// the rows newly made.
void tintPixels(SDL_Surface* s, std::uint32_t tint, int firstRow, int rows) {
    if (tint == 0xFFFFFF || !s) return;
    const std::uint32_t tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff;
    const int last = rows < 0 ? s->h : std::min(s->h, firstRow + rows);
    SDL_LockSurface(s);
    for (int y = std::max(0, firstRow); y < last; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t r = ((p >> 16) & 0xff) * tr / 255, g = ((p >> 8) & 0xff) * tg / 255,
                                b = (p & 0xff) * tb / 255;
            row[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
        }
    }
    SDL_UnlockSurface(s);
}

int drawThreads() {
#ifdef VESTALO_NO_THREADS
    return 1;
#else
    // One more than the pool's threads, held between 1 and 4.
    return WorkerPool::available() ? std::clamp(WorkerPool::shared().threads() + 1, 1, 4) : 1;
#endif
}

namespace {

// Each band reads the whole document again, so bands stay large; but only
// one band's raster is held beside the picture while it is made.
constexpr double kPixelsPerBand = 1'000'000;
// Bands made side by side are no smaller than this.
constexpr double kSideBySidePixels = 600'000;

}  // namespace

SDL_Surface* makePicture(const PictureTask& task, int threads, std::string& error) {
    const PixelRect& r = task.region;
    SDL_Surface* whole = r.empty() ? nullptr : SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!whole) {
        error = r.empty() ? "empty region" : SDL_GetError();
        return nullptr;
    }
    const double pixels = static_cast<double>(r.w) * static_cast<double>(r.h);
    // Side by side: up to `threads` bands of at least kSideBySidePixels;
    // and never a band over kPixelsPerBand.
    const int sideBySide = std::clamp(static_cast<int>(pixels / kSideBySidePixels), 1, std::max(1, threads));
    // 2000 x 1000 with 4 threads gives 3 bands (2,000,000 / 600,000); with 1 thread the size bound
    // still gives 2, made in turn. No more bands than rows, so none is empty.
    const int bands = std::clamp(std::max(sideBySide, static_cast<int>(std::ceil(pixels / kPixelsPerBand))), 1, r.h);
    std::vector<PixelRect> parts;
    for (int k = 0; k < bands; ++k) {
        // Each band ends where the next begins: 1000 rows in 3 bands split at 333 and 666, leaving
        // no gap or overlap.
        const int y0 = r.y + r.h * k / bands, y1 = r.y + r.h * (k + 1) / bands;
        parts.push_back({r.x, y0, r.w, y1 - y0});
    }
    std::vector<std::string> errors(static_cast<std::size_t>(bands));
    // Not vector<bool>, whose packed bits would make bands on different threads write the same
    // memory.
    std::vector<char> made(static_cast<std::size_t>(bands), 0);
    // Each band into its own rows of the picture: converted on the way, no copy between.
    const auto one = [&](int k) {
        const auto at = static_cast<std::size_t>(k);
        made[at] = rasteriseSvgRegionInto(task.data->svgBytes, task.data->box, task.fullWidth, task.fullHeight, parts[at],
                                          whole, parts[at].y - r.y);
        // SDL keeps its error per thread, so it is copied on the thread that made the band.
        if (!made[at]) errors[at] = SDL_GetError();
    };
    if (threads > 1 && bands > 1) {
        WorkerPool::shared().forEach(bands, one);
    } else {
        for (int k = 0; k < bands; ++k) one(k);
    }
    // One failed band fails the whole picture; the first in row order gives the reason.
    for (int k = 0; k < bands; ++k) {
        if (made[static_cast<std::size_t>(k)]) continue;
        error = errors[static_cast<std::size_t>(k)];
        SDL_FreeSurface(whole);
        return nullptr;
    }
    tintPixels(whole, task.tint);
    return whole;
}

bool PictureWorker::available() { return WorkerPool::available(); }

PictureWorker::PictureWorker() = default;

// The pool's job holds a bare pointer to this worker, so destruction must wait until run() has
// cleared draining_. The wait releases the mutex, which run() needs to get there.
PictureWorker::~PictureWorker() {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    for (auto& task : queue_) task->state = PictureTask::State::done;
    queue_.clear();
    // The task in hand is finished; the pool's job lets go of this worker after.
    finished_.wait(lock, [&] { return !draining_; });
}

void PictureWorker::post(std::shared_ptr<PictureTask> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    task->state = PictureTask::State::queued;
    queue_.push_back(std::move(task));
    if (!draining_ && !stop_) {
        // One job at a time drains the queue, so pictures come in order and
        // warming takes one of the pool's threads at most.
        draining_ = true;
        WorkerPool::shared().post([this] { run(); });
    }
}

// The state stays queued after a successful take back, and no worker will mark it done, so the
// task must not then be waited for.
bool PictureWorker::takeBack(const std::shared_ptr<PictureTask>& task) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(queue_.begin(), queue_.end(), task);
    if (it == queue_.end()) return false;
    queue_.erase(it);
    return true;
}

void PictureWorker::wait(const std::shared_ptr<PictureTask>& task) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return task->state == PictureTask::State::done; });
}

// A running task is only flagged, since its surface does not exist yet. For a finished one the
// result is freed here, so whoever has taken the surface must have set result to null first.
void PictureWorker::abandon(const std::shared_ptr<PictureTask>& task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = std::find(queue_.begin(), queue_.end(), task); it != queue_.end()) queue_.erase(it);
    if (task->state == PictureTask::State::running) {
        task->abandoned = true;
        return;
    }
    if (task->result) SDL_FreeSurface(task->result);
    task->result = nullptr;
    task->state = PictureTask::State::done;
}

bool PictureWorker::done(const std::shared_ptr<PictureTask>& task) {
    std::lock_guard<std::mutex> lock(mutex_);
    return task->state == PictureTask::State::done;
}

void PictureWorker::run() {
    for (;;) {
        std::shared_ptr<PictureTask> task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_ || queue_.empty()) {
                // Cleared under the same lock that saw the queue empty, so a task posted next
                // starts a new job instead of being stranded.
                draining_ = false;
                // Notified with the lock held, so the destructor cannot pass its wait and destroy
                // finished_ during this call.
                finished_.notify_all();
                return;
            }
            task = queue_.front();
            queue_.pop_front();
            task->state = PictureTask::State::running;
        }
        std::string error;
        // Made outside the lock, so posting and polling do not wait for a raster. One thread here
        // keeps the bands on this job's own thread.
        SDL_Surface* made = makePicture(*task, 1, error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The task may have been abandoned while it was being made. Result, error and state
            // change under one lock, so whoever sees done also sees the result.
            if (task->abandoned && made) SDL_FreeSurface(made);
            task->result = task->abandoned ? nullptr : made;
            task->error = error;
            task->state = PictureTask::State::done;
        }
        finished_.notify_all();
    }
}

}  // namespace engine
