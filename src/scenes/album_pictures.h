// The album's page pictures: each photo decoded once, straight at the size a
// page shows it (row by row, never whole), off the frame loop, and kept for
// the launch (across scene loads), so the collection opens on pictures
// already made. The share panel asks for the newest ones while it shows.
//
// Work leaves the frame loop through one function (post): its jobs queue here
// and one job on the process's worker pool at a time drains them; without
// threads (the browser) pump() does one picture a frame. Only the frame loop
// logs: the jobs keep their reasons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/image.h"
#include "platform/render/sprite.h"

namespace scenes {

// "Vestalo<N>.png" files of the album, newest (highest number) first, with
// the writer's own digits (up to its largest number). An album that cannot
// be listed gives none, and `error` says why; one not made yet is empty.
std::vector<std::filesystem::path> listAlbum(const std::filesystem::path& folder, std::string* error = nullptr);
using AlbumLister = std::function<std::vector<std::filesystem::path>(const std::filesystem::path&, std::string*)>;

// The largest photo this game writes: a header that promises more is refused.
engine::PngLimits photoLimits();

class AlbumPictures {
public:
    // How many made pictures are kept (each at most a screen wide).
    static constexpr std::size_t kKept = 8;

    // `lister` lists an album (tests stand in a slow one).
    explicit AlbumPictures(AlbumLister lister = listAlbum);
    ~AlbumPictures();
    AlbumPictures(const AlbumPictures&) = delete;
    AlbumPictures& operator=(const AlbumPictures&) = delete;

    enum class State { none, making, made, failed };
    // The picture of `file` at most maxSide on either side; null until it is
    // made (asked for, once, when it is not).
    std::shared_ptr<const engine::Image> get(const std::filesystem::path& file, int maxSide);
    // The same as one sprite, the very same each time while it is kept: the
    // renderer's picture of it is found again by every scene that shows it
    // (and by a copy of the collection warmed ahead).
    engine::Sprite sprite(const std::filesystem::path& file, int maxSide);
    State state(const std::filesystem::path& file, int maxSide);
    // Lists the album off the frame loop (after the work queued before it;
    // listing() then has it) and makes the newest `count` pictures.
    void prepare(const std::filesystem::path& folder, std::size_t count, int maxSide);

    // The album's photos as last listed off the frame loop (thousands of
    // them take the listing tens of milliseconds), newest first.
    struct Listing {
        // Shared, never copied on the frame loop; null: none.
        std::shared_ptr<const std::vector<std::filesystem::path>> files;
        std::string error;      // why the album is unknown (files then empty)
        std::uint64_t number = 0;  // this folder's listings so far; 0: none yet
    };
    // The last listing of the folder that finished.
    Listing listing(const std::filesystem::path& folder);
    // The frame loop's share: logs what failed since; without threads, makes one picture.
    void pump();
    // Blocks until nothing is left to make (tests, benchmarks).
    void waitIdle();

private:
    // What the pool's job works on: held by the job as well, so a job the
    // pool runs after this is gone finds the queue closed and touches nothing
    // of ours.
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace scenes
