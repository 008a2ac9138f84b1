// The renderer's pictures: which raster serves a draw, making a raster (at
// once, or a band at a time), the budget and eviction, the photo's own.
// Making them ahead of the draw is in pictures_ahead.cpp.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "async_pictures.h"
#include "draw.h"
#include "picture_worker.h"
#include "pictures_internal.h"
#include "sprite_data.h"

namespace engine {

namespace {

// Pictures smaller than this are always made whole: cutting them saves little.
constexpr double kClipFromPixels = 512.0 * 512.0;
// A picture is cut to what is seen only when that is well under all of it.
constexpr double kClipWhenSeenBelow = 0.7;
// The cut's edges sit on this grid, so the camera's shake maps to one cut.
constexpr int kClipGrid = 32;
// Sizes this close (in each direction) share one raster, drawn scaled.
constexpr double kNearSize = 0.03;
// The fewest rows a warming band makes (each band reads the document again).
constexpr int kFewestBandRows = 16;
// How long a warmed picture waits for its first draw before it may go like any other.
constexpr std::uint64_t kKeepWarmedFrames = 600;

std::uint64_t slotOf(std::uint64_t id, std::uint32_t tint) { return id * 0x100000001B3ull ^ tint; }
// What a size-changing sprite may be drawn from: a made size from this much
// of the drawn one (a popup's overshoot) up to this many times it.
constexpr double kTweenSmallest = 0.85;
constexpr double kTweenLargest = 2.5;
// A size made up to this many times larger than the screen now wants is
// drawn scaled down, not made again (a dancer's squash, a popup settling
// after its overshoot keep one picture). Where the browser makes pictures,
// up to twice: a step down in the canvas's density makes nothing, and its
// frames never wait for a whole scene of new pictures.
constexpr double kLargerMost = 1.25;
constexpr double kBrowserLargerMost = 2.0;
// A photo (and its warming ahead) takes a size made up to this much larger,
// drawn scaled down, so it stays sharp: the dancer caught in another pose
// at each round of warming needs one picture, not one a pose.
constexpr double kPhotoLargerMost = 1.15;

}  // namespace

std::size_t Renderer::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::uint64_t>{}(k.id);
    h ^= (static_cast<std::size_t>(k.w) * 0x9E3779B97F4A7C15ull) + (h << 6) + (h >> 2);
    h ^= (static_cast<std::size_t>(k.h) * 0xC2B2AE3D27D4EB4Full) + (h << 6) + (h >> 2);
    h ^= (static_cast<std::size_t>(k.tint) * 0x165667B19E3779F9ull) + (h << 6) + (h >> 2);
    return h;
}

std::size_t Renderer::budgetFor(int width, int height) {
    // The most a screen ever keeps: eight screenfuls, never under 40 MB
    // (small windows still hold a whole scene). The budget in play is what
    // the scene draws (sceneBudget()), well under this.
    const std::size_t screen = static_cast<std::size_t>(std::max(1, width)) * static_cast<std::size_t>(std::max(1, height)) * 4;
    return std::max<std::size_t>(screen * 8, 40u << 20);
}

