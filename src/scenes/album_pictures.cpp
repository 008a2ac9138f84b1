#include "album_pictures.h"

#include <algorithm>

#include "ScreenShoot/ScreenshotController.h"
#include "platform/core/log.h"
#include "platform/core/safe_file.h"
#include "platform/services/gallery_album.h"

namespace scenes {

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

}  // namespace

std::vector<std::filesystem::path> listAlbum(const std::filesystem::path& folder, std::string* error) {
    if (folder.empty()) return {};
    const engine::NumberedListing listing =
        engine::listNumbered(folder, engine::NumberedName::of("Vestalo0.png"));
    if (!listing.listed) {
        if (error) *error = listing.error;
        return {};
    }
    std::vector<engine::NumberedListing::File> files = listing.files;
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.number != b.number ? a.number > b.number : a.name < b.name;
    });
    std::vector<std::filesystem::path> out;
    out.reserve(files.size());
    for (const auto& f : files) {
        // A FIFO, a link or a folder by a photo's name is not a photo to show.
        std::error_code ec;
        if (engine::files::isRegularEntry(std::filesystem::directory_entry(folder / f.name, ec)))
            out.push_back(folder / f.name);
    }
    return out;
}

engine::PngLimits photoLimits() {
    // One and a half screens wide by a landscape screen's height (the game
    // waits for a portrait screen to be turned), at the renderer's limit.
    constexpr std::uint32_t side = ScreenshotController::kMaxPhotoSide;
    return {side, static_cast<std::uint64_t>(side) * (side * 2 / 3 + 1)};
}

AlbumPictures::~AlbumPictures() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const engine::Image> AlbumPictures::get(const std::filesystem::path& file, int maxSide) {
    std::lock_guard lock(mutex_);
    request(file, maxSide);
    Entry& e = entries_[{file.string(), maxSide}];
    e.used = ++clock_;
    return e.image;
}

AlbumPictures::State AlbumPictures::state(const std::filesystem::path& file, int maxSide) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find({file.string(), maxSide});
    return it == entries_.end() ? State::none : it->second.state;
}

void AlbumPictures::request(const std::filesystem::path& file, int maxSide) {
    Entry& e = entries_[{file.string(), maxSide}];
    if (e.state != State::none) return;
    e.state = State::making;
    e.used = ++clock_;
    post([this, file, maxSide] { make(file, maxSide); });
}

// The one place work leaves the frame loop (mutex_ held): a worker of our
// own, started on the first job; it can move onto a shared pool as it is.
void AlbumPictures::post(std::function<void()> job) {
    jobs_.push_back(std::move(job));
    if (kThreads && !thread_.joinable()) thread_ = std::thread([this] { work(); });
    wake_.notify_one();
}

void AlbumPictures::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

void AlbumPictures::make(const std::filesystem::path& file, int maxSide) {
    // Row by row: at most the picture and one row of the file in memory.
    std::string reason;
    auto image = engine::loadPngShrunk(file, maxSide, photoLimits(), &reason);
    std::lock_guard lock(mutex_);
    Entry& e = entries_[{file.string(), maxSide}];
    if (image) {
        e.state = State::made;
        e.image = std::make_shared<const engine::Image>(std::move(*image));
    } else {
        e.state = State::failed;
        failures_.push_back(file.filename().string() + ": " + reason);
    }
    keepFew();
}

void AlbumPictures::keepFew() {
    std::size_t made = 0;
    for (const auto& [key, e] : entries_) made += e.state == State::made;
    while (made > kKept) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.state == State::made && (oldest == entries_.end() || it->second.used < oldest->second.used))
                oldest = it;
        entries_.erase(oldest);  // made again if it is asked for again
        --made;
    }
}

void AlbumPictures::prepare(const std::filesystem::path& folder, std::size_t count, int maxSide) {
    if (folder.empty()) return;
    std::lock_guard lock(mutex_);
    post([this, folder, count, maxSide] {
        const auto files = listAlbum(folder);
        std::lock_guard inner(mutex_);
        for (std::size_t i = 0; i < files.size() && i < count; ++i) request(files[i], maxSide);
    });
}

void AlbumPictures::pump() {
    std::function<void()> job;
    std::vector<std::string> failures;
    {
        std::lock_guard lock(mutex_);
        failures.swap(failures_);
        if (!kThreads && !jobs_.empty()) {
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
    }
    for (const auto& f : failures) engine::log::warning("collection: cannot show ", f);
    if (job) job();
}

void AlbumPictures::waitIdle() {
    if (!kThreads) {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

}  // namespace scenes
