#include "log.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "printable.h"
#include "safe_file.h"

namespace engine::log {
namespace {

Level consoleLevel = Level::info;
std::vector<LogCapture*> captures;

// The log file: appended to, and set aside as "<file>.1" once it passes
// kMaxFileBytes (one old file kept).
std::filesystem::path logPath;
int logFd = -1;
unsigned long long logBytes = 0;

void closeLog() {
    if (logFd >= 0) ::close(logFd);
    logFd = -1;
    logBytes = 0;
}

// The last refusal told, so a game opening the same log again does not
// repeat it.
std::string lastRefusal;

void openLog() {
    // By the same rules as every file: never blocking, never through a link,
    // never into a file with another name.
    files::Opened opened = files::openForWriting(logPath, files::Kind::log, files::WriteMode::append);
    if (!opened.ok()) {
        const std::string line = "log: not logging to " + logPath.string() + ": " + opened.problem;
        if (line != lastRefusal) write(Level::warning, line);
        lastRefusal = line;
        return;
    }
    lastRefusal.clear();
    logBytes = opened.file.size();
    logFd = opened.file.release();
}

void rotateLog() {
    closeLog();
    std::filesystem::path old = logPath;
    old += ".1";
    if (::rename(logPath.c_str(), old.c_str()) != 0) {
        // Appending on past the limit would grow it for ever.
        write(Level::warning, "log: cannot set " + logPath.string() + " aside as " + old.string() + ": " +
                                  std::strerror(errno) + "; not logging there any more");
        return;
    }
    openLog();
}

void appendToLog(const std::string& text) {
    if (logFd < 0) return;
    if (logBytes + text.size() > kMaxFileBytes) {
        rotateLog();
        if (logFd < 0) return;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(logFd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a full disk loses log lines, nothing else
        }
        done += static_cast<std::size_t>(n);
    }
    logBytes += done;
}

const char* levelName(Level level) {
    switch (level) {
        case Level::debug: return "debug";
        case Level::info: return "info";
        case Level::warning: return "warning";
        case Level::error: return "error";
    }
    return "?";
}

}  // namespace

std::string cut(std::string_view line) {
    if (line.size() <= kMaxLineBytes) return std::string(line);
    std::string out(line.substr(0, kMaxLineBytes));
    out += "... (" + std::to_string(line.size() - kMaxLineBytes) + " more bytes cut)";
    return out;
}

void write(Level level, std::string_view whole) {
    // A 10 MB key read from a damaged file must not become a 10 MB line, and
    // the bytes of a file or a variable never reach a terminal as they are.
    const std::string kept = printable(whole.size() > kMaxLineBytes ? cut(whole) : whole);
    const std::string_view line(kept);
    for (LogCapture* capture : captures) capture->lines_.emplace_back(line);
    if (level >= consoleLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(line.size()),
                     line.data());
    }
    if (logFd >= 0) {
        std::string text;
        text.reserve(line.size() + 12);
        text += '[';
        text += levelName(level);
        text += "] ";
        text += line;
        text += '\n';
        appendToLog(text);
    }
}

void printLine(Stream stream, std::string_view line) {
    const std::string text = printable(line);
    std::fprintf(stream == Stream::out ? stdout : stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void setConsoleLevel(Level level) { consoleLevel = level; }

void openFile(const std::filesystem::path& file) {
    if (!file.empty() && file == logPath && logFd >= 0) return;  // open already
    closeLog();
    logPath = file;
    if (file.empty()) return;
    openLog();
    if (logFd >= 0 && logBytes >= kMaxFileBytes) rotateLog();
}

LogCapture::LogCapture() { captures.push_back(this); }
LogCapture::~LogCapture() { std::erase(captures, this); }

bool LogCapture::contains(std::string_view line) const { return count(line) > 0; }

int LogCapture::count(std::string_view line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace engine::log