void Renderer::updateBudget(int width, int height) {
    // What the scene draws: the most the frames of the last second or two
    // drew (a stage switch, a popup, a flash come and go), so a picture that
    // was on the screen a moment ago is still there when it comes back.
    countBytes();  // warmed pictures whose wait is over count as any other
    if (frame_ - drawnSince_ >= kDrawnWindowFrames) {
        drawnBefore_ = drawnNow_;
        drawnNow_ = 0;
        drawnSince_ = frame_;
    }
    drawnNow_ = std::max(drawnNow_, screenFrameBytes_);  // a photo's own pictures go after it: not counted
    screenFrameBytes_ = 0;
    const std::size_t drawn = std::max(drawnNow_, drawnBefore_);
    // Beside it (see cacheLimit()): the pictures warmed for what comes next
    // and those being made. Room for the sizes a zoom or a shake adds (an
    // eighth of what is drawn and a quarter screenful: twice that kept 7 MB
    // more at the peaks for a third fewer pictures made again), and never
    // under a small floor (a small window still holds a whole scene).
    const std::size_t screen = static_cast<std::size_t>(std::max(1, width)) * static_cast<std::size_t>(std::max(1, height)) * 4;
    screenBudget_ = std::max({screen, kFewestBudgetBytes, drawn + drawn / 8 + screen / 4});
    // In the browser the canvas's density steps down when frames are slow,
    // not to save memory: the cap stays what the largest canvas had (the
    // photo is still made at the device's full size).
    screenMost_ = async_ ? std::max(screenMost_, budgetFor(width, height)) : budgetFor(width, height);
    if (frame_ % 300 == 0) {
        const double screens = static_cast<double>(std::max(1, width)) * std::max(1, height);
        log::debug("render: picture budget ", cacheLimit() >> 20, " MB (drawn ", drawn >> 20, ", warmed ",
                   (warmedBytes_ + pendingBytes_) >> 20, "), kept ", stats_.cachedBytes >> 20, " MB in ", cache_.size(),
                   "; the last frame blended ", std::lround(100 * stats_.blendedPixels / screens), "% of a screen and copied ",
                   std::lround(100 * stats_.copiedPixels / screens), "%, hid ", std::lround(100 * stats_.hiddenPixels / screens),
                   "%");
        if (async_ && !jobs_.empty()) {
            int screen = 0, away = 0;
            for (const Job& job : jobs_) {
                screen += job.forScreen;
                away += job.async > 0;
            }
            log::debug("render: ", jobs_.size(), " pictures queued, ", screen, " for the screen now, ", away,
                       " with the browser");
        }
    }
}

std::size_t Renderer::cacheLimit() const {
    if (cacheLimitBytes > 0) return cacheLimitBytes;
    if (screenBudget_ == 0) return budgetFor(1280, 720);  // no screen frame yet
    return std::min(screenMost_, screenBudget_ + warmedBytes_ + pendingBytes_);
}

void Renderer::clearCache() {
    for (auto& [key, entry] : cache_)
        destroyTexture(entry.texture);
    cache_.clear();
    lru_.clear();
    sizes_.clear();
    failed_.clear();
    for (Job& job : jobs_) dropJob(job);
    jobs_.clear();
    textureBytes_ = pendingBytes_ = 0;
    countBytes();
    clearTextCache();
}

void Renderer::countBytes() {
    // Warmed and not drawn yet: kept for what comes next, on top of the budget.
    warmedBytes_ = 0;
    for (const auto& [key, entry] : cache_)
        if (entry.keepUntil > frame_) warmedBytes_ += entry.bytes;
    stats_.cachedBytes = textureBytes_ + pendingBytes_;
    stats_.cachedEntries = cache_.size();
    stats_.peakBytes = std::max(stats_.peakBytes, stats_.cachedBytes);
}

void Renderer::beginFrame() {
    stats_.draws = 0;
    stats_.rasterised = 0;
    stats_.fills = 0;
    stats_.blendedPixels = stats_.copiedPixels = stats_.hiddenPixels = hiddenPixels_ = 0;
    rasterBudget_ = kRasterBudget;
}

PixelRect Renderer::clipFor(const Want& want) const {
    const PixelRect whole{0, 0, want.w, want.h};
    const double area = static_cast<double>(want.w) * static_cast<double>(want.h);
    const double seen = static_cast<double>(want.need.w) * static_cast<double>(want.need.h);
    if (!cutToView || !want.sprite->data()->svg || want.whole || area < kClipFromPixels || seen >= kClipWhenSeenBelow * area)
        return whole;
    // Room for the camera's noise and shake, on a grid so they map to one cut.
    const int margin =
        steadyView_ ? 0 : std::max(32, static_cast<int>(std::lround(0.04 * std::max(targetW_, targetH_))));
    auto down = [](int v) { return static_cast<int>(std::floor(static_cast<double>(v) / kClipGrid)) * kClipGrid; };
    auto up = [](int v) { return static_cast<int>(std::ceil(static_cast<double>(v) / kClipGrid)) * kClipGrid; };
    const int x0 = down(want.need.x - margin), y0 = down(want.need.y - margin);
    const int x1 = up(want.need.x + want.need.w + margin), y1 = up(want.need.y + want.need.h + margin);
    return intersect({x0, y0, x1 - x0, y1 - y0}, whole);
}

