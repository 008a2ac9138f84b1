#include "album_pictures.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "ScreenShoot/ScreenshotController.h"
#include "platform/core/log.h"
#include "platform/core/safe_file.h"
#include "platform/core/worker_pool.h"
#include "platform/render/sprite.h"
#include "platform/services/gallery_album.h"

namespace scenes {

std::vector<std::filesystem::path> listAlbum(const std::filesystem::path& folder, std::string* error) {
    if (folder.empty()) return {};
    // Not made yet (no photo saved so far): empty, not unknown.
    std::error_code missing;
    if (std::filesystem::symlink_status(folder, missing).type() == std::filesystem::file_type::not_found) return {};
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

struct AlbumPictures::Shared : std::enable_shared_from_this<Shared> {
    struct Entry {
        State state = State::none;
        std::shared_ptr<const engine::Image> image;
        engine::Sprite sprite;  // made from the image once, for every scene that shows it
        std::uint64_t used = 0;
    };
    using Key = std::pair<std::string, int>;

    std::mutex mutex;
    std::condition_variable idle;
    std::map<Key, Entry> entries;
    AlbumLister lister;
    std::map<std::string, Listing> listings;
    std::deque<std::function<void()>> jobs;
    std::vector<std::string> failures;
    std::uint64_t clock = 0;
    bool draining = false;  // a job of the pool's is posted or drains the queue
    bool running = false;   // one of our jobs is under way on the pool
    bool closed = false;    // the AlbumPictures is gone (or going)

    // These three with mutex held.
    void request(const std::filesystem::path& file, int maxSide);
    void post(std::function<void()> job);
    // The entry of `file` at `maxSide`, asked for if it was not, as just used (mutex held).
    Entry& use(const std::filesystem::path& file, int maxSide);
    void keepFew();
    void make(const std::filesystem::path& file, int maxSide);
    // Without threads: a frame's slice of a picture's rows, then again next frame.
    void slice(std::shared_ptr<engine::PngShrinkReader> reader, const std::filesystem::path& file, int maxSide);
    // What a making gave, with its reason when it gave nothing.
    void keep(const std::filesystem::path& file, int maxSide, std::optional<engine::Image> image,
              const std::string& reason);
    void drain();
    // Lists the folder and keeps what it found (run on the pool).
    std::vector<std::filesystem::path> listNow(const std::filesystem::path& folder);
};

AlbumPictures::AlbumPictures(AlbumLister lister) : shared_(std::make_shared<Shared>()) {
    shared_->lister = lister ? std::move(lister) : AlbumLister(listAlbum);
}

std::vector<std::filesystem::path> AlbumPictures::Shared::listNow(const std::filesystem::path& folder) {
    Listing found;
    auto files = std::make_shared<std::vector<std::filesystem::path>>(lister(folder, &found.error));
    found.files = files;
    std::lock_guard lock(mutex);
    Listing& kept = listings[folder.string()];
    found.number = kept.number + 1;
    kept = std::move(found);
    return *files;
}

AlbumPictures::Listing AlbumPictures::listing(const std::filesystem::path& folder) {
    std::lock_guard lock(shared_->mutex);
    const auto it = shared_->listings.find(folder.string());
    return it == shared_->listings.end() ? Listing{} : it->second;
}

AlbumPictures::~AlbumPictures() {
    // What is queued is dropped; a job under way is waited for, so none runs
    // once this is gone. The pool's job, if it has not started yet, finds the
    // queue closed and only lets go of the shared state.
    std::unique_lock lock(shared_->mutex);
    shared_->closed = true;
    shared_->jobs.clear();
    shared_->idle.wait(lock, [this] { return !shared_->running; });
}

AlbumPictures::Shared::Entry& AlbumPictures::Shared::use(const std::filesystem::path& file, int maxSide) {
    request(file, maxSide);
    Entry& e = entries[{file.string(), maxSide}];
    e.used = ++clock;
    return e;
}

std::shared_ptr<const engine::Image> AlbumPictures::get(const std::filesystem::path& file, int maxSide) {
    std::lock_guard lock(shared_->mutex);
    return shared_->use(file, maxSide).image;
}

engine::Sprite AlbumPictures::sprite(const std::filesystem::path& file, int maxSide) {
    std::lock_guard lock(shared_->mutex);
    Shared::Entry& e = shared_->use(file, maxSide);
    if (e.image && !e.sprite.valid()) e.sprite = engine::Sprite::fromImage(e.image, 100);
    return e.image ? e.sprite : engine::Sprite{};
}

AlbumPictures::State AlbumPictures::state(const std::filesystem::path& file, int maxSide) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    const auto it = s.entries.find({file.string(), maxSide});
    return it == s.entries.end() ? State::none : it->second.state;
}

void AlbumPictures::Shared::request(const std::filesystem::path& file, int maxSide) {
    Entry& e = entries[{file.string(), maxSide}];
    if (e.state != State::none) return;
    e.state = State::making;
    e.used = ++clock;
    post([this, file, maxSide] { make(file, maxSide); });
}

// The one place work leaves the frame loop (mutex held). One job on the
// process's pool at a time drains the queue, so pictures come in the order
// asked for and the album takes one of the pool's threads at most. Without
// threads the queue waits for pump().
void AlbumPictures::Shared::post(std::function<void()> job) {
    if (closed) return;
    jobs.push_back(std::move(job));
    if (engine::WorkerPool::available() && !draining) {
        draining = true;
        // The job holds the shared state: it may run after the owner is gone.
        engine::WorkerPool::shared().post([self = shared_from_this()] { self->drain(); });
    }
}

void AlbumPictures::Shared::drain() {
    std::unique_lock lock(mutex);
    for (;;) {
        if (closed || jobs.empty()) {
            draining = false;
            idle.notify_all();
            return;
        }
        auto job = std::move(jobs.front());
        jobs.pop_front();
        running = true;
        lock.unlock();
        job();
        job = nullptr;  // what it held goes before the owner may be told it is done
        lock.lock();
        running = false;
        idle.notify_all();
    }
}

void AlbumPictures::Shared::make(const std::filesystem::path& file, int maxSide) {
    // Row by row: at most the picture and one row of the file in memory.
    if (!engine::WorkerPool::available()) {
        // Run by the frame loop (pump()): a slice of rows a frame, the rest
        // first in the queue for the next (a photo is a hundred milliseconds
        // of rows on a phone's browser).
        slice(std::make_shared<engine::PngShrinkReader>(file, maxSide, photoLimits()), file, maxSide);
        return;
    }
    std::string reason;
    auto image = engine::loadPngShrunk(file, maxSide, photoLimits(), &reason);
    keep(file, maxSide, std::move(image), reason);
}

void AlbumPictures::Shared::slice(std::shared_ptr<engine::PngShrinkReader> reader, const std::filesystem::path& file,
                                  int maxSide) {
    constexpr auto kSlice = std::chrono::milliseconds(4);
    constexpr long kRowsAStep = 8;
    const auto until = std::chrono::steady_clock::now() + kSlice;
    bool done = false;
    while (!(done = reader->readRows(kRowsAStep)) && std::chrono::steady_clock::now() < until) {
    }
    if (!done) {
        std::lock_guard lock(mutex);
        if (!closed) jobs.push_front([this, reader, file, maxSide] { slice(reader, file, maxSide); });
        return;
    }
    keep(file, maxSide, reader->take(), reader->reason());
}

void AlbumPictures::Shared::keep(const std::filesystem::path& file, int maxSide, std::optional<engine::Image> image,
                                 const std::string& reason) {
    std::lock_guard lock(mutex);
    Entry& e = entries[{file.string(), maxSide}];
    if (image) {
        e.state = State::made;
        e.image = std::make_shared<const engine::Image>(std::move(*image));
        e.sprite = {};
    } else {
        e.state = State::failed;
        failures.push_back(file.filename().string() + ": " + reason);
    }
    keepFew();
}

void AlbumPictures::Shared::keepFew() {
    std::size_t made = 0;
    for (const auto& [key, e] : entries) made += e.state == State::made;
    while (made > kKept) {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->second.state == State::made && (oldest == entries.end() || it->second.used < oldest->second.used))
                oldest = it;
        entries.erase(oldest);  // made again if it is asked for again
        --made;
    }
}

