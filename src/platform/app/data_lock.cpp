#include "data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The process holding a flock on this folder, from the system's list of
// locks ("1: FLOCK  ADVISORY  WRITE 4242 08:01:131 0 EOF"); empty when
// there is no such list or the holder is not in it.
std::string holderOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    const files::Read locks = files::readText("/proc/locks", files::Kind::systemInfo);
    if (!locks.ok()) return {};
    std::string_view rest = locks.text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.find(" FLOCK ") == std::string_view::npos || line.find(" WRITE ") == std::string_view::npos)
            continue;
        const std::size_t at = line.find(std::string(" ") + device + " ");
        if (at == std::string_view::npos) continue;
        // The process id is the word just before the device.
        std::size_t start = at;
        while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
        if (start < at) return std::string(line.substr(start, at - start));
    }
    return {};
}

}  // namespace

DataFolderLock::Outcome DataFolderLock::acquire(const std::filesystem::path& folder) {
    Outcome out;
    std::error_code ec;
    std::filesystem::path key = std::filesystem::weakly_canonical(folder, ec);
    if (ec) key = std::filesystem::absolute(folder, ec);
    std::lock_guard guard(registryMutex);
    if (auto it = registry().find(key); it != registry().end()) {
        if ((out.lock = it->second.lock())) return out;
    }
    // The folder as a directory, never through a link at its last part (the
    // name is the resolved one: a data folder reached through a link is the
    // folder it leads to, and two games reaching it by two names meet
    // here). Opening it never blocks and needs no write permission.
    const int fd = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        out.message = "cannot open the data folder " + folder.string() + ": " +
                      (error == ENOTDIR || error == ELOOP ? std::string("it is not a folder") : std::strerror(error));
        return out;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            const std::string pid = holderOf(fd);
            out.inUse = true;
            out.message = "the data folder " + folder.string() + " is in use by another Vestalo" +
                          (pid.empty() ? "" : " (process " + pid + ")") +
                          "; close it first, or start this one with another --data-dir";
        } else {
            out.message = "cannot lock the data folder " + folder.string() + ": " + std::strerror(error);
        }
        ::close(fd);
        return out;
    }
    // A read-only folder (a read-only mount, or one without write
    // permission) is locked all the same; the game then writes nothing there.
    const bool writable = ::faccessat(fd, ".", W_OK, AT_EACCESS) == 0;
    out.lock = std::shared_ptr<DataFolderLock>(new DataFolderLock(key, fd, writable));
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