void Renderer::textureSizeFor(const PixelRect& clip, int& rw, int& rh) const {
    const double limitW = maxTextureW_ > 0 ? maxTextureW_ : 16384;
    const double limitH = maxTextureH_ > 0 ? maxTextureH_ : 16384;
    const double s = std::min({1.0, limitW / clip.w, limitH / clip.h});
    rw = std::max(1, static_cast<int>(std::floor(clip.w * s)));
    rh = std::max(1, static_cast<int>(std::floor(clip.h * s)));
}

bool Renderer::use(const Key& key, Entry& entry, Got& got) {
    lru_.splice(lru_.begin(), lru_, entry.lru);
    if (entry.frame != frame_) {
        stats_.frameBytes += entry.bytes;
        if (!photo_) screenFrameBytes_ += entry.bytes;
    }
    // Only a photo has drawn it since the screen last did (the screen's
    // frame and a photo taken after it share one frame number): it goes
    // first once the photo is done.
    if (photo_ && entry.frame != frame_) entry.photoOnly = true;
    if (!photo_) entry.photoOnly = false;
    entry.frame = frame_;
    entry.keepUntil = 0;
    got = {entry.texture, key, entry.clip, entry.rw, entry.rh, entry.opaque};
    return true;
}

bool Renderer::changingSize(const Key& key) {
    SizesAsked& asked = asked_[slotOf(key.id, key.tint)];
    if (asked.frame != frame_) {
        if (asked.frame + 1 == frame_) asked.before.swap(asked.now);
        else asked.before.clear();
        asked.now.clear();
        asked.frame = frame_;
    }
    const std::pair<int, int> size{key.w, key.h};
    if (std::find(asked.now.begin(), asked.now.end(), size) == asked.now.end()) asked.now.push_back(size);
    return !asked.before.empty() && std::find(asked.before.begin(), asked.before.end(), size) == asked.before.end();
}

