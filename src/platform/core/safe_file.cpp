/*
 * Opens, reads and writes files by path, checking the open descriptor rather than the name.
 * Opening a file goes through openChecked, which gives back either an Opened holding the File or a
 * problem in words; readWhole builds both readers on that. Whole-file writes go to a temporary
 * beside the target (writeTemporary) and are then renamed, over the old file in replaceWith or
 * only onto a free name in writeNewFile. A temporary's name carries its writer's process id, by
 * which removeOrphanedTemporaries tells leftovers from files still being written.
 */
#include "safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine::files {

namespace {

// Atomic, so that threads writing the same file at once draw different numbers for their
// temporaries.
std::atomic<unsigned> temporaryCounter{0};

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "something other than a file";
}

std::string notAFile(mode_t mode) {
    if (S_ISLNK(mode)) return "it is a symbolic link";
    return std::string("it is ") + kindOf(mode) + ", not a file";
}

// Why an open failed, in words: what sits at the name when that explains
// it better than the errno does (a FIFO with no reader says "no such device").
std::string whyNotOpened(const std::filesystem::path& file, int error, bool& regular) {
    // The errno comes in as a parameter because this lstat may overwrite the global one. lstat
    // looks at a link itself, not at its target, so a link refused by O_NOFOLLOW is named as such.
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        regular = S_ISREG(st.st_mode);
        if (!regular) return notAFile(st.st_mode);
    }
    return std::string("cannot open it: ") + std::strerror(error);
}

// The checks on an open descriptor; clears O_NONBLOCK once it passed.
bool checkOpened(int fd, Kind kind, bool writing, Opened& out) {
    // Asks the descriptor, not the path, so the answer is about the very file that was opened even
    // if the name has since been given to another.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.problem = std::string("cannot look at it: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        out.problem = notAFile(st.st_mode);
        return false;
    }
    out.regular = true;
    out.links = static_cast<unsigned long>(st.st_nlink);
    // The count includes the name used here, hence the minus 1 below: a count of 3 reports 2
    // others. Reading changes nothing, so it is allowed whatever the count.
    if (writing && st.st_nlink > 1) {
        out.otherLinks = true;
        out.problem = "it has " + std::to_string(st.st_nlink - 1) +
                      " other hard link(s), so writing would change another file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (!writing && size > maxBytes(kind)) {
        out.problem = "it is larger than " + std::to_string(maxBytes(kind)) + " bytes";
        return false;
    }
    // Non-blocking mode was wanted only for the open itself. The flags are read first and only
    // that bit is cleared, so O_APPEND survives.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        out.problem = std::string("cannot set it to wait for the disk: ") + std::strerror(errno);
        return false;
    }
    // The descriptor changes owner here, as the last step: on each earlier return it still belongs
    // to openChecked, which closes it.
    out.file = File(fd, size);
    return true;
}

Opened openChecked(const std::filesystem::path& file, Kind kind, int flags, bool writing) {
    Opened out;
    // O_NONBLOCK keeps a FIFO from holding up the open until its other end appears. O_NOFOLLOW
    // refuses a symbolic link only as the last part of the path; linked parent folders are still
    // followed. The mode 0644 matters only when the file is created, and the umask narrows it.
    const int fd = ::open(file.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        // Without O_CREAT this is no error, so no problem text is set. With O_CREAT, ENOENT points
        // at the path leading to the file, such as a missing folder, and counts as refused.
        if (error == ENOENT && !(flags & O_CREAT)) return out;  // missing
        out.outcome = Outcome::refused;
        out.problem = whyNotOpened(file, error, out.regular);
        return out;
    }
    if (!checkOpened(fd, kind, writing, out)) {
        ::close(fd);
        out.outcome = Outcome::refused;
        return out;
    }
    out.outcome = Outcome::done;
    return out;
}

