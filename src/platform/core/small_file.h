// Reading a small file the player (or anyone) may have put anything at:
// a FIFO, a device, a directory, a link to /dev/zero or a file far too big.
// The open never blocks, only a regular file is read, and never more than
// the given number of bytes; anything else is refused with a reason a log
// line can carry.
//
// Also the two helpers the data files share: a temporary name no other
// writer uses, and whether the process a temporary file belongs to is gone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

struct SmallFile {
    enum class Outcome { read, missing, refused };
    Outcome outcome = Outcome::missing;
    std::string text;     // the whole file when read
    std::string problem;  // why it was refused
    bool regular = false; // a regular file sat there (read or too big or unreadable)
};

SmallFile readSmallFile(const std::filesystem::path& file, std::size_t maxBytes);

// "<file>.tmp-<pid>-<n>": unique to this process and this call.
std::filesystem::path uniqueTemporaryName(const std::filesystem::path& file);
// For a name made by uniqueTemporaryName of `file`: the writer's process id,
// or 0 when the name is not one of them.
long temporaryOwner(const std::filesystem::path& file, const std::string& name);
// Whether a process with this id is still running (a kill -0 probe).
bool processAlive(long pid);
// Removes "<file>.tmp-..." files whose writer is gone; returns how many.
int removeOrphanedTemporaries(const std::filesystem::path& file);

}  // namespace engine