bool Renderer::picture(const Want& want, Got& got) {
    const std::shared_ptr<SpriteData>& data = want.sprite->data();
    const Key key{data->id, want.w, want.h, want.tint};
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second.clip.contains(want.need)) {
        if (!warming_) return use(key, it->second, got);
        // Asked for ahead again (the photo's sizes, every few seconds of the
        // show): kept again for what comes next, not left to the budget.
        if (!preparing_) {
            it->second.keepUntil = std::max(it->second.keepUntil, frame_ + kKeepWarmedFrames);
            if (warmingForPhoto_) notePhotoWarm(key);
            countBytes();
        }
        return false;
    }

    // A sprite changing size from frame to frame (a popup's scale tween) is
    // drawn scaled from a size already made that is not much smaller than
    // it is drawn (nor over kTweenLargest times larger) rather than made at
    // each frame's size; once its size holds for a frame it is made at that
    // size. A popup warmed at its resting size makes nothing while it pops.
    // (Where the browser makes pictures, every new size is drawn from a
    // stand-in anyway while it is made.)
    if (want.mayScale && !async_ && !photo_ && (!warming_ || preparing_) && changingSize(key)) {
        if (const Key* k = standIn(key, want.need, -1.0, kTweenSmallest, kTweenLargest)) {
            const Key found = *k;
            return warming_ ? false : use(found, cache_.at(found), got);
        }
    }
    // A size made a little larger is drawn scaled down (a plain warm ahead
    // for the screen asks for exact sizes).
    const bool forPhoto = photo_ || warmingForPhoto_;
    if (want.mayScale && (forPhoto || !warming_ || preparing_)) {
        const double most = forPhoto ? kPhotoLargerMost : async_ ? kBrowserLargerMost : kLargerMost;
        if (const Key* k = standIn(key, want.need, -1.0, 1.0, most)) {
            const Key found = *k;
            if (warmingForPhoto_ && !preparing_) {  // what the photo will draw: kept for it
                Entry& entry = cache_.at(found);
                entry.keepUntil = std::max(entry.keepUntil, frame_ + kKeepWarmedFrames);
                notePhotoWarm(found);
                countBytes();
            }
            return warming_ ? false : use(found, cache_.at(found), got);
        }
    }
    // A size close by (a small zoom), or any size once this frame has made
    // its share of pictures (a scale tween), drawn scaled.
    if (want.mayScale) {
        if (const Key* k = standIn(key, want.need, rasterBudget_ <= 0 ? -1.0 : kNearSize)) {
            const Key found = *k;
            return warming_ ? false : use(found, cache_.at(found), got);
        }
    }
    if (failed_.count(key)) return false;

    // What to make: the part seen with a margin, joined to what was kept.
    PixelRect clip = clipFor(want);
    if (it != cache_.end()) clip = unite(clip, it->second.clip);
    auto job = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.key == key; });
    if (warming_) {
        // Not made yet: a photo would wait for it, unless it is small enough
        // for the photo's frame to make it itself (a heart of a burst, at a
        // new size every frame, would keep the photo waiting to the end).
        if (checkingAway_ && static_cast<double>(key.w) * key.h >= photoMakesBelowPixels) ++awayAsked_;
        // With the browser already and covering what is seen (a shake moved
        // the margin): not started over, or a picture asked for every few
        // seconds by a shaking camera would never land.
        const bool inHand = job != jobs_.end() && job->async > 0 && job->clip.contains(want.need);
        if (warmingForPhoto_) notePhotoWarm(key);
        if (job != jobs_.end() && (job->clip.contains(clip) || inHand)) {
            // Warmed for what comes next, but this frame draws it: made
            // with the frame's others, side by side, not after them alone.
            if (preparing_ && !job->task && !job->surface && job->async <= 0 && !madeAway(*job)) job->now = true;
            return false;
        }
        // The frame's own asks, while another size is with the browser.
        if (preparing_ && waitsItsTurn(key, want.need)) return false;
        if (job != jobs_.end()) {
            clip = unite(clip, job->clip);
            dropJob(*job);
            jobs_.erase(job);
        }
        jobs_.push_back(makeJob(key, clip, data));
        jobs_.back().photoOnly = photo_;
        jobs_.back().now = preparing_;
        jobs_.back().askedAhead = !preparing_;
        return false;
    }
    // Being made away from the frame (or about to be): a stand-in meanwhile.
    if (!photo_ && whileMade(want, key, clip, got)) return got.texture != nullptr;
    // Made by the browser and going in: the rest of its rows now.
    if (job != jobs_.end() && job->clip.contains(want.need) && landNow(*job)) {
        jobs_.erase(job);
        return use(key, cache_.at(key), got);
    }
    // Queued but not ready: finish it now if it covers, else start over.
    Job made;
    if (job != jobs_.end() && job->clip.contains(want.need)) {
        made = std::move(*job);
    } else {
        if (job != jobs_.end()) {
            clip = unite(clip, job->clip);
            dropJob(*job);
        }
        made = makeJob(key, clip, data);
    }
    if (job != jobs_.end()) jobs_.erase(job);
    made.photoOnly = photo_;
    if (!takeFromWorker(made, true)) return false;
    const std::uint64_t started = SDL_GetPerformanceCounter();
    if (!advance(made, std::numeric_limits<double>::infinity()) || !finish(made)) return false;
    if (const double ms = nanosSince(started) / 1e6; ms >= 8)
        log::debug("render: waited ", static_cast<int>(ms), " ms for ", data->name, " ", key.w, "x", key.h, " (",
                   made.clip.w, "x", made.clip.h, " made)", photo_ ? " for a photo" : "");
    --rasterBudget_;
    ++stats_.rasterised;
    return use(key, cache_.at(key), got);
}

