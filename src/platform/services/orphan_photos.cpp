#include "orphan_photos.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "device.h"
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

// A damaged leftover's part name ("<part>.damaged" or "<part>.damaged-<n>"),
// or empty when the name is not one.
std::string partOfDamaged(const std::string& name) {
    const std::string tag = damagedName("");
    const auto at = name.rfind(tag);
    if (at == std::string::npos || at == 0) return {};
    const std::string tail = name.substr(at + tag.size());
    if (!tail.empty()) {
        if (tail.size() < 2 || tail.size() > 4 || tail.front() != '-') return {};
        for (std::size_t i = 1; i < tail.size(); ++i)
            if (tail[i] < '0' || tail[i] > '9') return {};
    }
    return name.substr(0, at);
}

bool isOurs(const std::string& partName, const OwnName& ours, std::string& name, long& pid) {
    return parseTemporaryPhotoName(partName, name, pid) && ours && ours(name);
}

// Keeps the newest few damaged leftovers of ours; older ones go (a folder
// moved aside is left where it is: its insides are not ours to judge).
void pruneDamaged(const std::filesystem::path& album, const OwnName& ours, std::vector<std::string>& lines) {
    struct Leftover {
        std::filesystem::path path;
        struct timespec modified{};
    };
    std::vector<Leftover> leftovers;
    std::error_code ec;
    std::filesystem::directory_iterator entries(album, ec);
    if (ec) return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string part = partOfDamaged(name);
        std::string photo;
        long pid = 0;
        if (part.empty() || !isOurs(part, ours, photo, pid)) continue;
        struct stat st{};
        if (::lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        leftovers.push_back({entry.path(), st.st_mtim});
    }
    if (leftovers.size() <= kDamagedKept) return;
    std::sort(leftovers.begin(), leftovers.end(), [](const Leftover& a, const Leftover& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec > b.modified.tv_nsec;
        return a.path > b.path;
    });
    for (std::size_t i = kDamagedKept; i < leftovers.size(); ++i) {
        // The entry itself: a link goes, never what it points at.
        if (::unlink(leftovers[i].path.c_str()) == 0)
            lines.push_back("removed the old damaged photo " + leftovers[i].path.string() + " (the newest " +
                            std::to_string(kDamagedKept) + " are kept)");
        else if (errno != ENOENT)
            lines.push_back("could not remove the old damaged photo " + leftovers[i].path.string() + ": " +
                            std::strerror(errno));
    }
}

}  // namespace

OwnName photosNamedLike(const std::string& photoName) {
    const NumberedName kind = NumberedName::of(photoName);
    return [kind](const std::string& name) {
        const NumberedName n = NumberedName::of(name);
        return n.numbered && kind.numbered && n.prefix == kind.prefix && n.suffix == kind.suffix &&
               isSafeGalleryName(name);
    };
}

std::string damagedName(const std::string& partName) {
    return partName + ".damaged";
}

std::vector<std::string> recoverInterruptedPhotos(const std::filesystem::path& album, const OwnName& ours) {
    std::vector<std::string> lines;
    std::error_code ec;
    // The album itself, never through a link to somewhere else.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(album, ec))) return lines;
    std::filesystem::directory_iterator entries(album, ec);
    if (ec) return lines;
    // Listed first: a part moved aside or finished is a new entry of the folder.
    std::vector<std::filesystem::path> parts;
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        std::string name;
        long pid = 0;
        if (!isOurs(entry.path().filename().string(), ours, name, pid)) continue;
        if (!processGone(pid)) continue;  // still being written
        parts.push_back(entry.path());
        names.push_back(std::move(name));
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::filesystem::path& part = parts[i];
        const std::optional<std::string> why = whyNotWhole(part);
        if (!why) continue;
        if (!why->empty()) {
            lines.push_back(moveAside(part, album, *why));
            continue;
        }
        std::string error;
        const std::string placed = placeWithoutReplacing(part, album, names[i], error);
        if (!placed.empty())
            lines.push_back("finished the interrupted photo " + (album / placed).string());
        else  // a whole photo is never removed
            lines.push_back("could not finish the interrupted photo " + part.string() + ": " + error);
    }
    pruneDamaged(album, ours, lines);
    return lines;
}

}  // namespace engine
