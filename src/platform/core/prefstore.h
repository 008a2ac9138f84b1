// The persistent key-value store: int32, float and string values under
// case-sensitive keys. A missing key reads 0, 0.0 or ""; a key holds one
// type at a time and reading it as another type returns that type's
// default. Keys and strings may hold any bytes and read back unchanged.
//
// Changes are kept in memory and written together. The frame loop hands
// them to the background at the end of every frame that changed something
// (flushInBackground): the file is written on the process's worker pool,
// one write at a time and in order, and changes that come while one is
// under way wait and go together in the next, so a kill loses at most the
// changes of the write under way and after. flush() writes on the caller
// and returns when the file holds everything (at exit). Where there are no
// threads (a browser build) the frame loop's writes are made there and
// then, as flush() does. A write never leaves a half-written file: it goes
// to a temporary file of its own ("<file>.tmp-<pid>-<n>"), which is flushed
// to disk and renamed over the old one, and then the directory is flushed
// too; ones a killed writer left are removed at the next load.
//
// A store opened read-only (a data folder the game may not write in) reads
// the file and then keeps every change in memory: nothing is ever written,
// moved or removed there.
//
// A damaged file never stops the game: its bytes are kept beside as
// "<file>.corrupt-<n>" (the newest kKeptCopies), the problem is logged, and
// the store starts with every entry it could read. Whatever cannot be read
// at all (a directory, a FIFO, a device, a file over kMaxFileBytes, one
// without read permission) is moved aside under the same kind of name, and
// the store starts empty. Opening never blocks.
//
// The file is plain text, one entry a line after a header line (read by
// LineReader, so an editor's "\r\n" line ends, byte-order mark, blank
// lines and blanks at the ends of lines change nothing):
//
//   vestalo-prefs 1
//   i countop=2
//   f CameraSize=5.4
//   s FirstTime=yes
//
// The letter is the type (i int32, f float, s string). Keys and strings are
// escaped: backslash, '=' and every byte outside printable ASCII are
// written as \\, \n, \r, \t or \xHH, and so is a space at the end of a
// line (\x20), so no line ends in a blank. Floats are written in their
// shortest form that reads back to the same bits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "safe_file.h"

namespace engine {

class PrefStore {
public:
    // A store kept only in memory (tests).
    PrefStore();
    enum class Access { readWrite, readOnly };
    // A store backed by this file; loads it now when it exists.
    explicit PrefStore(std::filesystem::path file, Access access = Access::readWrite);
    // Waits for a background write under way.
    ~PrefStore();
    // A copy holds the same entries and writes on its own (after the
    // original's write under way).
    PrefStore(const PrefStore& other);
    PrefStore& operator=(const PrefStore& other);

    bool hasKey(const std::string& key) const;
    std::int32_t getInt(const std::string& key) const;
    float getFloat(const std::string& key) const;
    std::string getString(const std::string& key) const;
    void setInt(const std::string& key, std::int32_t value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);

    bool dirty() const { return dirty_; }
    // Writes when something changed since the last write; false on an I/O
    // error (logged; the changes stay pending for the next try).
    bool flushIfDirty();
    // Writes everything now, after a background write under way.
    bool flush();
    // The frame loop's write: hands what changed to the worker pool when no
    // write is under way (else it waits for the next frame), and logs how
    // the last background write went. Written there and then without threads.
    void flushInBackground();
    // Blocks until no background write is under way.
    void waitForWrites() const;
    // How many times the file was written (a browser syncs its storage after each).
    long long writes() const;
    bool readOnly() const { return access_ == Access::readOnly; }

    const std::filesystem::path& file() const { return file_; }
    // A bigger file is not read (and is moved aside).
    static constexpr std::size_t kMaxFileBytes = files::maxBytes(files::Kind::preferences);
    // How many copies of damaged files are kept.
    static constexpr int kKeptCopies = 5;
    using Value = std::variant<std::int32_t, float, std::string>;
    const std::map<std::string, Value>& entries() const;

    // The file's text for these entries, and the entries read back from a
    // text (false when anything in it was damaged; what parsed is kept).
    static std::string serialize(const std::map<std::string, Value>& entries);
    static bool parse(const std::string& text, std::map<std::string, Value>& entries,
                      std::string& problem);

private:
    struct Background;
    const Value* find(const std::string& key) const;
    void set(const std::string& key, Value value);
    // Moves the changes kept beside the entries into them, once the pool no
    // longer reads them.
    void mergeChanges() const;
    void load();
    // Logs how a finished background write went; false while one is under way.
    bool takeOutcome();
    // Logs a write's outcome; false when it failed (the changes stay pending).
    bool wrote(bool ok, const std::string& problem);
    static bool writeFile(const std::filesystem::path& file, const std::string& text, std::string& problem);
    bool writeCopy(const std::filesystem::path& copy, const std::string& text,
                   std::string& problem) const;
    std::filesystem::path nextCopyName() const;
    std::filesystem::path file_;
    // Mutable: the changes kept beside them are merged in by readers too.
    mutable std::map<std::string, Value> entries_;
    mutable std::map<std::string, Value> overlay_;  // changes made while the pool reads entries_
    bool dirty_ = false;
    bool failing_ = false;  // the last write failed (logged once per run of failures)
    Access access_ = Access::readWrite;
    // What the store and its write on the pool share.
    std::shared_ptr<Background> background_;
};

}  // namespace engine
