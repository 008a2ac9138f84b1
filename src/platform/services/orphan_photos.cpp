#include "orphan_photos.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "gallery_album.h"
#include "platform/core/safe_file.h"
#include "platform/render/png_check.h"

namespace engine {

namespace {

// How many ".damaged-<n>" names one part steps past before it stays put.
constexpr int kMaxAsideNames = 100;

bool processGone(long pid) {
    return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
           errno == ESRCH;
}

// Why this part may not become a photo: empty when it is whole, nothing
// when it is gone meanwhile.
std::optional<std::string> whyNotWhole(const std::filesystem::path& part) {
    files::Opened opened = files::openForReading(part, files::Kind::photoPart);
    if (opened.outcome == files::Outcome::missing) return std::nullopt;
    if (!opened.ok()) return opened.problem;
    // A second name may be anybody's file, or the photo it already became.
    if (opened.links > 1) return "it has another hard link";
    std::string problem;
    if (!pngIsWhole(opened.file, problem)) return problem;
    return std::string();
}

std::string moveAside(const std::filesystem::path& part, const std::filesystem::path& album,
                      const std::string& why) {
    const std::string base = damagedName(part.filename().string());
    int error = 0;
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        error = files::moveWithoutReplacing(part, album / aside);
        if (error == 0)
            return "moved the damaged photo " + part.string() + " aside as " + aside + " (" + why +
                   ")";
        if (error != EEXIST) break;
    }
    return "could not move the damaged photo " + part.string() + " aside (" + why +
           "): " + std::strerror(error == 0 ? EEXIST : error);
}

}  // namespace

std::string damagedName(const std::string& partName) {
    return partName + ".damaged";
}

std::vector<std::string> recoverInterruptedPhotos(const std::filesystem::path& galleryDir) {
    std::vector<std::string> lines;
    std::error_code ec;
    std::filesystem::directory_iterator albums(galleryDir, ec);
    if (ec) return lines;
    for (const auto& album : albums) {
        if (!album.is_directory(ec) || ec || album.is_symlink(ec)) continue;
        std::filesystem::directory_iterator entries(album.path(), ec);
        if (ec) continue;
        // Listed first: a part moved aside or finished is a new entry of the folder.
        std::vector<std::filesystem::path> parts;
        std::vector<std::string> names;
        for (const auto& entry : entries) {
            std::string name;
            long pid = 0;
            if (!parseTemporaryPhotoName(entry.path().filename().string(), name, pid)) continue;
            if (!processGone(pid)) continue;  // still being written
            parts.push_back(entry.path());
            names.push_back(std::move(name));
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::filesystem::path& part = parts[i];
            const std::optional<std::string> why = whyNotWhole(part);
            if (!why) continue;
            if (!why->empty()) {
                lines.push_back(moveAside(part, album.path(), *why));
                continue;
            }
            std::string error;
            const std::string placed = placeWithoutReplacing(part, album.path(), names[i], error);
            if (!placed.empty())
                lines.push_back("finished the interrupted photo " +
                                (album.path() / placed).string());
            else  // a whole photo is never removed
                lines.push_back("could not finish the interrupted photo " + part.string() + ": " +
                                error);
        }
    }
    return lines;
}

}  // namespace engine