// Serves both std::string and a byte container. A failure while reading empties the buffer, so a
// caller cannot take part of a file for the whole.
template <class Buffer>
void readWhole(const std::filesystem::path& file, Kind kind, Outcome& outcome, Buffer& out,
               std::string& problem, bool& regular) {
    Opened opened = openForReading(file, kind);
    outcome = opened.outcome;
    problem = std::move(opened.problem);
    regular = opened.regular;
    if (!opened.ok()) return;
    File& f = opened.file;
    const std::uint64_t limit = maxBytes(kind);
    // The size fstat gave, and room to notice a file that grew meanwhile (or
    // one that tells no size, as /proc's do).
    std::size_t done = 0;
    // For a size of 100 the buffer gets 101 bytes: the first read can bring 100, the next finds
    // the end with one byte of room left, and nothing has to grow. If the extra byte fills too,
    // the file is longer than fstat said.
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(f.size(), limit)) + 1);
    for (;;) {
        if (done == out.size()) {
            if (done > limit) {
                outcome = Outcome::refused;
                problem = "it is larger than " + std::to_string(limit) + " bytes";
                out.clear();
                return;
            }
            // Doubles, but to at least 16384 and at most limit + 1. With a limit of 20000, a full
            // buffer of 101 grows to 16384 and then to 20001; filling that last byte proves the
            // file too large.
            out.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(limit + 1, std::max<std::size_t>(done * 2, 16384))));
        }
        const long n = f.read(out.data() + done, out.size() - done);
        if (n < 0) {
            outcome = Outcome::refused;
            problem = std::string("cannot read it: ") + std::strerror(errno);
            out.clear();
            return;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > limit) {
        outcome = Outcome::refused;
        problem = "it is larger than " + std::to_string(limit) + " bytes";
        out.clear();
        return;
    }
    out.resize(done);
}

// Failures here are not reported, since the rename has already happened and the new file is in
// place.
void syncFolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);  // the rename lasts a power cut once the folder is on disk too
    ::close(dir);
}

// The bytes into a fresh temporary file beside `file`; its name, or empty.
std::filesystem::path writeTemporary(const std::filesystem::path& file, std::string_view bytes, Kind kind,
                                     std::string& problem) {
    if (bytes.size() > maxBytes(kind)) {
        problem = "it would be larger than " + std::to_string(maxBytes(kind)) + " bytes";
        return {};
    }
    // Being in the same folder keeps the later rename within one file system, which rename
    // requires.
    const std::filesystem::path temporary = uniqueTemporaryName(file);
    Opened opened = createNew(temporary, kind);
    if (!opened.ok()) {
        problem = "cannot make the temporary file: " + opened.problem;
        return {};
    }
    bool ok = opened.file.writeAll(bytes);
    if (!ok) problem = std::string("cannot write the temporary file: ") + std::strerror(errno);
    // Must come before the caller's rename; otherwise a power cut could leave the final name on a
    // file whose bytes never reached the disk.
    if (ok && !opened.file.sync()) {
        ok = false;
        problem = std::string("cannot flush the temporary file: ") + std::strerror(errno);
    }
    // close() stands first in the condition so that it runs even after a failure, while the test
    // of ok keeps the first problem's text.
    if (!opened.file.close() && ok) {
        ok = false;
        problem = std::string("cannot close the temporary file: ") + std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return {};
    }
    return temporary;
}

}  // namespace

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::preferences: return "the preferences";
        case Kind::settings: return "the settings";
        case Kind::albumPhoto: return "a photo";
        case Kind::photoPart: return "a photo on its way into the album";
        case Kind::share: return "a shared photo";
        case Kind::screenshot: return "a screenshot";
        case Kind::lock: return "the lock";
        case Kind::log: return "the log";
        case Kind::frameLog: return "the frame log";
        case Kind::userDirs: return "the list of the user's folders";
        case Kind::assetMarker: return "the build tree's asset note";
        case Kind::systemInfo: return "the system's figures";
    }
    // Reached only by a value outside the cases above. With no default case, a compiler that
    // checks switches can point out a kind added without a name.
    return "a file";
}

File::~File() { close(); }

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
File::File(File&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

// Makes one read, repeated only when a signal interrupts it. It may bring fewer bytes than asked;
// 0 means the end, and a negative result leaves the reason in errno.
long File::read(void* into, std::size_t bytes) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, bytes);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool File::writeAll(const void* data, std::size_t bytes) {
    const auto* at = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd_, at, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of zero bytes sets no errno and could repeat forever, so it becomes an I/O error
        // that callers can put into words.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

bool File::sync() { return ::fsync(fd_) == 0; }

bool File::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    // Forgotten before the close and whatever its result, so a second call or the destructor
    // cannot close a number that has since been given to another file.
    fd_ = -1;
    return ::close(fd) == 0;
}

// From here on the caller has to close the descriptor.
int File::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

Opened openForReading(const std::filesystem::path& file, Kind kind) {
    return openChecked(file, kind, O_RDONLY, false);
}

