// Stand-ins and the pictures made away from the frame. A frame never waits
// for a picture another maker has in hand: it draws the nearest size of
// that art already made (scaled), or nothing for those few frames, and the
// picture is put in after a later frame. In the browser every SVG picture
// is made so, by the browser's own reader (async_pictures.h); on the
// desktop, one the worker is making while the frame wants it.
#include <SDL.h>

#include <cstdint>

#include <algorithm>
#include <cmath>

#include "async_pictures.h"
#include "draw.h"
#include "picture_worker.h"
#include "pictures_internal.h"
#include "sprite_data.h"

namespace engine {

namespace {

std::uint64_t slotOf(std::uint64_t id, std::uint32_t tint) { return id * 0x100000001B3ull ^ tint; }

}  // namespace

void Renderer::setAsyncPictures(std::unique_ptr<AsyncPictures> maker) {
    for (Job& job : jobs_)
        if (job.async != 0) {
            if (job.async > 0 && async_) async_->drop(job.async);
            job.async = 0;
        }
    async_ = std::move(maker);
}

const Renderer::Key* Renderer::standIn(const Key& key, const PixelRect& need, double nearFraction, double least,
                                       double most) {
    auto sizes = sizes_.find(slotOf(key.id, key.tint));
    if (sizes == sizes_.end()) return nullptr;
    madeSizes_.clear();
    for (const Key& k : sizes->second) madeSizes_.push_back({k.w, k.h, cache_.at(k).clip});
    const int i = nearestMade(key.w, key.h, need, madeSizes_, nearFraction, least, most);
    return i < 0 ? nullptr : &sizes->second[static_cast<std::size_t>(i)];
}

bool Renderer::madeAway(const Job& job) const {
    return async_ && job.async >= 0 && job.data->svg && job.key.tint == 0xFFFFFF && !job.surface && !job.task;
}

bool Renderer::whileMade(const Want& want, const Key& key, const PixelRect& clip, Got& got) {
    got = {};
    auto job = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.key == key; });
    const bool covers = job != jobs_.end() && job->clip.contains(clip);
    // On the desktop: the worker has it in hand (a frame waiting for it
    // would wait for the whole picture).
    const bool onWorker = covers && job->task && worker_ && !worker_->done(job->task);
    Job probe;
    probe.key = key;
    probe.data = want.sprite->data();
    const bool browser = async_ && (covers ? madeAway(*job) : madeAway(probe));
    if (!onWorker && !browser) return false;
    const Key* other = standIn(key, want.need, -1);
    if (browser && covers) {
        job->forScreen = true;
        job->photoOnly = false;
        job->screenAsked = frame_;
    }
    if (browser && !covers) {
        if (!waitsItsTurn(key, want.need)) {
            PixelRect wanted = clip;
            const bool ahead = job != jobs_.end() && job->askedAhead;
            if (job != jobs_.end()) {
                wanted = unite(wanted, job->clip);
                dropJob(*job);
                jobs_.erase(job);
            }
            jobs_.push_back(makeJob(key, wanted, want.sprite->data()));
            jobs_.back().forScreen = true;
            jobs_.back().askedAhead = ahead;
            jobs_.back().screenAsked = frame_;
        }
    }
    // Nothing of it yet: in the browser, drawn from the frame it lands in;
    // the desktop makes it now.
    if (!other) return browser;
    const Key k = *other;
    return use(k, cache_.at(k), got);
}

int Renderer::madeAwayFor(const World& world, const Camera& camera, int width, int height) {
    if (!async_ || naive || width <= 0 || height <= 0) return 0;
    // The photo's own walk, drawing nothing: what it lacks is asked for (the
    // browser starts it after this frame).
    const int savedW = targetW_, savedH = targetH_;
    const bool wasPhoto = photo_;
    targetW_ = width;
    targetH_ = height;
    checkingAway_ = photo_ = true;
    awayAsked_ = 0;
    askForWhatIsLacking(world, &camera, width, height, false);
    checkingAway_ = false;
    photo_ = wasPhoto;
    targetW_ = savedW;
    targetH_ = savedH;
    for (Job& job : jobs_) job.now = false;  // nothing is made here for a look
    return awayAsked_;
}

AsyncPictures::Upload Renderer::uploadSome(Job& job, std::size_t maxBytes, bool drawnNow) {
    if (!job.uploading)
        job.uploading = SDL_CreateTexture(sdl_, async_->format(), SDL_TEXTUREACCESS_STATIC, job.rw, job.rh);
    const AsyncPictures::Upload upload =
        job.uploading ? async_->upload(job.async, job.uploading, maxBytes) : AsyncPictures::Upload::failed;
    if (upload == AsyncPictures::Upload::more) return upload;
    if (upload == AsyncPictures::Upload::failed) {
        if (!job.uploading) async_->drop(job.async);  // upload() let it go otherwise
        destroyTexture(job.uploading);
        job.uploading = nullptr;
        job.async = -1;
        logOnce("render: cannot put " + job.data->source + " into a texture: made here");
        return upload;
    }
    SDL_Texture* texture = job.uploading;
    job.uploading = nullptr;
    job.async = 0;  // upload() let it go
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const Key key = job.key;
    const PixelRect clip = job.clip;
    const int rw = job.rw, rh = job.rh;
    const bool photoOnly = job.photoOnly || (drawnNow && photo_);
    dropJob(job);
    const bool wasWarming = warming_;
    warming_ = !drawnNow;  // landed between frames: kept a while, like a warmed one
    insert(key, texture, clip, rw, rh, photoOnly);
    warming_ = wasWarming;
    return upload;
}

