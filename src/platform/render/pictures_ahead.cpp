// Making pictures before they are drawn: warming a subtree ahead (queued,
// then made a few milliseconds a frame on the worker or in bands), and the
// frame's own missing pictures made side by side on threads.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "draw.h"
#include "picture_worker.h"
#include "pictures_internal.h"
#include "platform/core/worker_pool.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "sprite_data.h"

namespace engine {

namespace {

// A frame's missing pictures are made in bands of about this many pixels:
// each band reads the document again, but more bands keep more cores busy
// while the frame waits (and the reader clears every row once per shape, so
// shorter bands cost less each).
constexpr double kFramePixelsPerBand = 100'000;

// Threads a frame's own making may use: the whole pool and the main thread,
// since the whole frame (a scene's first) waits on them.
int frameThreads() { return WorkerPool::available() ? WorkerPool::shared().threads() + 1 : 1; }

}  // namespace

void Renderer::warm(const Node& subtree, const Camera& camera, int width, int height, bool forPhoto) {
    if (naive || width <= 0 || height <= 0) return;
    warming_ = true;
    warmingForPhoto_ = forPhoto;
    const int savedW = targetW_, savedH = targetH_;
    const bool savedSteady = steadyView_;
    targetW_ = width;
    targetH_ = height;
    steadyView_ = camera.steady;
    if (camera.orthographicSize > 0) {
        items_.clear();
        int tree = 0;
        collect(subtree, tree, true);
        for (const Item& item : items_) drawItem(item, camera, width, height);
    }
    drawLayer(subtree, nullptr, width, height, true);
    if (!jobs_.empty())
        log::debug("render: ", jobs_.size(), " pictures to warm for ", subtree.name(), " at ", width, "x", height);
    targetW_ = savedW;
    targetH_ = savedH;
    steadyView_ = savedSteady;
    warming_ = false;
    warmingForPhoto_ = false;
}

void Renderer::letGo(const Node& subtree) {
    // Its sprites, as warm() walks them.
    items_.clear();
    int tree = 0;
    collect(subtree, tree, true);
    std::vector<std::uint64_t> ids;
    for (const Item& item : items_)
        if (item.sprite) ids.push_back(item.sprite->sprite.data()->id);
    const auto ours = [&](const Key& key) { return std::find(ids.begin(), ids.end(), key.id) != ids.end(); };
    std::vector<Key> going;
    std::size_t bytes = 0;
    for (const auto& [key, entry] : cache_)
        if (ours(key) && (entry.frame == 0 || entry.frame + 1 < frame_)) {
            going.push_back(key);
            bytes += entry.bytes;
        }
    for (const Key& key : going) erase(key);
    const std::size_t queued = jobs_.size();
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (!ours(it->key)) {
            ++it;
            continue;
        }
        dropJob(*it);
        it = jobs_.erase(it);
    }
    if (!going.empty() || queued != jobs_.size())
        log::debug("render: let go of ", going.size(), " pictures (", bytes >> 20, " MB) and ", queued - jobs_.size(),
                   " queued for ", subtree.name());
}

void Renderer::askForWhatIsLacking(const World& world, const Camera* camera, int width, int height, bool overlay) {
    // As the frame itself would ask for it, drawing nothing.
    warming_ = preparing_ = true;
    rasterBudget_ = std::numeric_limits<int>::max();  // exact sizes: they are made together
    if (camera) {
        drawWorld(world, *camera, width, height, false);
        drawCanvases(world, camera, false, width, height);
    }
    if (overlay) drawCanvases(world, nullptr, true, width, height);
    warming_ = preparing_ = false;
}

