// How photos land in a desktop album folder:
//
// - never over another file: the last step is a rename that refuses to
//   replace (renameat2 with RENAME_NOREPLACE, or a hard link where that is
//   not supported), and a taken name moves on to the next free number;
// - a numbered name ("Vestalo12.png") keeps the album's order, newest
//   highest: it takes its own number when no photo of that kind is numbered
//   as high, else the number after the highest one, so a lost or damaged
//   counter never points at an old photo; where that would pass the top
//   number (a stray "Vestalo999999999999999999.png"), the lowest free number
//   from its own on. "No free name" only when no number is free; numbers
//   are unsigned 64-bit, far past any int;
// - a write that was interrupted (the game killed between writing its
//   hidden temporary file and the rename) is finished at the next start
//   when its PNG is whole, and moved aside when it is not (orphan_photos.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A file name split around its number: "Vestalo12.png" is "Vestalo", 12,
// ".png". A name without digits before its extension is not numbered.
struct NumberedName {
    std::string prefix, suffix;
    std::uint64_t number = 0;
    bool numbered = false;

    static NumberedName of(const std::string& name);
    std::string with(std::uint64_t n) const;
};

// The numbered files of one kind in a folder, as the writer and the album
// both read them (the same digits, up to the writer's largest number). A
// folder that cannot be read is not "empty": listed is false and error says
// why, so nobody numbers a photo over an album it could not see.
struct NumberedListing {
    struct File {
        std::uint64_t number = 0;
        std::string name;
    };
    bool listed = false;
    std::string error;
    std::vector<File> files;  // in the folder's order
};
NumberedListing listNumbered(const std::filesystem::path& folder, const NumberedName& kind);

// The writer's largest photo number (eighteen digits).
constexpr std::uint64_t kMaxPhotoNumber = 999'999'999'999'999'999ull;

// Moves the finished temporary file to folder/name or, when that is taken,
// to the next free name (as above); never replaces a file. Returns the name
// used, or empty with error set (the temporary file is then still there).
// When the name used is another, `note` (if given) says which and why in
// the words of a log line, naming the files really in the way
// ("Vestalo0.png: saved as Vestalo101.png, after Vestalo100.png, the
// newest photo in the album").
std::string placeWithoutReplacing(const std::filesystem::path& temporary,
                                  const std::filesystem::path& folder, const std::string& name,
                                  std::string& error, std::string* note = nullptr);


// The hidden temporary name of a photo on its way into an album, and back:
// the photo's name and the writer's process id (false when the name is
// not one of them).
std::string temporaryPhotoName(const std::string& name, long pid, unsigned counter);
bool parseTemporaryPhotoName(const std::string& temporary, std::string& name, long& pid);

}  // namespace engine
