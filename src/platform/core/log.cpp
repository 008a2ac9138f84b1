#include "log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace engine::log {
namespace {

Level consoleLevel = Level::info;
std::ofstream logFile;
std::vector<LogCapture*> captures;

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

void write(Level level, std::string_view line) {
    for (LogCapture* capture : captures) capture->lines_.emplace_back(line);
    if (level >= consoleLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(line.size()),
                     line.data());
    }
    if (logFile.is_open()) {
        logFile << '[' << levelName(level) << "] " << line << '\n';
        logFile.flush();
    }
}

void setConsoleLevel(Level level) { consoleLevel = level; }

void openFile(const std::filesystem::path& file) {
    if (logFile.is_open()) logFile.close();
    if (!file.empty()) logFile.open(file, std::ios::app);
}

LogCapture::LogCapture() { captures.push_back(this); }
LogCapture::~LogCapture() { std::erase(captures, this); }

bool LogCapture::contains(std::string_view line) const { return count(line) > 0; }

int LogCapture::count(std::string_view line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace engine::log
