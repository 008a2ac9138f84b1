// The one way the game opens a file. Preferences, settings, album photos and
// their thumbnails, interrupted photo parts, the lock, the log, the frame
// log, screenshots and saved shares all open here, under one set of rules,
// because anyone may have put anything where one of them goes: a FIFO, a
// link to a device, a directory, a link to somebody else's file, a file far
// too big.
//
// - An open never blocks: O_NONBLOCK (cleared once the descriptor is known
//   to be a regular file), with O_NOFOLLOW, O_NOCTTY and O_CLOEXEC.
// - Only a regular file is read or written, as fstat on the open descriptor
//   says (never a look at the name before the open).
// - Nothing is opened through a symbolic link at the last part of the name,
//   and nothing is written into a file that has another hard link: its other
//   name may be anyone's file. A file is never truncated before it passed
//   these checks.
// - Each kind of file has a size limit; a bigger one is not read.
// - A refusal comes back with a reason for one log line (the caller writes
//   it); the game goes on without that file.
//
// Must never: log (the log itself opens here), block, follow a link, or
// change a file it refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::files {

enum class Kind {
    preferences,
    settings,
    albumPhoto,  // a photo in an album, read whole or as a thumbnail
    photoPart,   // a photo on its way into an album (an interrupted one at start)
    share,       // a photo saved from the share sheet
    screenshot,  // --shots and the demo's picture
    lock,
    log,
    frameLog,
    userDirs,    // the desktop's list of the user's folders
    assetMarker, // the build tree's note of where its assets are
    systemInfo,  // /proc/self/statm and the like
};

// The largest photo this game writes: one and a half screens wide at the
// renderer's widest target, and a landscape screen's height under it.
inline constexpr std::uint64_t kLargestPhotoWidth = 16384;
inline constexpr std::uint64_t kLargestPhotoHeight = kLargestPhotoWidth * 2 / 3 + 1;

// Its PNG at worst: every row's filter byte and RGB pixels stored as they
// are, with an eighth more for zlib's blocks and the chunks around them.
inline constexpr std::uint64_t kLargestPhotoBytes =
    kLargestPhotoHeight * (1 + kLargestPhotoWidth * 3) / 8 * 9;

// Bytes a file of this kind may hold; a bigger one is not read (the log and
// the frame log are written up to theirs).
constexpr std::uint64_t maxBytes(Kind kind) {
    switch (kind) {
        case Kind::preferences: return 4u << 20;
        case Kind::settings: return 1u << 20;
        case Kind::albumPhoto:
        case Kind::photoPart:
        case Kind::share:
        case Kind::screenshot: return kLargestPhotoBytes;
        case Kind::lock: return 4096;
        case Kind::log: return 1u << 20;
        case Kind::frameLog: return 256u << 20;
        case Kind::userDirs:
        case Kind::systemInfo: return 64u << 10;
        case Kind::assetMarker: return 4096;
    }
    return 0;
}
// "the preferences", "a photo": for log lines.
const char* nameOf(Kind kind);

// An open descriptor, closed with the object.
class File {
public:
    File() = default;
    File(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // Up to `bytes` bytes (fewer at the end); -1 on an error (errno says).
    long read(void* into, std::size_t bytes);
    // All of it, or false (errno says).
    bool writeAll(const void* data, std::size_t bytes);
    bool writeAll(std::string_view text) { return writeAll(text.data(), text.size()); }
    // Flushes to the disk; false on an error.
    bool sync();
    // Closes now; false when the close reported an error (a late write error).
    bool close();
    // Gives up the descriptor (the caller closes it).
    int release();

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

enum class Outcome { done, missing, refused };

struct Opened {
    Outcome outcome = Outcome::missing;
    File file;
    std::string problem;   // why it was refused: "it is a FIFO, not a file"
    bool regular = false;  // a regular file was there (refused for its size, links or permission)
    bool otherLinks = false;  // refused for another hard link to it
    unsigned long links = 0;  // the names the file has (st_nlink) when it was looked at
    bool ok() const { return outcome == Outcome::done; }
};

// For reading: missing when nothing is there, refused for anything but a
// regular file within the kind's limit.
Opened openForReading(const std::filesystem::path& file, Kind kind);

// For writing, creating it when missing. Refused for anything but a regular
// file with one name; `append` writes at the end, `truncate` empties it once
// it passed the checks, `keep` leaves it as it is (the lock).
enum class WriteMode { append, truncate, keep };
Opened openForWriting(const std::filesystem::path& file, Kind kind, WriteMode mode);

// A new file that must not exist yet (O_EXCL: no link is followed either).
Opened createNew(const std::filesystem::path& file, Kind kind);

struct Read {
    Outcome outcome = Outcome::missing;
    std::string text;  // the whole file when read
    std::string problem;
    bool regular = false;
    bool ok() const { return outcome == Outcome::done; }
};
struct ReadBytes {
    Outcome outcome = Outcome::missing;
    std::vector<std::uint8_t> bytes;
    std::string problem;
    bool regular = false;
    bool ok() const { return outcome == Outcome::done; }
};
// The whole file, never more than the kind's limit (a file growing while it
// is read is refused too).
Read readText(const std::filesystem::path& file, Kind kind);
ReadBytes readBytes(const std::filesystem::path& file, Kind kind);

// Puts `bytes` in place of `file`: a temporary file of its own beside it,
// flushed, renamed over the name, and the folder flushed. Whatever sat at
// the name (a link included) is replaced, never written into. False with
// problem set on failure; nothing is left behind then.
bool replaceWith(const std::filesystem::path& file, std::string_view bytes, Kind kind,
                 std::string& problem);
// The same for a name that must not exist yet; `taken` tells a name already
// there from another failure.
bool writeNewFile(const std::filesystem::path& file, std::string_view bytes, Kind kind,
                  std::string& problem, bool* taken = nullptr);

// Renames without ever replacing what is at `to` (renameat2 with
// RENAME_NOREPLACE, or a hard link where that is missing). 0, or the errno.
int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether a folder's entry is a regular file itself (a link is not).
bool isRegularEntry(const std::filesystem::directory_entry& entry);

// "<file>.tmp-<pid>-<n>": unique to this process and this call.
std::filesystem::path uniqueTemporaryName(const std::filesystem::path& file);
// For a name made by uniqueTemporaryName of `file`: the writer's process id,
// or 0 when the name is not one of them.
long temporaryOwner(const std::filesystem::path& file, const std::string& name);
// Whether a process with this id is still running (a kill -0 probe).
bool processAlive(long pid);
// Removes "<file>.tmp-..." files whose writer is gone; returns how many.
int removeOrphanedTemporaries(const std::filesystem::path& file);

}  // namespace engine::files