bool Renderer::landNow(Job& job) {
    if (!async_ || job.async <= 0 || async_->state(job.async) != AsyncPictures::State::ready) return false;
    AsyncPictures::Upload upload;
    while ((upload = uploadSome(job, SIZE_MAX, true)) == AsyncPictures::Upload::more) {
    }
    return upload == AsyncPictures::Upload::done;
}

bool Renderer::waitsItsTurn(const Key& key, const PixelRect& need) {
    if (!async_) return false;
    // One size of a picture in the making at a time: a size that changes
    // every frame (a scale tween) takes the newest once that one lands. A
    // size only queued for a photo or ahead does not hold the screen's back.
    const std::uint64_t slot = slotOf(key.id, key.tint);
    const bool busy = std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) {
        return (j.async > 0 || (j.forScreen && madeAway(j))) && !(j.key == key) && slotOf(j.key.id, j.key.tint) == slot;
    });
    return busy && standIn(key, need, -1) != nullptr;
}

void Renderer::asyncStep(std::uint64_t started, double nanoseconds) {
    if (!async_) return;
    // A size the screen no longer asks for (the canvas's density stepped,
    // a tween ended) goes if the browser has not started it, or waits its
    // turn behind the screen's if it was warmed ahead.
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (!it->forScreen || frame_ - it->screenAsked <= kScreenAskFrames) {
            ++it;
        } else if (it->askedAhead || it->async != 0) {
            it->forScreen = false;
            ++it;
        } else {
            dropJob(*it);
            it = jobs_.erase(it);
        }
    }
    jobs_.sort([](const Job& a, const Job& b) { return rankOf(a) < rankOf(b); });  // stable: the same rank keeps its order
    // Ready pictures go into their textures first (at least one a frame),
    // then new ones are started while the time lasts.
    bool landed = false;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        Job& job = *it;
        if (job.async <= 0) {
            ++it;
            continue;
        }
        const AsyncPictures::State state = async_->state(job.async);
        if (state == AsyncPictures::State::pending || (landed && nanosSince(started) >= nanoseconds)) {
            ++it;
            continue;
        }
        if (state == AsyncPictures::State::failed) {
            logOnce("render: the browser cannot make " + job.data->source + " (" + async_->error(job.async) +
                    "): made here");
            async_->drop(job.async);
            job.async = -1;
            ++it;
            continue;
        }
        landed = true;
        const std::uint64_t uploadStarted = SDL_GetPerformanceCounter();
        const std::string name = job.data->name;
        const int rw = job.rw, rh = job.rh;
        const AsyncPictures::Upload upload = uploadSome(job, uploadBytesPerFrame, false);
        if (upload != AsyncPictures::Upload::done) {
            ++it;  // the rest in the next frames, or made here
            continue;
        }
        if (const double ms = nanosSince(uploadStarted) / 1e6; ms >= 4)
            log::debug("render: ", name, " ", rw, "x", rh, " from the browser into its texture, its last rows in ",
                       static_cast<int>(ms), " ms");
        it = jobs_.erase(it);
    }
    // How many are at the maker's, small ones (made together) counted as a share of one.
    double away = 0;
    for (const Job& j : jobs_)
        if (j.async > 0) away += async_->share(j.rw, j.rh);
    for (Job& job : jobs_) {
        if (job.async != 0 || !madeAway(job)) continue;
        if (nanosSince(started) >= nanoseconds) break;
        const double share = async_->share(job.rw, job.rh);
        if (away + share > (job.forScreen ? kMostAwayForScreen : kMostAwayAhead) + 1e-9) continue;
        away += share;
        const double s = static_cast<double>(job.rw) / job.clip.w;
        const int fullW = std::max(1, static_cast<int>(std::lround(job.key.w * s)));
        const int fullH = std::max(1, static_cast<int>(std::lround(job.key.h * s)));
        const PixelRect region{static_cast<int>(std::lround(job.clip.x * s)),
                               static_cast<int>(std::lround(job.clip.y * s)), job.rw, job.rh};
        const std::string document = svgRegionDocument(job.data->svgBytes, job.data->box, fullW, fullH, region);
        job.async = document.empty() ? 0 : async_->start(document, job.rw, job.rh);
        if (job.async == 0) {
            job.async = -1;  // made here, in slices
            away -= share;
            continue;
        }
        if (!job.pending) {
            job.pending = static_cast<std::size_t>(job.rw) * static_cast<std::size_t>(job.rh) * 4;
            pendingBytes_ += job.pending;
        }
    }
    async_->flush();
    countBytes();
}

}  // namespace engine
