#include "gallery_album.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "device.h"

namespace engine {

namespace {

// Nineteen digits could pass the top of 64 bits; photo numbers never get there.
constexpr std::size_t kMaxDigits = 18;
constexpr std::uint64_t kMaxNumber = kMaxPhotoNumber;
// How many taken names one write steps past before it gives up.
constexpr int kMaxProbes = 10000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

NumberedName NumberedName::of(const std::string& name) {
    NumberedName n;
    const auto dot = name.rfind('.');
    const std::size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
    n.suffix = name.substr(stemEnd);
    std::size_t start = stemEnd;
    while (start > 0 && isDigit(name[start - 1])) --start;
    if (start == stemEnd || stemEnd - start > kMaxDigits) {
        // Not numbered: the next free ones are "name-2.png", "name-3.png", ...
        n.prefix = name.substr(0, stemEnd) + "-";
        return n;
    }
    n.prefix = name.substr(0, start);
    for (std::size_t i = start; i < stemEnd; ++i) n.number = n.number * 10 + (name[i] - '0');
    n.numbered = true;
    return n;
}

std::string NumberedName::with(std::uint64_t n) const { return prefix + std::to_string(n) + suffix; }

NumberedListing listNumbered(const std::filesystem::path& folder, const NumberedName& kind) {
    NumberedListing listing;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        listing.error = "cannot list " + folder.string() + ": " + ec.message();
        return listing;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.size() <= kind.prefix.size() + kind.suffix.size()) continue;
        if (name.compare(0, kind.prefix.size(), kind.prefix) != 0) continue;
        if (name.compare(name.size() - kind.suffix.size(), kind.suffix.size(), kind.suffix) != 0) continue;
        const std::string digits =
            name.substr(kind.prefix.size(), name.size() - kind.prefix.size() - kind.suffix.size());
        if (digits.empty() || digits.size() > kMaxDigits ||
            !std::all_of(digits.begin(), digits.end(), isDigit))
            continue;
        listing.files.push_back({std::stoull(digits), name});
    }
    // A listing that broke off half-way is as unknown as one never started.
    if (ec) {
        listing.error = "cannot list " + folder.string() + ": " + ec.message();
        listing.files.clear();
        return listing;
    }
    listing.listed = true;
    return listing;
}

namespace {

// 0 when placed, EEXIST when the name is taken, another errno on failure.
int placeOnce(const std::filesystem::path& temporary, const std::filesystem::path& target) {
#ifdef __EMSCRIPTEN__
    // A page's files live in its own memory and only this thread writes
    // them, so a look before the rename cannot be raced; there is neither
    // renameat2 nor link there.
    struct stat existing{};
    if (::lstat(target.c_str(), &existing) == 0) return EEXIST;
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
#else
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without it: a hard link never replaces either.
    if (::link(temporary.c_str(), target.c_str()) != 0) return errno;
    ::unlink(temporary.c_str());
    return 0;
#endif
}

}  // namespace

std::string placeWithoutReplacing(const std::filesystem::path& temporary,
                                  const std::filesystem::path& folder, const std::string& name,
                                  std::string& error) {
    const NumberedName kind = NumberedName::of(name);
    std::uint64_t next = 2;  // an unnumbered name's first other choice
    if (kind.numbered) {
        // An album we cannot read might hold this very name, or higher ones:
        // nothing is numbered over it.
        const NumberedListing listing = listNumbered(folder, kind);
        if (!listing.listed) {
            error = "the album is unknown (" + listing.error + "), so nothing is saved into it";
            return {};
        }
        next = kind.number;
        for (const auto& file : listing.files)
            next = std::max(next, std::min(file.number, kMaxNumber - 1) + 1);
    }
    std::string candidate = kind.numbered ? kind.with(next) : name;
    for (int probe = 0; probe < kMaxProbes; ++probe) {
        const int result = placeOnce(temporary, folder / candidate);
        if (result == 0) return candidate;
        if (result != EEXIST) {
            error = "cannot move it into place as " + (folder / candidate).string() + ": " +
                    std::strerror(result);
            return {};
        }
        if (next >= kMaxNumber) break;
        candidate = kind.with(kind.numbered ? ++next : next++);
    }
    error = "no free name for " + name + " in " + folder.string();
    return {};
}

std::string temporaryPhotoName(const std::string& name, long pid, unsigned counter) {
    return "." + name + ".part" + std::to_string(pid) + "-" + std::to_string(counter);
}

bool parseTemporaryPhotoName(const std::string& temporary, std::string& name, long& pid) {
    if (temporary.size() < 2 || temporary.front() != '.') return false;
    const auto part = temporary.rfind(".part");
    if (part == std::string::npos || part <= 1) return false;
    const std::string tail = temporary.substr(part + 5);
    const auto dash = tail.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= tail.size() || dash > 9) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (i != dash && !isDigit(tail[i])) return false;
    name = temporary.substr(1, part - 1);
    pid = std::stol(tail.substr(0, dash));
    return isSafeGalleryName(name);
}

}  // namespace engine