Opened openForWriting(const std::filesystem::path& file, Kind kind, WriteMode mode) {
    const int flags = O_CREAT | (mode == WriteMode::keep ? O_RDWR : O_WRONLY) |
                      (mode == WriteMode::append ? O_APPEND : 0);
    Opened out = openChecked(file, kind, flags, true);
    // Emptied only now that it is known to be a file of its own.
    if (out.ok() && mode == WriteMode::truncate) {
        if (::ftruncate(out.file.fd(), 0) != 0) {
            out.outcome = Outcome::refused;
            out.problem = std::string("cannot empty it: ") + std::strerror(errno);
            out.file.close();
        } else {
            // Wrapped anew because the File still holds the length from before the emptying.
            // release() runs before the assignment, whose own close then finds -1 and leaves the
            // descriptor open.
            out.file = File(out.file.release(), 0);
        }
    }
    return out;
}

Opened createNew(const std::filesystem::path& file, Kind kind) {
    // O_EXCL makes the open fail when anything has the name, even a dangling link, so an existing
    // file is never written into.
    return openChecked(file, kind, O_WRONLY | O_CREAT | O_EXCL, true);
}

Read readText(const std::filesystem::path& file, Kind kind) {
    Read r;
    readWhole(file, kind, r.outcome, r.text, r.problem, r.regular);
    return r;
}

ReadBytes readBytes(const std::filesystem::path& file, Kind kind) {
    ReadBytes r;
    readWhole(file, kind, r.outcome, r.bytes, r.problem, r.regular);
    return r;
}

bool replaceWith(const std::filesystem::path& file, std::string_view bytes, Kind kind,
                 std::string& problem) {
    const std::filesystem::path temporary = writeTemporary(file, bytes, kind, problem);
    if (temporary.empty()) return false;
    // The rename swaps the name in one step: whoever opens it gets the whole old file or the whole
    // new one.
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        problem = std::string("cannot replace the file: ") + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolderOf(file);
    return true;
}

bool writeNewFile(const std::filesystem::path& file, std::string_view bytes, Kind kind,
                  std::string& problem, bool* taken) {
    if (taken) *taken = false;
    const std::filesystem::path temporary = writeTemporary(file, bytes, kind, problem);
    if (temporary.empty()) return false;
    if (const int error = moveWithoutReplacing(temporary, file); error != 0) {
        // Set only for a name already in use, which lets the caller tell that from other failures.
        if (error == EEXIST && taken) *taken = true;
        problem = error == EEXIST ? std::string("something is already there")
                                  : std::string("cannot put it in place: ") + std::strerror(error);
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolderOf(file);
    return true;
}

// Returns 0 or an errno value, with EEXIST when the target name is in use.
int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef __EMSCRIPTEN__
    // A page's files live in its own memory and only this thread writes
    // them, so a look before the rename cannot be raced; there is neither
    // renameat2 nor link there.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These three say that the kernel or file system lacks the call or the flag. Any other error,
    // EEXIST included, is the real answer and ends the attempt.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without it: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
#endif
}

bool isRegularEntry(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a regular file does not count as one.
    return entry.symlink_status(ec).type() == std::filesystem::file_type::regular && !ec;
}

std::filesystem::path uniqueTemporaryName(const std::filesystem::path& file) {
    std::filesystem::path temporary = file;
    // For "save" in process 4242, the first name drawn is "save.tmp-4242-0".
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(temporaryCounter.fetch_add(1));
    return temporary;
}

// The reverse of uniqueTemporaryName: for "save", the name "save.tmp-4242-7" gives 4242, while
// "save.tmp-4242" and "save.tmp-4242-x" give 0, meaning not a temporary of this file.
long temporaryOwner(const std::filesystem::path& file, const std::string& name) {
    const std::string prefix = file.filename().string() + ".tmp-";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    long pid = 0;
    std::size_t i = prefix.size();
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        // Tested before each further digit, so the result stays at or below 1,000,000,009 and fits
        // a 32-bit pid_t.
        if (pid > 100'000'000) return 0;  // no such process id
        pid = pid * 10 + (name[i] - '0');
    }
    if (i == prefix.size() || i >= name.size() || name[i] != '-' || i + 1 >= name.size()) return 0;
    for (++i; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return 0;
    return pid;
}

bool processAlive(long pid) {
    // kill() takes 0 and negative numbers as groups of processes, so they must not reach it.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only checks that the process exists; EPERM means it does but
    // belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int removeOrphanedTemporaries(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return 0;
    int removed = 0;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        const long owner = temporaryOwner(file, name);
        // This process's own temporaries are left alone because another thread may be writing one.
        // An id since reused by a running process also keeps its file for now.
        if (owner == 0 || owner == ::getpid() || processAlive(owner)) continue;
        if (!isRegularEntry(entry)) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

}  // namespace engine::files
