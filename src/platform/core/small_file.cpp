/*
 * Reads a whole file into memory under a byte limit, and looks after the temporary files that sit
 * beside a target file. The reader opens first and then judges the open descriptor, so what was
 * checked is what gets read. Temporary names carry the writer's process id: one function puts it
 * in, another parses it back out, and the clean-up deletes a file only when that process no longer
 * runs.
 */
#include "small_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Atomic, so two threads asking for a name at once still get different numbers.
std::atomic<unsigned> temporaryCounter{0};

}  // namespace

SmallFile readSmallFile(const std::filesystem::path& file, std::size_t maxBytes) {
    SmallFile result;
    // O_NONBLOCK: a FIFO with no writer must not hold the game at its start.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return result;  // missing (also a dangling link)
        result.outcome = SmallFile::Outcome::refused;
        result.problem = std::string("cannot open it: ") + std::strerror(errno);
        // Something is there that we may not read.
        struct stat st {};
        // lstat looks at the name itself, so a link to an unreadable file leaves regular false.
        result.regular = ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        return result;
    }
    // Set ahead of the checks so each early return below reports a refusal; only reaching the end
    // of the file turns it into read.
    result.outcome = SmallFile::Outcome::refused;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.problem = std::string("cannot look at it: ") + std::strerror(errno);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.problem = std::string("it is ") + kindOf(st.st_mode) + ", not a file";
        ::close(fd);
        return result;
    }
    result.regular = true;
    const auto tooBig = [&] {
        result.problem = "it is larger than " + std::to_string(maxBytes) + " bytes";
        result.text.clear();
        ::close(fd);
        return result;
    };
    // A file of exactly maxBytes still passes.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooBig();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data came; try again.
            if (errno == EINTR) continue;
            result.problem = std::string("cannot read it: ") + std::strerror(errno);
            result.text.clear();
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        result.text.append(buffer, static_cast<std::size_t>(n));
        if (result.text.size() > maxBytes) return tooBig();  // it grew while we read
    }
    ::close(fd);
    result.outcome = SmallFile::Outcome::read;
    return result;
}

std::filesystem::path uniqueTemporaryName(const std::filesystem::path& file) {
    std::filesystem::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(temporaryCounter.fetch_add(1));
    return temporary;
}

long temporaryOwner(const std::filesystem::path& file, const std::string& name) {
    const std::string prefix = file.filename().string() + ".tmp-";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    long pid = 0;
    std::size_t i = prefix.size();
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        // Checked before each further digit, so pid stays at or below 1,000,000,009 and cannot
        // overflow.
        if (pid > 100'000'000) return 0;  // no such process id
        pid = pid * 10 + (name[i] - '0');
    }
    // Needs a digit, a dash and something after it: for "a.txt", the name "a.txt.tmp-123-4" gives
    // 123, while "a.txt.tmp-123-" and "a.txt.tmp--4" give 0.
    if (i == prefix.size() || i >= name.size() || name[i] != '-' || i + 1 >= name.size()) return 0;
    for (++i; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return 0;
    return pid;
}

bool processAlive(long pid) {
    // kill takes 0 and negative ids as process groups, so they must not reach it.
    if (pid <= 0) return false;
    // EPERM means the process exists but belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int removeOrphanedTemporaries(const std::filesystem::path& file) {
    // A bare file name has an empty parent path, which cannot be listed.
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return 0;
    int removed = 0;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        const long owner = temporaryOwner(file, name);
        // Our own files are left alone, as another thread may still be writing one.
        if (owner == 0 || owner == ::getpid() || processAlive(owner)) continue;
        if (!entry.is_regular_file(ec) || ec) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

}  // namespace engine