void Renderer::prepare(const World& world, const Camera* camera, int width, int height, bool overlay) {
    if (drawThreads() <= 1) return;
    askForWhatIsLacking(world, camera, width, height, overlay);

    // Every such picture in bands, the bands shared out over the threads.
    struct Part {
        Job* job = nullptr;
        int row = 0;  // of the job's picture
        PictureTask task;
        SDL_Surface* made = nullptr;
        std::string error;
        bool opaque = false;
    };
    std::vector<Part> parts;
    double pixels = 0;
    for (Job& job : jobs_) {
        if (!job.now || job.task || job.surface || !job.data->svg || madeAway(job)) continue;
        const double s = static_cast<double>(job.rw) / job.clip.w;
        PictureTask whole;
        whole.data = job.data;
        whole.fullWidth = std::max(1, static_cast<int>(std::lround(job.key.w * s)));
        whole.fullHeight = std::max(1, static_cast<int>(std::lround(job.key.h * s)));
        whole.region = {static_cast<int>(std::lround(job.clip.x * s)), static_cast<int>(std::lround(job.clip.y * s)),
                        job.rw, job.rh};
        whole.tint = job.key.tint;
        const double area = static_cast<double>(job.rw) * job.rh;
        const int bands = std::clamp(static_cast<int>(area / kFramePixelsPerBand), 1, std::min(frameThreads(), job.rh));
        for (int k = 0; k < bands; ++k) {
            Part part;
            part.job = &job;
            part.task = whole;
            const int y0 = job.rh * k / bands, y1 = job.rh * (k + 1) / bands;
            part.row = y0;
            part.task.region = {whole.region.x, whole.region.y + y0, job.rw, y1 - y0};
            parts.push_back(std::move(part));
        }
        pixels += area;
    }
    // One small picture is no faster on threads: the draw makes it.
    if (parts.size() >= 2 && pixels >= 200'000) {
        const std::uint64_t started = SDL_GetPerformanceCounter();
        WorkerPool::shared().forEach(static_cast<int>(parts.size()), [&](int k) {
            parts[k].made = makePicture(parts[k].task, 1, parts[k].error);
            parts[k].opaque = opaquePixels(parts[k].made);
        });
        // Each band goes straight into its picture's texture: no whole
        // surface is put together first.
        std::unordered_map<const Job*, SDL_Texture*> textures;
        std::unordered_map<const Job*, bool> opaque;  // every band of it
        for (Part& part : parts) {
            Job& job = *part.job;
            SDL_Texture*& texture = textures[&job];
            if (part.made && job.now && !texture) {
                texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, job.rw, job.rh);
                if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                else part.error = SDL_GetError();
            }
            if (!part.made || !job.now || !texture) {
                if (part.made) SDL_FreeSurface(part.made);
                if (job.now) {
                    logOnce("sprite: cannot rasterise " + job.data->source + ": " + part.error);
                    failed_[job.key] = true;
                    ++stats_.failures;
                    job.now = false;  // dropped below
                    job.row = -1;
                }
                continue;
            }
            if (auto o = opaque.try_emplace(&job, true).first; !part.opaque) o->second = false;
            SDL_Rect to{0, part.row, job.rw, part.task.region.h};
            SDL_UpdateTexture(texture, &to, part.made->pixels, part.made->pitch);
            SDL_FreeSurface(part.made);
        }
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            const auto texture = textures.find(&*it);
            if (it->row < 0) {
                if (texture != textures.end()) destroyTexture(texture->second);
                dropJob(*it);
                it = jobs_.erase(it);
            } else if (it->now && texture != textures.end() && texture->second) {
                ++stats_.rasterised;
                dropJob(*it);
                insert(it->key, texture->second, it->clip, it->rw, it->rh, it->photoOnly,
                       opaque[&*it]);  // drawn this frame: kept through it
                it = jobs_.erase(it);
            } else {
                ++it;
            }
        }
        log::debug("render: made ", parts.size(), " parts (", static_cast<int>(pixels / 1e6 * 10) / 10.0,
                   " Mpx) for the frame in ", static_cast<int>(nanosSince(started) / 1e6), " ms");
    }
    for (Job& job : jobs_) job.now = false;
}

bool Renderer::warmStep(double milliseconds) {
    if (jobs_.empty()) return false;
    const std::uint64_t started = SDL_GetPerformanceCounter();
    const double budget = milliseconds * 1e6;
    asyncStep(started, budget);
    if (jobs_.empty()) return false;
    if (warmOnWorker && PictureWorker::available()) {
        if (!worker_) worker_ = std::make_unique<PictureWorker>();
        for (Job& job : jobs_) {
            if (job.task || job.surface || !job.data->svg || job.async > 0 || madeAway(job)) continue;
            auto task = std::make_shared<PictureTask>();
            task->data = job.data;
            const double s = static_cast<double>(job.rw) / job.clip.w;
            task->fullWidth = std::max(1, static_cast<int>(std::lround(job.key.w * s)));
            task->fullHeight = std::max(1, static_cast<int>(std::lround(job.key.h * s)));
            task->region = {static_cast<int>(std::lround(job.clip.x * s)), static_cast<int>(std::lround(job.clip.y * s)),
                            job.rw, job.rh};
            task->tint = job.key.tint;
            job.pending = static_cast<std::size_t>(job.rw) * static_cast<std::size_t>(job.rh) * 4;
            pendingBytes_ += job.pending;
            job.task = task;
            worker_->post(std::move(task));
        }
        countBytes();
        evict();  // room for what is being made: it counts from now
        // Pictures the worker has made become textures, while the time lasts.
        for (auto it = jobs_.begin(); it != jobs_.end() && nanosSince(started) < budget;) {
            if (it->async > 0 || madeAway(*it)) {
                ++it;  // the browser's
                continue;
            }
            if (it->task && !takeFromWorker(*it, false)) {
                if (!it->task) it = jobs_.erase(it);  // failed
                else ++it;                            // not done yet
                continue;
            }
            if (it->row < it->rh && !advance(*it, budget - nanosSince(started))) {
                it = jobs_.erase(it);
                continue;
            }
            if (it->row >= it->rh) {
                const bool wasWarming = warming_;
                warming_ = true;
                finish(*it);
                warming_ = wasWarming;
                it = jobs_.erase(it);
                continue;
            }
            ++it;
        }
        return !jobs_.empty();
    }
    // Made here, a slice at a time (what the browser has is skipped).
    auto here = [&] {
        return std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.async <= 0 && !madeAway(j); });
    };
    for (auto next = here(); next != jobs_.end(); next = here()) {
        const double left = budget - nanosSince(started);
        if (left <= 0) break;
        Job& job = *next;
        if (auto it = cache_.find(job.key); it != cache_.end() && it->second.clip.contains(job.clip)) {
            dropJob(job);  // made meanwhile, for a draw that could not wait
            jobs_.erase(next);
            continue;
        }
        if (!advance(job, left)) {
            jobs_.erase(next);
            continue;
        }
        evict();
        if (job.row >= job.rh) {
            log::debug("render: warmed ", job.data->name, " ", job.key.w, "x", job.key.h, " (", job.clip.w, "x",
                       job.clip.h, ")");
            const bool wasWarming = warming_;
            warming_ = true;  // not drawn yet: evictable like any other
            finish(job);
            warming_ = wasWarming;
            jobs_.erase(next);
        }
    }
    return !jobs_.empty();
}

}  // namespace engine
