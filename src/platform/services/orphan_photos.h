// Photos a killed game left half-way into an album: the hidden temporary
// file (gallery_album.h's temporaryPhotoName) of a writer that is gone.
// At the next start each is finished under its photo's name (the next free
// number when that is taken) only when its PNG is whole to the last byte
// (png_check.h); anything else (cut short, damaged, a FIFO, a link, a folder,
// a file with another hard link, one bigger than any photo of ours) is moved
// aside as "<its name>.damaged", never removed and never given a photo's
// name. Files of writers still running are left alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Does the above in every album folder under galleryDir (one level down);
// one line per file handled, for the log.
std::vector<std::string> recoverInterruptedPhotos(const std::filesystem::path& galleryDir);

// The name a damaged part is moved aside to.
std::string damagedName(const std::string& partName);

}  // namespace engine
