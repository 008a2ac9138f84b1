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

namespace {

// The numbers of an album's photos of one kind, lowest first, each with the
// name of a file that holds it (for the log).
struct Taken {
    std::vector<NumberedListing::File> files;  // sorted by number, one a number

    explicit Taken(const NumberedListing& listing) : files(listing.files) {
        std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return a.number != b.number ? a.number < b.number : a.name < b.name;
        });
        files.erase(std::unique(files.begin(), files.end(),
                                [](const auto& a, const auto& b) { return a.number == b.number; }),
                    files.end());
    }
    void add(std::uint64_t number, const std::string& name) {
        const auto at = std::lower_bound(files.begin(), files.end(), number,
                                         [](const auto& f, std::uint64_t n) { return f.number < n; });
        if (at == files.end() || at->number != number) files.insert(at, {number, name});
    }
    // The lowest number from `from` on that no photo has.
    std::optional<std::uint64_t> lowestFreeFrom(std::uint64_t from) const {
        auto at = std::lower_bound(files.begin(), files.end(), from,
                                   [](const auto& f, std::uint64_t n) { return f.number < n; });
        for (std::uint64_t n = from;; ++n, ++at) {
            if (at == files.end() || at->number != n) return n;
            if (n == kMaxNumber) return std::nullopt;
        }
    }
};

// The number a photo asked for as `asked` takes: its own while no photo is
// numbered as high, else the one after the highest (the album's order,
// newest highest); where that passes the top, the lowest free one from its
// own on, then from 0. `why` says why it is not the asked one.
std::optional<std::uint64_t> chooseNumber(std::uint64_t asked, const Taken& taken, std::string& why) {
    why.clear();
    if (taken.files.empty() || taken.files.back().number < asked) return asked;
    const NumberedListing::File& highest = taken.files.back();
    if (highest.number < kMaxNumber) {
        why = "after " + highest.name + ", the newest photo in the album";
        return highest.number + 1;
    }
    why = highest.name + " holds the top number, so the lowest free one";
    if (auto n = taken.lowestFreeFrom(asked)) return n;
    return taken.lowestFreeFrom(0);
}

// How many names taken meanwhile one listing steps past before the album is
// listed again, and how many listings a write tries.
constexpr int kProbesPerListing = 100;
constexpr int kListings = 20;

std::string placeNumbered(const std::filesystem::path& temporary, const std::filesystem::path& folder,
                          const std::string& name, const NumberedName& kind, std::string& error,
                          std::string* note) {
    std::vector<std::string> takenMeanwhile;
    std::string firstWhy;
    bool chosen = false;
    for (int listing = 0; listing < kListings; ++listing) {
        // An album we cannot read might hold this very name, or higher ones:
        // nothing is numbered over it.
        const NumberedListing listed = listNumbered(folder, kind);
        if (!listed.listed) {
            error = "the album is unknown (" + listed.error + "), so nothing is saved into it";
            return {};
        }
        Taken taken(listed);
        for (int probe = 0; probe < kProbesPerListing; ++probe) {
            std::string why;
            const std::optional<std::uint64_t> number = chooseNumber(kind.number, taken, why);
            if (!number) {
                error = "no free name for " + name + " in " + folder.string() + ": every number is taken";
                return {};
            }
            if (!chosen) {
                chosen = true;
                firstWhy = why;
            }
            const std::string candidate = kind.with(*number);
            const int result = placeOnce(temporary, folder / candidate);
            if (result == 0) {
                if (note && candidate != name) {
                    *note = name + ": saved as " + candidate;
                    if (!firstWhy.empty()) *note += ", " + firstWhy;
                    if (!takenMeanwhile.empty()) {
                        *note += firstWhy.empty() ? ", " : "; ";
                        for (std::size_t i = 0; i < takenMeanwhile.size() && i < 3; ++i)
                            *note += (i ? ", " : "") + takenMeanwhile[i];
                        if (takenMeanwhile.size() > 3) *note += " and " + std::to_string(takenMeanwhile.size() - 3) + " more";
                        *note += takenMeanwhile.size() == 1 ? " was taken meanwhile" : " were taken meanwhile";
                    }
                }
                return candidate;
            }
            if (result != EEXIST) {
                error = "cannot move it into place as " + (folder / candidate).string() + ": " +
                        std::strerror(result);
                return {};
            }
            // Written there since the listing (another game, a copy): the next free one.
            takenMeanwhile.push_back(candidate);
            taken.add(*number, candidate);
        }
    }
    error = "no free name for " + name + " in " + folder.string() + ": " +
            std::to_string(takenMeanwhile.size()) + " names were taken while it was being placed";
    return {};
}

}  // namespace

std::string placeWithoutReplacing(const std::filesystem::path& temporary,
                                  const std::filesystem::path& folder, const std::string& name,
                                  std::string& error, std::string* note) {
    const NumberedName kind = NumberedName::of(name);
    if (kind.numbered) return placeNumbered(temporary, folder, name, kind, error, note);
    // Not numbered: "name.png", then "name-2.png", "name-3.png", ...
    std::string candidate = name;
    for (std::uint64_t next = 2; next < 2 + kMaxProbes; ++next) {
        const int result = placeOnce(temporary, folder / candidate);
        if (result == 0) {
            if (note && candidate != name) *note = name + " was taken; saved as " + candidate;
            return candidate;
        }
        if (result != EEXIST) {
            error = "cannot move it into place as " + (folder / candidate).string() + ": " +
                    std::strerror(result);
            return {};
        }
        candidate = kind.with(next);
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
