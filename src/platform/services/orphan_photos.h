// Photos a killed game left half-way into one of its own albums: the hidden
// temporary file (gallery_album.h's temporaryPhotoName) of a writer that is
// gone. At the next start each is finished under its photo's name (the next
// free number when that is taken) only when its PNG is whole to the last
// byte (png_check.h); anything else (cut short, damaged, a FIFO, a link, a
// folder, a file with another hard link, one bigger than any photo of ours)
// is moved aside as "<its name>.damaged", never given a photo's name, and
// only the newest few of those are kept. Files of writers still running are
// left alone.
//
// Only the album's own folder is looked in, and only at names the game
// writes there: nothing of anybody else's, in that folder or any other, is
// opened, renamed, moved or removed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Whether a photo's name is one the game writes into that album.
using OwnName = std::function<bool(const std::string& photoName)>;

// The names of one numbered kind: photosNamedLike("Vestalo0.png") takes
// "Vestalo<digits>.png" (the writer's digits) and nothing else.
OwnName photosNamedLike(const std::string& photoName);

// How many damaged leftovers an album keeps (the newest).
constexpr std::size_t kDamagedKept = 3;

// Does the above in the album folder; one line per file handled, for the log.
std::vector<std::string> recoverInterruptedPhotos(const std::filesystem::path& album, const OwnName& ours);

// The name a damaged part is moved aside to.
std::string damagedName(const std::string& partName);

}  // namespace engine