Renderer::Job Renderer::makeJob(const Key& key, const PixelRect& clip, const std::shared_ptr<SpriteData>& data) {
    Job job;
    job.key = key;
    job.clip = clip;
    job.data = data;
    textureSizeFor(clip, job.rw, job.rh);
    // An image drawn larger than it is (the device's edge glows stretch a
    // 64-pixel gradient along a whole side) keeps its own size on that side
    // and is stretched smoothly where it is drawn: the pixels of a copy
    // stretched to the drawn size, without holding a copy that large.
    if (stretchImagesWhereDrawn && data && !data->svg && data->image && !data->image->empty()) {
        job.rw = std::min(job.rw, data->image->width());
        job.rh = std::min(job.rh, data->image->height());
    }
    return job;
}

void Renderer::dropJob(Job& job) {
    if (job.async > 0 && async_) async_->drop(job.async);
    job.async = 0;
    destroyTexture(job.uploading);
    job.uploading = nullptr;
    if (job.task) {
        if (worker_) worker_->abandon(job.task);
        job.task.reset();
    }
    if (job.surface) SDL_FreeSurface(job.surface);
    job.surface = nullptr;
    pendingBytes_ -= job.pending;
    job.pending = 0;
    countBytes();
}

bool Renderer::takeFromWorker(Job& job, bool wait) {
    if (!job.task || !worker_) return true;
    if (!wait && !worker_->done(job.task)) return false;
    if (wait && worker_->takeBack(job.task)) {
        job.task.reset();  // still queued: made by the caller
        return true;
    }
    worker_->wait(job.task);
    SDL_Surface* made = job.task->result;
    const std::string error = job.task->error;
    job.task->result = nullptr;
    job.task.reset();
    if (!made) {
        logOnce("sprite: cannot rasterise " + job.data->source + ": " + error);
        failed_[job.key] = true;
        ++stats_.failures;
        dropJob(job);
        return false;
    }
    job.surface = made;
    job.row = job.rh;
    return true;
}

