#include "picture_worker.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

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
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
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
#ifdef VESTALO_NO_THREADS
    return band(task, r, error);
#else
    std::vector<SDL_Surface*> made(static_cast<std::size_t>(bands), nullptr);
    std::vector<std::string> errors(static_cast<std::size_t>(bands));
    std::vector<PixelRect> parts;
    for (int k = 0; k < bands; ++k) {
        const int y0 = r.y + r.h * k / bands, y1 = r.y + r.h * (k + 1) / bands;
        parts.push_back({r.x, y0, r.w, y1 - y0});
    }
    std::vector<std::thread> helpers;
    for (int k = 1; k < bands; ++k)
        helpers.emplace_back([&, k] { made[k] = band(task, parts[k], errors[k]); });
    made[0] = band(task, parts[0], errors[0]);
    for (auto& t : helpers) t.join();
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
#endif
}

bool PictureWorker::available() {
#ifdef VESTALO_NO_THREADS
    return false;
#else
    return true;
#endif
}

PictureWorker::PictureWorker() {
#ifndef VESTALO_NO_THREADS
    thread_ = std::thread([this] { run(); });
#endif
}

PictureWorker::~PictureWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (auto& task : queue_) task->state = PictureTask::State::done;
}

void PictureWorker::post(std::shared_ptr<PictureTask> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task->state = PictureTask::State::queued;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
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
    while (true) {
        std::shared_ptr<PictureTask> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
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
