// Odd things anyone can put where the game keeps a file, for the tests that
// check every file the game opens: a FIFO, a link to a device, a directory,
// a symbolic link and a hard link to a victim (a file of somebody else's,
// whose bytes must never change), a file over the kind's size limit, and an
// empty file. Each test makes them at its own path and says what its opener
// must do with each (header only).
//
//   for (const OddFile& odd : oddFiles()) {
//       OddPlace place(dir, "prefs.txt");
//       odd.make(place, limit);
//       ... open place.path ...
//       EXPECT_EQ(checksum(place.victim), place.victimSum);
//   }
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace engine::odd {

// FNV-1a over a file's bytes, as hex ("missing" when it cannot be read).
inline std::string checksum(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "missing";
    std::uint64_t h = 14695981039346656037ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        h ^= static_cast<unsigned char>(*it);
        h *= 1099511628211ull;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (int shift = 60; shift >= 0; shift -= 4) out += hex[(h >> shift) & 0xf];
    return out;
}

// Where one odd thing goes, and its victim beside it in a folder of its own.
struct OddPlace {
    std::filesystem::path path;
    std::filesystem::path victim;
    std::string victimSum;
    OddPlace(const std::filesystem::path& dir, const std::string& name) {
        std::filesystem::create_directories(dir / "victim");
        path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        victim = dir / "victim" / "diary.txt";
        std::ofstream(victim, std::ios::binary) << "Dear diary, nobody may change this file.\n";
        victimSum = checksum(victim);
    }
};

struct OddFile {
    const char* name;  // a test name: letters only
    enum class Is { fifo, deviceLink, directory, symlinkToVictim, hardLinkToVictim, oversized, empty } is;

    // Makes it at place.path; `limit` is the opener's size limit in bytes.
    bool make(const OddPlace& place, std::uint64_t limit) const {
        namespace fs = std::filesystem;
        std::error_code ec;
        switch (is) {
            case Is::fifo: return ::mkfifo(place.path.c_str(), 0644) == 0;
            case Is::deviceLink: fs::create_symlink("/dev/zero", place.path, ec); return !ec;
            case Is::directory: fs::create_directories(place.path / "inside", ec); return !ec;
            case Is::symlinkToVictim: fs::create_symlink(place.victim, place.path, ec); return !ec;
            case Is::hardLinkToVictim: fs::create_hard_link(place.victim, place.path, ec); return !ec;
            case Is::oversized: {
                // Sparse: a limit of hundreds of megabytes costs no disk.
                { std::ofstream(place.path, std::ios::binary) << "\x89PNG\r\n\x1a\n"; }
                fs::resize_file(place.path, limit + 1, ec);
                return !ec;
            }
            case Is::empty: { std::ofstream(place.path, std::ios::binary); return true; }
        }
        return false;
    }
    // Whether what is there is a plain file of its own (the openers may read
    // or write it), as against something they must refuse to write into.
    bool plainFile() const { return is == Is::oversized || is == Is::empty; }
};

inline void PrintTo(const OddFile& odd, std::ostream* out) { *out << odd.name; }

inline const std::vector<OddFile>& oddFiles() {
    static const std::vector<OddFile> all = {
        {"Fifo", OddFile::Is::fifo},
        {"DeviceLink", OddFile::Is::deviceLink},
        {"Directory", OddFile::Is::directory},
        {"SymlinkToVictim", OddFile::Is::symlinkToVictim},
        {"HardLinkToVictim", OddFile::Is::hardLinkToVictim},
        {"Oversized", OddFile::Is::oversized},
        {"Empty", OddFile::Is::empty},
    };
    return all;
}

// For INSTANTIATE_TEST_SUITE_P's name generator.
struct OddFileName {
    template <class Info>
    std::string operator()(const Info& info) const { return info.param.name; }
};

}  // namespace engine::odd
