#include "prefstore.h"

#include <stdio.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

#include "log.h"
#include "safe_file.h"
#include "text_lines.h"
#include "worker_pool.h"

namespace engine {

namespace {

constexpr std::string_view kHeader = "vestalo-prefs 1";

// A space at the end is escaped too: a line never ends in a blank, which
// a reader drops (an editor may have added or taken blanks there).
void escapeInto(std::string& out, const std::string& raw) {
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char ch = raw[i];
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == ' ' && i + 1 == raw.size()) {
            out += "\\x20";
            continue;
        }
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

PrefStore::PrefStore() : background_(std::make_shared<Background>()) {}

PrefStore::PrefStore(std::filesystem::path file, Access access)
    : file_(std::move(file)), access_(access), background_(std::make_shared<Background>()) {
    load();
}

// What the store and its write on the pool share: the job holds it too, so
// it never reaches into a store that went.
struct PrefStore::Background {
    std::mutex mutex;
    std::condition_variable idle;
    bool busy = false;      // a write is on the pool
    bool finished = false;  // its outcome waits for the frame loop (which logs)
    bool ok = true;
    std::string problem;
    std::atomic<long long> writes{0};
    // The pool is reading the store's entries (to make the file's text):
    // the frame loop keeps its changes beside them until it is done.
    std::atomic<bool> reading{false};
};

const PrefStore::Value* PrefStore::find(const std::string& key) const {
    if (!overlay_.empty()) {
        if (auto it = overlay_.find(key); it != overlay_.end()) return &it->second;
    }
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void PrefStore::set(const std::string& key, Value value) {
    // While the pool reads the entries for a write, changes wait beside them.
    if (background_->reading.load(std::memory_order_acquire)) {
        overlay_[key] = std::move(value);
    } else {
        mergeChanges();
        entries_[key] = std::move(value);
    }
    dirty_ = true;
}

void PrefStore::mergeChanges() const {
    if (overlay_.empty() || background_->reading.load(std::memory_order_acquire)) return;
    for (auto& [key, value] : overlay_) entries_[key] = std::move(value);
    overlay_.clear();
}

const std::map<std::string, PrefStore::Value>& PrefStore::entries() const {
    if (!overlay_.empty()) {
        waitForWrites();
        mergeChanges();
    }
    return entries_;
}

bool PrefStore::hasKey(const std::string& key) const { return find(key) != nullptr; }

std::int32_t PrefStore::getInt(const std::string& key) const {
    const Value* v = find(key);
    const auto* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    return i ? *i : 0;
}

float PrefStore::getFloat(const std::string& key) const {
    const Value* v = find(key);
    const auto* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : 0.0f;
}

std::string PrefStore::getString(const std::string& key) const {
    const Value* v = find(key);
    const auto* text = v ? std::get_if<std::string>(v) : nullptr;
    return text ? *text : std::string();
}

void PrefStore::setInt(const std::string& key, std::int32_t value) { set(key, value); }
void PrefStore::setFloat(const std::string& key, float value) { set(key, value); }
void PrefStore::setString(const std::string& key, const std::string& value) { set(key, value); }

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

bool PrefStore::parse(const std::string& text, std::map<std::string, Value>& entries,
                      std::string& problem) {
    // Lines as any editor may have left them: "\r\n" or "\n", a byte-order
    // mark, blank lines, blanks at the ends.
    LineReader lines(text);
    std::string_view line;
    bool header = false;
    while (!header && lines.next(line)) {
        if (line.empty() && !lines.unterminated()) continue;
        header = line == kHeader && !lines.unterminated();
        if (!header) break;
    }
    if (!header) {
        problem = text.empty() ? "the file is empty" : "the header is not \"vestalo-prefs 1\"";
        return false;
    }
    bool clean = true;
    while (lines.next(line)) {
        if (line.empty()) continue;  // a blank line, or blanks after the last line end
        if (lines.unterminated()) {
            // Every line we write ends with a line end: a last line without
            // one was cut off, and is not read.
            if (clean) problem = "the last line is cut off";
            clean = false;
            break;
        }
        std::string key;
        Value value;
        std::string why;
        if (parseLine(line, key, value, why)) {
            entries[std::move(key)] = std::move(value);
        } else if (clean) {
            clean = false;
            problem = "line " + std::to_string(lines.number()) + ": " + why;
        }
    }
    return clean;
}


PrefStore::~PrefStore() { waitForWrites(); }

PrefStore::PrefStore(const PrefStore& other) : background_(std::make_shared<Background>()) { *this = other; }

PrefStore& PrefStore::operator=(const PrefStore& other) {
    if (this == &other) return *this;
    waitForWrites();
    other.waitForWrites();
    file_ = other.file_;
    entries_ = other.entries();
    overlay_.clear();
    dirty_ = other.dirty_;
    failing_ = other.failing_;
    access_ = other.access_;
    background_->writes = other.writes();
    return *this;
}

long long PrefStore::writes() const { return background_->writes.load(); }

void PrefStore::waitForWrites() const {
    std::unique_lock lock(background_->mutex);
    background_->idle.wait(lock, [this] { return !background_->busy; });
}

bool PrefStore::wrote(bool ok, const std::string& problem) {
    if (!ok) {
        if (!failing_) log::error("preferences: could not write ", file_.string(), ": ", problem);
        failing_ = true;
        dirty_ = true;  // still pending: the next frame tries again
        return false;
    }
    if (failing_) log::info("preferences: written again to ", file_.string());
    failing_ = false;
    return true;
}

void PrefStore::flushInBackground() {
    Background& b = *background_;
    if (!takeOutcome()) return;  // one at a time: what changed meanwhile goes in the next
    if (!dirty_) return;
    if (file_.empty() || readOnly() || !WorkerPool::available()) {
        flush();  // memory only, or no threads: there and then
        return;
    }
    // The pool reads the entries where they are (no copy of a large store on
    // the frame); changes made meanwhile wait beside them, and go in the next.
    mergeChanges();
    {
        std::lock_guard lock(b.mutex);
        b.busy = true;
    }
    b.reading.store(true, std::memory_order_release);
    dirty_ = false;
    WorkerPool::shared().post([background = background_, file = file_, entries = &entries_] {
        const std::string text = serialize(*entries);
        background->reading.store(false, std::memory_order_release);  // the store's own again
        std::string problem;
        const bool ok = writeFile(file, text, problem);
        std::lock_guard lock(background->mutex);
        if (ok) ++background->writes;
        background->ok = ok;
        background->problem = problem;
        background->finished = true;
        background->busy = false;
        background->idle.notify_all();
    });
}

bool PrefStore::takeOutcome() {
    Background& b = *background_;
    std::lock_guard lock(b.mutex);
    if (b.busy) return false;
    if (b.finished) {
        b.finished = false;
        wrote(b.ok, b.problem);
    }
    return true;
}

bool PrefStore::flushIfDirty() {
    waitForWrites();
    takeOutcome();  // a failed background write leaves its changes pending
    return dirty_ ? flush() : true;
}

bool PrefStore::flush() {
    waitForWrites();  // in order: after the one under way
    {
        std::lock_guard lock(background_->mutex);
        background_->finished = false;  // this write supersedes its outcome
    }
    if (file_.empty() || readOnly()) {  // memory only
        dirty_ = false;
        return true;
    }
    mergeChanges();
    std::string problem;
    const bool ok = writeFile(file_, serialize(entries_), problem);
    if (!wrote(ok, problem)) return false;
    dirty_ = false;
    ++background_->writes;
    return true;
}

bool PrefStore::writeFile(const std::filesystem::path& file, const std::string& text, std::string& problem) {
    const std::filesystem::path directory =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        problem = "cannot create the directory: " + ec.message();
        return false;
    }
    // A temporary file of its own (two writers never share a half-written
    // one), flushed and renamed over the old file; never written into.
    return files::replaceWith(file, text, files::Kind::preferences, problem);
}

void PrefStore::load() {
    // Files a killed writer left behind; only this game writes here.
    if (!readOnly()) files::removeOrphanedTemporaries(file_);
    const files::Read read = files::readText(file_, files::Kind::preferences);
    if (read.outcome == files::Outcome::missing) return;  // first launch: an empty store
    if (readOnly()) {
        // Nothing is moved or kept aside where nothing may be written.
        std::string problem;
        if (read.outcome == files::Outcome::refused) {
            log::error("preferences: cannot read ", file_.string(), " (", read.problem, "); starting empty");
        } else if (!parse(read.text, entries_, problem)) {
            log::error("preferences: ", file_.string(), " is damaged (", problem, "); kept ", entries_.size(),
                       " entries");
        }
        return;
    }
    if (read.outcome == files::Outcome::refused) {
        // Whatever sits there is moved aside as it is, so a new file can be
        // written and nothing of the old one is lost.
        const std::filesystem::path copy = nextCopyName();
        if (const int error = files::moveWithoutReplacing(file_, copy); error != 0) {
            log::error("preferences: cannot read ", file_.string(), " (", read.problem,
                       ") and cannot move it aside: ", std::strerror(error), "; starting empty");
            return;
        }
        dropOldCopies(file_);
        log::error("preferences: cannot read ", file_.string(), " (", read.problem,
                   "); starting empty, the original is kept as ", copy.string());
        dirty_ = true;
        return;
    }
    std::string problem;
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
