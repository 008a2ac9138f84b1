// The debug log: lines written for developers, never shown to the player.
//
// Lines go to standard error (from a chosen level up) and, once a data
// directory is known, to a log file there, always made printable() first:
// what a line quotes from a file or the environment never reaches either as
// raw bytes. Tests capture lines with
// LogCapture to assert what the game wrote ("Right Click").
#pragma once

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "safe_file.h"

namespace engine::log {

enum class Level { debug, info, warning, error };

// Longer lines are cut here (with a note of how much was cut).
inline constexpr std::size_t kMaxLineBytes = 2000;
// The log file is set aside as "<file>.1" (replacing an older one) when it
// would grow past this.
inline constexpr unsigned long long kMaxFileBytes = files::maxBytes(files::Kind::log);

void write(Level level, std::string_view line);
// The line as write() keeps it: cut to kMaxLineBytes.
std::string cut(std::string_view line);

template <class... Parts>
std::string concat(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

template <class... Parts>
void debug(const Parts&... parts) { write(Level::debug, concat(parts...)); }
template <class... Parts>
void info(const Parts&... parts) { write(Level::info, concat(parts...)); }
template <class... Parts>
void warning(const Parts&... parts) { write(Level::warning, concat(parts...)); }
template <class... Parts>
void error(const Parts&... parts) { write(Level::error, concat(parts...)); }

// A line for the person at the terminal, outside the log (standard output
// or standard error), made printable() on its way as every log line is.
enum class Stream { out, error };
void printLine(Stream stream, std::string_view line);

// Lines below this level are not printed to standard error (all still reach
// the file and captures). Default: info.
void setConsoleLevel(Level level);
// Also append every line to this file (opened in append mode by the rules
// of safe_file.h: a FIFO, a link or a file with another hard link is not
// logged to, with one warning); empty path closes it.
void openFile(const std::filesystem::path& file);

// Records every line written while it exists (captures nest).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view line) const;
    int count(std::string_view line) const;
    void clear() { lines_.clear(); }

private:
    friend void write(Level, std::string_view);
    std::vector<std::string> lines_;
};

}  // namespace engine::log