bool Renderer::advance(Job& job, double nanoseconds) {
    const SpriteData& data = *job.data;
    auto failed = [&](const char* why) {
        logOnce("sprite: cannot rasterise " + data.source + ": " + why);
        failed_[job.key] = true;
        ++stats_.failures;
        dropJob(job);
        return false;
    };
    if (!data.svg) {
        // Images come whole (they are never cut): one step.
        SDL_Surface* made = nullptr;
        if (data.image) {
            const Image& image = *data.image;
            SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint8_t*>(image.data()), image.width(), image.height(), 32, image.width() * 4,
                SDL_PIXELFORMAT_RGBA32);
            if (view) {
                made = SDL_CreateRGBSurfaceWithFormat(0, job.rw, job.rh, 32, SDL_PIXELFORMAT_ARGB8888);
                SDL_Surface* converted = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(view);
                if (made && converted) {
                    SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_NONE);
                    if (converted->w == job.rw && converted->h == job.rh) {
                        SDL_BlitSurface(converted, nullptr, made, nullptr);
                    } else {
                        SDL_Rect to{0, 0, job.rw, job.rh};
                        if (SDL_SoftStretchLinear(converted, nullptr, made, &to) != 0)
                            SDL_BlitScaled(converted, nullptr, made, &to);
                    }
                } else if (made) {
                    SDL_FreeSurface(made);
                    made = nullptr;
                }
                if (converted) SDL_FreeSurface(converted);
            }
        }
        if (!made) return failed(SDL_GetError());
        tintPixels(made, job.key.tint);
        job.surface = made;
        job.row = job.rh;
        if (!job.pending) {
            job.pending = static_cast<std::size_t>(job.rw) * static_cast<std::size_t>(job.rh) * 4;
            pendingBytes_ += job.pending;
        }
        countBytes();
        return true;
    }
    if (!job.pending) {
        job.pending = static_cast<std::size_t>(job.rw) * static_cast<std::size_t>(job.rh) * 4;
        pendingBytes_ += job.pending;
        countBytes();
    }
    // The picture at the texture's scale (1 unless at the texture limit).
    const double s = static_cast<double>(job.rw) / job.clip.w;
    const int fullW = std::max(1, static_cast<int>(std::lround(job.key.w * s)));
    const int fullH = std::max(1, static_cast<int>(std::lround(job.key.h * s)));
    const int ox = static_cast<int>(std::lround(job.clip.x * s)), oy = static_cast<int>(std::lround(job.clip.y * s));
    if (!std::isfinite(nanoseconds) && job.row < job.rh) {
        // A draw is waiting: all that is left at once, in bands side by side.
        PictureTask rest;
        rest.data = job.data;
        rest.fullWidth = fullW;
        rest.fullHeight = fullH;
        rest.region = {ox, oy + job.row, job.rw, job.rh - job.row};
        rest.tint = job.key.tint;
        std::string error;
        SDL_Surface* made = makePicture(rest, drawThreads(), error);
        if (!made) return failed(error.c_str());
        if (!job.surface) {
            job.surface = made;
        } else {
            SDL_SetSurfaceBlendMode(made, SDL_BLENDMODE_NONE);
            SDL_Rect to{0, job.row, job.rw, job.rh - job.row};
            SDL_BlitSurface(made, nullptr, job.surface, &to);
            SDL_FreeSurface(made);
        }
        job.row = job.rh;
        return true;
    }
    if (!job.surface) {
        job.surface = SDL_CreateRGBSurfaceWithFormat(0, job.rw, job.rh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!job.surface) return failed(SDL_GetError());
    }
    const std::uint64_t started = SDL_GetPerformanceCounter();
    while (job.row < job.rh) {
        const double left = nanoseconds - nanosSince(started);
        if (left <= 0) break;
        int rows = job.rh - job.row;
        if (std::isfinite(left)) {
            const double fits = left / (nanosPerPixel_ * job.rw);
            rows = std::clamp(static_cast<int>(fits), std::min(kFewestBandRows, rows), rows);
        }
        const std::uint64_t bandStart = SDL_GetPerformanceCounter();
        // Straight into the picture's rows.
        if (!rasteriseSvgRegionInto(data.svgBytes, data.box, fullW, fullH, {ox, oy + job.row, job.rw, rows}, job.surface,
                                    job.row))
            return failed(SDL_GetError());
        tintPixels(job.surface, job.key.tint, job.row, rows);
        const double perPixel = nanosSince(bandStart) / (static_cast<double>(job.rw) * rows);
        nanosPerPixel_ = std::clamp(0.6 * nanosPerPixel_ + 0.4 * perPixel, 1.0, 10000.0);
        job.row += rows;
    }
    return true;
}

bool Renderer::opaquePixels(const SDL_Surface* surface) {
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * surface->pitch);
        std::uint32_t all = 0xFF000000u;
        for (int x = 0; x < surface->w; ++x) all &= row[x];
        if ((all & 0xFF000000u) != 0xFF000000u) return false;
    }
    return true;
}

bool Renderer::finish(Job& job) {
    const bool opaque = opaquePixels(job.surface);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl_, job.surface);
    dropJob(job);
    if (!texture) {
        logOnce(std::string("render: cannot make a texture: ") + SDL_GetError());
        failed_[job.key] = true;
        ++stats_.failures;
        return false;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (!job.data->svg && (job.rw < job.clip.w || job.rh < job.clip.h))
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);  // an image stretched where drawn
    insert(job.key, texture, job.clip, job.rw, job.rh, job.photoOnly, opaque);
    return true;
}

