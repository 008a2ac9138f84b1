/*
 * Holds typed preferences in a map and keeps them in a text file with a header line and one
 * escaped entry per line. The constructor loads the file; setters change only the map and set
 * dirty_, and a flush writes the whole map out through serialize(), replacing the old file. When
 * the file cannot be read or fully parsed, load() tries to keep the original as a numbered copy
 * and goes on with the entries that did parse. parse() must stay the inverse of serialize(), or
 * saved values are lost at the next start.
 */
#include "prefstore.h"

#include <stdio.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "log.h"
#include "safe_file.h"

namespace engine {

namespace {

constexpr std::string_view kHeader = "vestalo-prefs 1";

// Leaves only printable ASCII, with '=' and line breaks escaped, so an entry stays on one line and
// its first '=' is the separator. The key "a=b" becomes "a\x3db".
void escapeInto(std::string& out, const std::string& raw) {
    static constexpr char hex[] = "0123456789abcdef";
    for (const char ch : raw) {
        // char may be signed: without the cast a byte such as 0xe9 would be negative and index hex
        // out of range.
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (ch == '=' || byte < 0x20 || byte > 0x7e) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += ch;
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses escapeInto() and fails on an unknown or incomplete escape; out then holds the part
// decoded so far.
bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '\\') {
            out += ch;
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                // i stands on the 'x', so the digits must lie at i + 1 and i + 2. In "\x3" the
                // size is 3 and i is 1, so 3 >= 3 and the escape is refused.
                if (i + 2 >= text.size()) return false;
                const int hi = hexDigit(text[i + 1]);
                const int lo = hexDigit(text[i + 2]);
                if (hi < 0 || lo < 0) return false;
                out += static_cast<char>((hi << 4) | lo);
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// The whole text must be the number: "12x" stops early and fails, and "2147483648" is out of range
// for an int32.
template <class Number>
bool parseNumber(std::string_view text, Number& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

// One entry line: "<letter> <escaped key>=<value>".
bool parseLine(std::string_view line, std::string& key, PrefStore::Value& value,
               std::string& problem) {
    if (line.size() < 3 || line[1] != ' ') {
        problem = "not an entry";
        return false;
    }
    // The first '=' ends the key, since serialize() escapes one inside it. For "i a=5" it is found
    // at 3, giving the key "a" and the text "5"; an empty key is accepted.
    const auto equals = line.find('=', 2);
    if (equals == std::string_view::npos) {
        problem = "no '='";
        return false;
    }
    if (!unescape(line.substr(2, equals - 2), key)) {
        problem = "bad escape in the key";
        return false;
    }
    const std::string_view text = line.substr(equals + 1);
    switch (line[0]) {
        case 'i': {
            std::int32_t v = 0;
            if (!parseNumber(text, v)) {
                problem = "bad integer";
                return false;
            }
            value = v;
            return true;
        }
        case 'f': {
            float v = 0;
            if (!parseNumber(text, v)) {
                problem = "bad float";
                return false;
            }
            value = v;
            return true;
        }
        case 's': {
            std::string v;
            if (!unescape(text, v)) {
                problem = "bad escape in the value";
                return false;
            }
            value = std::move(v);
            return true;
        }
        default: problem = "unknown type letter"; return false;
    }
}

// "<file>.corrupt-<n>" for copy number n, 0 when the name is none of them.
long copyNumber(const std::filesystem::path& file, const std::string& name) {
    const std::string prefix = file.filename().string() + ".corrupt-";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    long n = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        // The limit is checked before the multiplication: n is at most 100,000,000 there, so the
        // next value is at most 1,000,000,009 and fits even a 32-bit long.
        if (name[i] < '0' || name[i] > '9' || n > 100'000'000) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// The kept copies of damaged files beside `file`, by number.
std::map<long, std::filesystem::path> keptCopies(const std::filesystem::path& file) {
    std::map<long, std::filesystem::path> copies;
    std::error_code ec;
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::filesystem::directory_iterator it(folder, ec);
    // A folder that cannot be listed counts as one without copies.
    if (ec) return copies;
    for (const auto& entry : it) {
        if (const long n = copyNumber(file, entry.path().filename().string()); n > 0)
            copies[n] = entry.path();
    }
    return copies;
}

// Only the newest few copies stay; a kept directory that is not empty stays too.
void dropOldCopies(const std::filesystem::path& file) {
    auto copies = keptCopies(file);
    std::error_code ec;
    // The map is ordered by number, so begin() is the oldest copy. It leaves the map even when its
    // removal fails, which is what ends the loop.
    while (copies.size() > static_cast<std::size_t>(PrefStore::kKeptCopies)) {
        std::filesystem::remove(copies.begin()->second, ec);
        copies.erase(copies.begin());
    }
}

}  // namespace

std::filesystem::path PrefStore::nextCopyName() const {
    const auto copies = keptCopies(file_);
    // One past the highest number, not the first gap: with copies 3 and 5 the next is 6. A higher
    // number thus means a newer copy, which dropOldCopies() relies on.
    const long next = copies.empty() ? 1 : copies.rbegin()->first + 1;
    std::filesystem::path copy = file_;
    copy += ".corrupt-" + std::to_string(next);
    return copy;
}

PrefStore::PrefStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

bool PrefStore::hasKey(const std::string& key) const { return entries_.count(key) != 0; }

// A missing key and a value stored under another type both read as 0, without conversion; hasKey()
// tells a missing key from a stored 0.
std::int32_t PrefStore::getInt(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return 0;
}

float PrefStore::getFloat(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0.0f;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return 0.0f;
}

std::string PrefStore::getString(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return {};
}

// Replaces the former value and its type, and marks the store dirty even when the value is the
// same; the file is written only by a flush.
void PrefStore::setInt(const std::string& key, std::int32_t value) {
    entries_[key] = value;
    dirty_ = true;
}
void PrefStore::setFloat(const std::string& key, float value) {
    entries_[key] = value;
    dirty_ = true;
}
void PrefStore::setString(const std::string& key, const std::string& value) {
    entries_[key] = value;
    dirty_ = true;
}

std::string PrefStore::serialize(const std::map<std::string, Value>& entries) {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [key, value] : entries) {
        // The letters follow the order of the alternatives in Value, and parseLine() reads them
        // back; changing that order alone would mislabel entries.
        out += value.index() == 0 ? 'i' : value.index() == 1 ? 'f' : 's';
        out += ' ';
        escapeInto(out, key);
        out += '=';
        if (auto* i = std::get_if<std::int32_t>(&value)) {
            out += std::to_string(*i);
        } else if (auto* f = std::get_if<float>(&value)) {
            char buffer[64];
            // Without a format or precision, to_chars gives the shortest text that reads back as
            // the same float, whatever the locale: 0.1f is written as 0.1.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, *f);
            out.append(buffer, result.ptr);
        } else {
            escapeInto(out, std::get<std::string>(value));
        }
        out += '\n';
    }
    return out;
}

// Returns true only if every line was good. A bad line is skipped and only the first problem is
// reported, while later good lines still go into entries; a wrong header stops the parse at once.
// A key that appears twice keeps its last value.
bool PrefStore::parse(const std::string& text, std::map<std::string, Value>& entries,
                      std::string& problem) {
    std::string_view rest(text);
    auto nextLine = [&rest](std::string_view& line) {
        const auto newline = rest.find('\n');
        if (newline == std::string_view::npos) return false;  // unterminated: cut short
        line = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) {
        problem = text.empty() ? "the file is empty" : "the header is not \"vestalo-prefs 1\"";
        return false;
    }
    bool clean = true;
    int number = 1;
    while (nextLine(line)) {
        ++number;
        std::string key;
        Value value;
        std::string why;
        if (parseLine(line, key, value, why)) {
            entries[std::move(key)] = std::move(value);
        } else if (clean) {
            clean = false;
            problem = "line " + std::to_string(number) + ": " + why;
        }
    }
    if (!rest.empty() && clean) {
        // Every line we write ends with a newline: a last line without one was cut off.
        clean = false;
        problem = "the last line is cut off";
    }
    return clean;
}

bool PrefStore::flushIfDirty() { return dirty_ ? flush() : true; }

// A failed write leaves dirty_ set. failing_ keeps a lasting failure to one error line, and one
// info line tells when writing works again.
bool PrefStore::flush() {
    if (file_.empty()) {  // memory only
        dirty_ = false;
        return true;
    }
    std::string problem;
    if (!writeFile(serialize(entries_), problem)) {
        if (!failing_) log::error("preferences: could not write ", file_.string(), ": ", problem);
        failing_ = true;
        return false;  // still dirty: the next frame tries again
    }
    if (failing_) log::info("preferences: written again to ", file_.string());
    failing_ = false;
    dirty_ = false;
    ++writes_;
    return true;
}

bool PrefStore::writeFile(const std::string& text, std::string& problem) const {
    const std::filesystem::path directory =
        file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        problem = "cannot create the directory: " + ec.message();
        return false;
    }
    // A temporary file of its own (two writers never share a half-written
    // one), flushed and renamed over the old file; never written into.
    return files::replaceWith(file_, text, files::Kind::preferences, problem);
}

// dirty_ is set only once the original has been kept under another name, so the next
// flushIfDirty() writes a fresh file. Where keeping it failed, dirty_ stays false and the file is
// left as it is until a setter or a direct flush() leads to a write.
void PrefStore::load() {
    // Files a killed writer left behind; only this game writes here.
    files::removeOrphanedTemporaries(file_);
    const files::Read read = files::readText(file_, files::Kind::preferences);
    if (read.outcome == files::Outcome::missing) return;  // first launch: an empty store
    if (read.outcome == files::Outcome::refused) {
        // Whatever sits there is moved aside as it is, so a new file can be
        // written and nothing of the old one is lost.
        const std::filesystem::path copy = nextCopyName();
        if (const int error = files::moveWithoutReplacing(file_, copy); error != 0) {
            log::error("preferences: cannot read ", file_.string(), " (", read.problem,
                       ") and cannot move it aside: ", std::strerror(error), "; starting empty");
            return;
        }
        // Runs after the move, so the new copy counts among the newest few that stay.
        dropOldCopies(file_);
        log::error("preferences: cannot read ", file_.string(), " (", read.problem,
                   "); starting empty, the original is kept as ", copy.string());
        dirty_ = true;
        return;
    }
    std::string problem;
    // parse() fills entries_ even when it returns false, so the good entries are already in place
    // for the steps below.
    if (parse(read.text, entries_, problem)) return;

    // The bytes as they were read go into a copy of their own; the file
    // itself stays until a clean one replaces it.
    const std::filesystem::path copy = nextCopyName();
    std::string why;
    if (!writeCopy(copy, read.text, why)) {
        log::error("preferences: ", file_.string(), " is damaged (", problem,
                   ") and could not be kept aside: ", why, "; kept ", entries_.size(),
                   " entries");
        return;
    }
    dropOldCopies(file_);
    log::error("preferences: ", file_.string(), " is damaged (", problem, "); kept ",
               entries_.size(), " entries, the original is kept as ", copy.string());
    // Write a clean file with what was kept at the next flush.
    dirty_ = true;
}

bool PrefStore::writeCopy(const std::filesystem::path& copy, const std::string& text,
                          std::string& problem) const {
    return files::writeNewFile(copy, text, files::Kind::preferences, problem);
}

}  // namespace engine
