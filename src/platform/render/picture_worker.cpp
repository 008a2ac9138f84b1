#include "picture_worker.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/core/worker_pool.h"
#include "sprite_data.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VESTALO_NO_THREADS 1
#endif

namespace engine {

void tintPixels(SDL_Surface* s, std::uint32_t tint) {
    if (tint == 0xFFFFFF || !s) return;
    const std::uint32_t tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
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
    return WorkerPool::available() ? std::clamp(WorkerPool::shared().threads() + 1, 1, 4) : 1;
#endif
}

namespace {

// Each band reads the whole document again, so bands stay large.
constexpr double kPixelsPerBand = 600'000;

SDL_Surface* band(const PictureTask& task, const PixelRect& region, std::string& error) {
    SDL_Surface* s = rasteriseSvgRegion(task.data->svgBytes, task.data->box, task.fullWidth, task.fullHeight, region);
    if (!s) error = SDL_GetError();
    tintPixels(s, task.tint);
    return s;
}

}  // namespace

SDL_Surface* makePicture(const PictureTask& task, int threads, std::string& error) {
    const PixelRect& r = task.region;
    const double pixels = static_cast<double>(r.w) * static_cast<double>(r.h);
    const int bands = std::clamp(static_cast<int>(pixels / kPixelsPerBand), 1, std::min(threads, r.h));
    if (bands <= 1) return band(task, r, error);
    std::vector<SDL_Surface*> made(static_cast<std::size_t>(bands), nullptr);
    std::vector<std::string> errors(static_cast<std::size_t>(bands));
    std::vector<PixelRect> parts;
    for (int k = 0; k < bands; ++k) {
        const int y0 = r.y + r.h * k / bands, y1 = r.y + r.h * (k + 1) / bands;
        parts.push_back({r.x, y0, r.w, y1 - y0});
    }
    WorkerPool::shared().forEach(bands, [&](int k) { made[k] = band(task, parts[k], errors[k]); });
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = whole != nullptr;
    if (!whole) error = SDL_GetError();
    for (int k = 0; k < bands; ++k) {
        if (!made[k]) {
            if (ok) error = errors[k];
            ok = false;
            continue;
        }
        if (ok) {
            SDL_SetSurfaceBlendMode(made[k], SDL_BLENDMODE_NONE);
            SDL_Rect to{0, parts[k].y - r.y, r.w, parts[k].h};
            SDL_BlitSurface(made[k], nullptr, whole, &to);
        }
        SDL_FreeSurface(made[k]);
    }
    if (!ok && whole) {
        SDL_FreeSurface(whole);
        whole = nullptr;
    }
    return whole;
}

bool PictureWorker::available() { return WorkerPool::available(); }

PictureWorker::PictureWorker() = default;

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
                draining_ = false;
                finished_.notify_all();
                return;
            }
            task = queue_.front();
            queue_.pop_front();
            task->state = PictureTask::State::running;
        }
        std::string error;
        SDL_Surface* made = makePicture(*task, 1, error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (task->abandoned && made) SDL_FreeSurface(made);
            task->result = task->abandoned ? nullptr : made;
            task->error = error;
            task->state = PictureTask::State::done;
        }
        finished_.notify_all();
    }
}

}  // namespace engine