void Renderer::insert(const Key& key, SDL_Texture* texture, const PixelRect& clip, int rw, int rh, bool photoOnly,
                      bool opaque) {
    if (auto it = cache_.find(key); it != cache_.end()) {
        // A wider cut of a picture the screen draws still serves the screen.
        photoOnly = photoOnly && it->second.photoOnly;
        erase(key);
    }
    lru_.push_front(key);
    Entry entry;
    entry.texture = texture;
    entry.bytes = static_cast<std::size_t>(rw) * static_cast<std::size_t>(rh) * 4;
    entry.lru = lru_.begin();
    entry.clip = clip;
    entry.rw = rw;
    entry.rh = rh;
    entry.frame = warming_ ? 0 : frame_;
    // Warmed for a stage about to show: kept a few seconds of frames first.
    entry.keepUntil = warming_ ? frame_ + kKeepWarmedFrames : 0;
    if (!warming_) stats_.frameBytes += entry.bytes;
    if (!warming_ && !photo_) screenFrameBytes_ += entry.bytes;
    entry.photoOnly = photoOnly;
    entry.opaque = opaque;
    cache_.emplace(key, entry);
    sizes_[slotOf(key.id, key.tint)].push_back(key);
    textureBytes_ += entry.bytes;
    countBytes();
    evict();
}

void Renderer::erase(const Key& key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) return;
    if (it->second.frame == frame_) {
        ++stats_.evictedInUse;
        stats_.frameBytes -= std::min(stats_.frameBytes, it->second.bytes);
    }
    textureBytes_ -= it->second.bytes;
    destroyTexture(it->second.texture);
    lru_.erase(it->second.lru);
    if (auto sizes = sizes_.find(slotOf(key.id, key.tint)); sizes != sizes_.end()) {
        auto& list = sizes->second;
        list.erase(std::remove(list.begin(), list.end(), key), list.end());
        if (list.empty()) sizes_.erase(sizes);
    }
    cache_.erase(it);
    countBytes();
}

void Renderer::evict() {
    // From the least recently used, never one this frame has drawn, nor one
    // warmed for what comes next that has not had its first draw yet (it
    // goes like any other once drawn, or some seconds on). Where the
    // browser makes pictures, not the last frame's either: the frame could
    // not make again what it is about to draw, and would draw nothing.
    const std::uint64_t keepFrom = async_ && frame_ > 1 ? frame_ - 1 : frame_;
    for (auto it = lru_.end(); stats_.cachedBytes > cacheLimit() && it != lru_.begin();) {
        --it;
        const Entry& entry = cache_.at(*it);
        if (entry.frame >= keepFrom) break;
        if (entry.keepUntil > frame_) continue;
        const Key key = *it;
        it = std::next(it);  // erase() takes the key's place in the list
        erase(key);
    }
}

void Renderer::notePhotoWarm(const Key& key) {
    if (std::find(photoWarmed_.begin(), photoWarmed_.end(), key) == photoWarmed_.end()) photoWarmed_.push_back(key);
}

void Renderer::beginPhoto() { photo_ = true; }

void Renderer::endPhoto() {
    photo_ = false;
    // The sizes warmed for it that nothing has drawn (a dancer caught in
    // another pose at each round of warming) have nothing left to wait for.
    for (const Key& key : photoWarmed_) {
        if (auto it = cache_.find(key); it != cache_.end() && it->second.frame == 0) erase(key);
        for (auto job = jobs_.begin(); job != jobs_.end();) {
            if (!(job->key == key) || job->forScreen) {
                ++job;
                continue;
            }
            dropJob(*job);
            job = jobs_.erase(job);
        }
    }
    photoWarmed_.clear();
    // What only the photo drew goes first when room is needed (at once when
    // over the budget); a second photo soon after still finds it.
    for (auto& [key, entry] : cache_) {
        if (!entry.photoOnly) continue;
        lru_.splice(lru_.end(), lru_, entry.lru);
        entry.frame = 0;
        entry.keepUntil = 0;
    }
    evict();
}

}  // namespace engine