void AlbumPictures::prepare(const std::filesystem::path& folder, std::size_t count, int maxSide) {
    if (folder.empty()) return;
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    s.post([&s, folder, count, maxSide] {
        const auto files = s.listNow(folder);
        std::lock_guard inner(s.mutex);
        for (std::size_t i = 0; i < files.size() && i < count; ++i) s.request(files[i], maxSide);
    });
}

void AlbumPictures::pump() {
    Shared& s = *shared_;
    std::function<void()> job;
    std::vector<std::string> failures;
    {
        std::lock_guard lock(s.mutex);
        failures.swap(s.failures);
        if (!engine::WorkerPool::available() && !s.jobs.empty()) {
            job = std::move(s.jobs.front());
            s.jobs.pop_front();
        }
    }
    for (const auto& f : failures) engine::log::warning("collection: cannot show ", f);
    if (job) job();
}

void AlbumPictures::waitIdle() {
    Shared& s = *shared_;
    if (!engine::WorkerPool::available()) {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(s.mutex);
                if (s.jobs.empty()) return;
                job = std::move(s.jobs.front());
                s.jobs.pop_front();
            }
            job();
        }
    }
    std::unique_lock lock(s.mutex);
    s.idle.wait(lock, [&s] { return s.jobs.empty() && !s.draining; });
}

}  // namespace scenes
