// One game per data folder. Two games on one folder would share the
// preferences (and with them the photo counter), so the second would number
// its photos over the first one's. A game holds an advisory lock (flock) on
// the data folder itself, opened as a directory, for as long as it runs:
// a folder with the game's files in it cannot be deleted from under a
// running game, so there is nothing to remove that would let a second game
// in; the lock goes with the process, however it ends, so a killed game
// never leaves it behind; and a read-only folder can be locked as well as a
// writable one. Nothing is written for the lock. The second game learns the
// holder's process id from the system's list of locks where there is one.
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
    // another live game holds it: the game must not run. Without a lock for
    // any other reason (no folder can be made there, something else in its
    // place) inUse stays false and the message says why; the game may then
    // play on with nothing kept in the folder.
    static Outcome acquire(const std::filesystem::path& folder);

    // Whether the game may write in the folder (false on a read-only one:
    // the game then keeps its progress in memory only).
    bool writable() const { return writable_; }

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // The lock file older versions held; nothing uses or touches it now.
    static constexpr const char* kOldFileName = "vestalo.lock";

private:
    DataFolderLock(std::filesystem::path key, int fd, bool writable)
        : key_(std::move(key)), fd_(fd), writable_(writable) {}
    std::filesystem::path key_;
    int fd_ = -1;
    bool writable_ = true;
};

}  // namespace engine
