// One game per data folder. Two games on one folder would share the
// preferences (and with them the photo counter), so the second would number
// its photos over the first one's. A game holds an advisory lock (flock) on
// "<data folder>/vestalo.lock" for as long as it runs; the lock goes with the
// process, however it ends, so a killed game never leaves it behind. The
// file holds the holder's process id for the message.
//
// Within one process the lock is shared: the game's launcher and each
// launch it makes hold the same one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class DataFolderLock {
public:
    struct Outcome {
        std::shared_ptr<DataFolderLock> lock;  // null when not held
        bool inUse = false;                    // another game holds it
        std::string message;                   // why there is no lock
    };
    // Takes the lock (or shares the one this process holds). inUse when
    // another game holds it; without a lock for any other reason (a
    // read-only folder, a link or a directory in the lock's place, a lock
    // file with another hard link) inUse stays false and the message says
    // why. Either way the game must not run: one game per folder is the
    // rule that keeps its photo numbers apart. The lock file is opened by
    // the rules of safe_file.h, so a file it is linked to is never changed.
    static Outcome acquire(const std::filesystem::path& folder);

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    static constexpr const char* kFileName = "vestalo.lock";

private:
    DataFolderLock(std::filesystem::path key, int fd) : key_(std::move(key)), fd_(fd) {}
    std::filesystem::path key_;
    int fd_ = -1;
};

}  // namespace engine
