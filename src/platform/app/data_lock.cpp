/*
 * Takes a flock on a file in the data folder and shares it within the process. acquire looks for a
 * live lock in a registry of weak pointers first, and opens and locks the file when there is none.
 * The registry keeps no lock alive: when the last shared owner goes, the destructor drops the
 * entry and closes the descriptor.
 */
#include "data_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/core/safe_file.h"

namespace engine {

namespace {

// Held from lookup to insertion in acquire, so two threads cannot both miss the entry and then
// compete for the file.
std::mutex registryMutex;
std::map<std::filesystem::path, std::weak_ptr<DataFolderLock>>& registry() {
    static std::map<std::filesystem::path, std::weak_ptr<DataFolderLock>> held;
    return held;
}

// Keeps the leading digits of at most 31 bytes: "4711\n" gives "4711". A failed read (n is -1) or
// an empty file gives an empty string.
std::string holderOf(int fd) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string pid;
    for (ssize_t i = 0; i < n && buffer[i] >= '0' && buffer[i] <= '9'; ++i) pid += buffer[i];
    return pid;
}

}  // namespace

DataFolderLock::Outcome DataFolderLock::acquire(const std::filesystem::path& folder) {
    Outcome out;
    std::error_code ec;
    // Two spellings of one folder, such as data and ./data, need one key: flock treats a second
    // open of the file as a rival even inside one process.
    std::filesystem::path key = std::filesystem::weakly_canonical(folder, ec);
    if (ec) key = std::filesystem::absolute(folder, ec);
    std::lock_guard guard(registryMutex);
    if (auto it = registry().find(key); it != registry().end()) {
        if ((out.lock = it->second.lock())) return out;
    }
    const std::filesystem::path file = folder / kFileName;
    // Never through a link and never into a file with another name: the pid
    // written below would land in someone else's file.
    files::Opened opened = files::openForWriting(file, files::Kind::lock, files::WriteMode::keep);
    if (!opened.ok()) {
        out.message = "cannot take the lock " + file.string() + ": " + opened.problem +
                      (!opened.regular || opened.otherLinks ? "; remove it, or start with another --data-dir" : "");
        return out;
    }
    const int fd = opened.file.fd();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            const std::string pid = holderOf(fd);
            out.inUse = true;
            out.message = "the data folder " + folder.string() + " is in use by another Vestalo" +
                          (pid.empty() ? "" : " (process " + pid + ")") +
                          "; close it first, or start this one with another --data-dir";
        } else {
            out.message = "cannot lock " + file.string() + ": " + std::strerror(error);
        }
        return out;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // Only the message of a second game needs it; the lock itself holds.
    }
    // The lock object owns the descriptor from here and closes it in its destructor.
    opened.file.release();
    out.lock = std::shared_ptr<DataFolderLock>(new DataFolderLock(key, fd));
    registry()[key] = out.lock;
    return out;
}

DataFolderLock::~DataFolderLock() {
    {
        std::lock_guard guard(registryMutex);
        auto it = registry().find(key_);
        // Only an expired entry goes, because the key may by now name a newer, live lock.
        if (it != registry().end() && it->second.expired()) registry().erase(it);
    }
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace engine
