// The album's page pictures: each photo decoded once, straight at the size a
// page shows it (row by row, never whole), off the frame loop, and kept for
// the launch (across scene loads), so the collection opens on pictures
// already made. The share panel asks for the newest ones while it shows.
//
// Work leaves the frame loop through one function (post), a worker thread of
// its own where there are threads; without them (the browser) pump() does one
// picture a frame. Only the frame loop logs: the worker keeps its reasons.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/image.h"

namespace scenes {

// "Vestalo<N>.png" files of the album, newest (highest number) first, with
// the writer's own digits (up to its largest number). An album that cannot
// be listed gives none, and `error` says why.
std::vector<std::filesystem::path> listAlbum(const std::filesystem::path& folder, std::string* error = nullptr);

// The largest photo this game writes: a header that promises more is refused.
engine::PngLimits photoLimits();

class AlbumPictures {
public:
    // How many made pictures are kept (each at most a screen wide).
    static constexpr std::size_t kKept = 8;

    AlbumPictures() = default;
    ~AlbumPictures();
    AlbumPictures(const AlbumPictures&) = delete;
    AlbumPictures& operator=(const AlbumPictures&) = delete;

    enum class State { none, making, made, failed };
    // The picture of `file` at most maxSide on either side; null until it is
    // made (asked for, once, when it is not).
    std::shared_ptr<const engine::Image> get(const std::filesystem::path& file, int maxSide);
    State state(const std::filesystem::path& file, int maxSide);
    // Lists the album off the frame loop and makes the newest `count` pictures.
    void prepare(const std::filesystem::path& folder, std::size_t count, int maxSide);
    // The frame loop's share: logs what failed since; without threads, makes one picture.
    void pump();
    // Blocks until nothing is left to make (tests, benchmarks).
    void waitIdle();

private:
    struct Entry {
        State state = State::none;
        std::shared_ptr<const engine::Image> image;
        std::uint64_t used = 0;
    };
    using Key = std::pair<std::string, int>;
    // These three with mutex_ held.
    void request(const std::filesystem::path& file, int maxSide);
    void post(std::function<void()> job);
    void keepFew();
    void make(const std::filesystem::path& file, int maxSide);
    void work();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::map<Key, Entry> entries_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::string> failures_;
    std::uint64_t clock_ = 0;
    bool busy_ = false, stopping_ = false;
    std::thread thread_;
};

}  // namespace scenes
