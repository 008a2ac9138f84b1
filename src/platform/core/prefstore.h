// The persistent key-value store: int32, float and string values under
// case-sensitive keys. A missing key reads 0, 0.0 or ""; a key holds one
// type at a time and reading it as another type returns that type's
// default. Keys and strings may hold any bytes and read back unchanged.
//
// Changes are kept in memory and written together by flush() (the frame
// loop flushes at the end of every frame that changed something, and at
// exit). A write never leaves a half-written file: it goes to a temporary
// file of its own ("<file>.tmp-<pid>-<n>"), which is flushed to disk and
// renamed over the old one, and then the directory is flushed too; ones a
// killed writer left are removed at the next load.
//
// A damaged file never stops the game: its bytes are kept beside as
// "<file>.corrupt-<n>" (the newest kKeptCopies), the problem is logged, and
// the store starts with every entry it could read. Whatever cannot be read
// at all (a directory, a FIFO, a device, a file over kMaxFileBytes, one
// without read permission) is moved aside under the same kind of name, and
// the store starts empty. Opening never blocks.
//
// The file is plain text, one entry a line after a header line:
//
//   vestalo-prefs 1
//   i countop=2
//   f CameraSize=5.4
//   s FirstTime=yes
//
// The letter is the type (i int32, f float, s string). Keys and strings are
// escaped: backslash, '=' and every byte outside printable ASCII are
// written as \\, \n, \r, \t or \xHH. Floats are written in their shortest
// form that reads back to the same bits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "safe_file.h"

namespace engine {

class PrefStore {
public:
    // A store kept only in memory (tests).
    PrefStore() = default;
    // A store backed by this file; loads it now when it exists.
    explicit PrefStore(std::filesystem::path file);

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
    bool flush();
    // How many times the file was written (a browser syncs its storage after each).
    long long writes() const { return writes_; }

    const std::filesystem::path& file() const { return file_; }
    // A bigger file is not read (and is moved aside).
    static constexpr std::size_t kMaxFileBytes = files::maxBytes(files::Kind::preferences);
    // How many copies of damaged files are kept.
    static constexpr int kKeptCopies = 5;
    using Value = std::variant<std::int32_t, float, std::string>;
    const std::map<std::string, Value>& entries() const { return entries_; }

    // The file's text for these entries, and the entries read back from a
    // text (false when anything in it was damaged; what parsed is kept).
    static std::string serialize(const std::map<std::string, Value>& entries);
    static bool parse(const std::string& text, std::map<std::string, Value>& entries,
                      std::string& problem);

private:
    void load();
    bool writeFile(const std::string& text, std::string& problem) const;
    bool writeCopy(const std::filesystem::path& copy, const std::string& text,
                   std::string& problem) const;
    std::filesystem::path nextCopyName() const;
    std::filesystem::path file_;
    std::map<std::string, Value> entries_;
    bool dirty_ = false;
    bool failing_ = false;  // the last write failed (logged once per run of failures)
    long long writes_ = 0;
};

}  // namespace engine
