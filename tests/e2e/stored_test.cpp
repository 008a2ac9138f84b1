// The real game over what it keeps between launches: every stored key under
// its own name and type after play-throughs, a seed of its own each launch
// that --seed replays, a read-only data folder, and bytes from files and
// names that reach the terminal and the log only made printable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/prefstore.h"

namespace {

namespace fs = std::filesystem;

fs::path freshDir(const std::string& name) {
    fs::path dir = fs::path(VESTALO_BINARY_DIR) / "e2e-stored" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Ran {
    int status = -1;  // the exit status; -1 killed, 99 the read-only folder could not be made
    std::string out, err;
};

constexpr int kCannotMakeReadOnly = 99;

// Makes `dir` read-only for this process and what it starts: a read-only
// mount of it in a mount namespace of its own for root (whom permissions do
// not stop), its permissions otherwise.
bool readOnlyHere(const fs::path& dir) {
    if (::geteuid() != 0) return ::chmod(dir.c_str(), 0555) == 0;
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Runs the game (no shell) with these arguments; its output and errors are kept.
Ran play(const std::vector<std::string>& args, const fs::path& scratch, const fs::path& readOnly = {}) {
    const fs::path outFile = scratch / "stdout.txt", errFile = scratch / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(300);
        if (!readOnly.empty() && !readOnlyHere(readOnly)) ::_exit(kCannotMakeReadOnly);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(98);
        std::vector<std::string> all = {VESTALO_GAME};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execv(argv[0], argv.data());
        ::_exit(97);
    }
    Ran ran;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!readOnly.empty() && ::geteuid() != 0) ::chmod(readOnly.c_str(), 0755);
    ran.out = readAll(outFile);
    ran.err = readAll(errFile);
    return ran;
}

std::vector<std::string> autoplay(const fs::path& data, const fs::path& gallery, int runs) {
    return {"--headless", "--autoplay", "--runs",   std::to_string(runs),   "--size",
            "1280x720",   "--data-dir", data.string(), "--gallery-dir", gallery.string()};
}

std::vector<std::string> withSeed(std::vector<std::string> args, const std::string& seed) {
    args.push_back("--seed");
    args.push_back(seed);
    return args;
}

int photosIn(const fs::path& album) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(album, ec))
        if (e.path().extension() == ".png" && e.path().filename().string()[0] != '.') ++n;
    return n;
}

// Every stored key, spelt here as the game's files have always spelt them
// (not through the game's own names for them), with its type and the
// values a finished play-through leaves.
enum class Type { integer, real, text };
struct Key {
    const char* name;
    Type type;
    std::set<std::string> values;  // empty: any of its type (checked below)
};
const Key kKeys[] = {
    {"FirstTime", Type::text, {"no"}},
    {"new", Type::text, {"no"}},
    {"complete", Type::text, {"yes"}},
    {"Dress", Type::text, {}},
    {"Skirt", Type::text, {}},
    {"Hairs", Type::text, {}},
    {"Color", Type::text, {"col1", "col2", "col3", "col4"}},
    {"countop", Type::integer, {"0", "1", "2"}},
    {"countch", Type::integer, {"0", "1"}},
    {"petnu", Type::integer, {"1", "2", "3", "4", "5", "6"}},
    {"flashes", Type::text, {"yes", "no"}},
    {"LastImage", Type::integer, {"2"}},
    {"Vibration", Type::integer, {"1"}},
    {"sound", Type::text, {"yes"}},
    {"music", Type::text, {"yes"}},
    {"first_term_policy", Type::integer, {"0", "1"}},
    {"CameraSize", Type::real, {}},
};

std::string shown(const engine::PrefStore::Value& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) return std::to_string(*f);
    return std::get<std::string>(v);
}

TEST(StoredKeys, TwoPlayThroughsLeaveTheSeventeenKeysUnderTheirNamesAndTypes) {
    const fs::path root = freshDir("keys"), data = root / "data", gallery = root / "gallery";
    fs::create_directories(data);
    // No screen writes "Vibration": a phone's store may hold it, and it stays.
    std::ofstream(data / "prefs.txt", std::ios::binary) << "vestalo-prefs 1\ni Vibration=1\n";
    // A seed whose play-throughs pick a pet, so "petnu" is written.
    const Ran ran = play(withSeed(autoplay(data, gallery, 2), "11"), root);
    ASSERT_EQ(ran.status, 0) << ran.err;
    ASSERT_NE(ran.out.find("run 2 played through"), std::string::npos) << ran.out;
    engine::PrefStore store(data / "prefs.txt");
    std::set<std::string> expected, stored;
    for (const Key& k : kKeys) expected.insert(k.name);
    for (const auto& [name, value] : store.entries()) stored.insert(name);
    EXPECT_EQ(stored, expected) << "no other key, none missing";
    for (const Key& k : kKeys) {
        SCOPED_TRACE(k.name);
        const auto it = store.entries().find(k.name);
        ASSERT_NE(it, store.entries().end());
        const engine::PrefStore::Value& v = it->second;
        switch (k.type) {
            case Type::integer: EXPECT_TRUE(std::holds_alternative<std::int32_t>(v)); break;
            case Type::real: EXPECT_TRUE(std::holds_alternative<float>(v)); break;
            case Type::text: EXPECT_TRUE(std::holds_alternative<std::string>(v)); break;
        }
        if (!k.values.empty()) {
            EXPECT_TRUE(k.values.count(shown(v))) << shown(v);
        } else if (k.type == Type::real) {
            EXPECT_GT(std::get<float>(v), 0.0f);
        } else {
            EXPECT_FALSE(std::get<std::string>(v).empty());
        }
    }
    EXPECT_EQ(photosIn(gallery / "Kelvaro"), 2);
    // "Vibration" is only ever read: the 1 stored under that name is what
    // makes the photo vibrate (logged).
    EXPECT_NE(readAll(data / "vestalo.log").find("[debug] Vibrate\n"), std::string::npos);
}

TEST(StoredKeys, WithoutVibrationStoredNothingVibrates) {
    const fs::path root = freshDir("keys-no-vibration"), data = root / "data", gallery = root / "gallery";
    const Ran ran = play(withSeed(autoplay(data, gallery, 1), "11"), root);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_FALSE(engine::PrefStore(data / "prefs.txt").hasKey("Vibration")) << "never written";
    EXPECT_EQ(readAll(data / "vestalo.log").find("Vibrate"), std::string::npos);
}

// "vestalo: seed 123; --seed 123 plays this again", once a launch.
std::vector<std::string> seedsSaid(const std::string& err) {
    const std::string start = "vestalo: seed ", end = " plays this again";
    std::vector<std::string> seeds;
    for (std::size_t at = err.find(start); at != std::string::npos; at = err.find(start, at + 1)) {
        const std::string line = err.substr(at, err.find('\n', at) - at);
        const std::string seed = line.substr(start.size(), line.find_first_not_of("0123456789", start.size()) - start.size());
        EXPECT_FALSE(seed.empty()) << line;
        EXPECT_NE(line.find("; --seed " + seed + end), std::string::npos) << line;
        seeds.push_back(seed);
    }
    return seeds;
}

// What the seed decides in a play-through: its taps, reshuffles and pet. The
// frame count is left out: the photo's save reports back from the writer's
// thread, a frame or two sooner or later, and the autoplay waits for it.
std::string playedThrough(const std::string& out) {
    const auto at = out.find("autoplay: run 1 played through");
    if (at == std::string::npos) return {};
    std::string line = out.substr(at, out.find(';', at) - at);
    const auto frames = line.find(" in ");
    const auto choices = line.find(" frames ", frames == std::string::npos ? 0 : frames);
    if (frames != std::string::npos && choices != std::string::npos) line.erase(frames, choices + 7 - frames);
    return line;
}

TEST(Seeds, EachLaunchDrawsItsOwnSaysItAndTheSeedReplaysIt) {
    const fs::path root = freshDir("seeds");
    struct Launch {
        const char* what;
        std::string seed;  // empty: none given
        std::string out, said;
    };
    std::vector<Launch> launches = {{"first", "", "", ""}, {"second, at once", "", "", ""}, {"third, at once", "", "", ""}};
    for (Launch& l : launches) {
        SCOPED_TRACE(l.what);
        // Fresh folders each time, so only the seed tells the launches apart.
        const fs::path data = root / "data", gallery = root / "gallery";
        fs::remove_all(data);
        fs::remove_all(gallery);
        const Ran ran = play(autoplay(data, gallery, 1), root);
        ASSERT_EQ(ran.status, 0) << ran.err;
        const auto seeds = seedsSaid(ran.err);
        ASSERT_EQ(seeds.size(), 1u) << ran.err;
        l.said = seeds[0];
        l.out = playedThrough(ran.out);
        ASSERT_FALSE(l.out.empty()) << ran.out;
    }
    EXPECT_EQ(std::set<std::string>({launches[0].said, launches[1].said, launches[2].said}).size(), 3u)
        << "launches in the same second draw alike";
    for (const Launch& l : launches) {
        SCOPED_TRACE(std::string("replaying the ") + l.what);
        const fs::path data = root / "data", gallery = root / "gallery";
        fs::remove_all(data);
        fs::remove_all(gallery);
        const Ran ran = play(withSeed(autoplay(data, gallery, 1), l.said), root);
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(seedsSaid(ran.err), std::vector<std::string>{l.said});
        EXPECT_EQ(playedThrough(ran.out), l.out) << "the same seed plays the same play-through";
    }
}

std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = readAll(e.path());
    return files;
}

// A data folder the game may not write in: it plays on, says so once,
// keeps its progress in memory, saves its photos, and writes nothing there.
TEST(ReadOnlyDataFolder, PlaysOnWithItsProgressInMemoryAndSavesPhotos) {
    struct Case {
        const char* what;
        std::string prefs;  // "" for none
    };
    for (const Case& c : {Case{"empty", ""}, Case{"with progress", "vestalo-prefs 1\ni LastImage=5\ns FirstTime=no\ns new=no\n"},
                          Case{"with damaged progress", "vestalo-prefs 1\ni LastImage=5\ni broken=x\n"}}) {
        SCOPED_TRACE(c.what);
        const fs::path root = freshDir(std::string("read-only-") + c.what), data = root / "data",
                       gallery = root / "gallery";
        fs::create_directories(data);
        if (!c.prefs.empty()) std::ofstream(data / "prefs.txt", std::ios::binary) << c.prefs;
        const auto before = filesIn(data);
        const Ran ran = play(withSeed(autoplay(data, gallery, 2), "5"), root, data);
        if (ran.status == kCannotMakeReadOnly) GTEST_SKIP() << "no read-only folder can be made here";
        EXPECT_EQ(ran.status, 0) << ran.err;
        const std::string said = "read-only; progress is kept in memory only";
        const auto first = ran.err.find(said);
        EXPECT_NE(first, std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find(said, first + 1), std::string::npos) << "said once: " << ran.err;
        EXPECT_EQ(ran.err.find("remove it"), std::string::npos) << ran.err;
        EXPECT_EQ(filesIn(data), before) << "nothing written, moved or removed there";
        EXPECT_EQ(photosIn(gallery / "Kelvaro"), 2) << ran.out;
        // The progress held from one play-through to the next: two photos, two numbers.
        const int first_number = c.prefs.find("LastImage=5") != std::string::npos ? 5 : 0;
        EXPECT_TRUE(fs::exists(gallery / "Kelvaro" / ("Vestalo" + std::to_string(first_number) + ".png")));
        EXPECT_TRUE(fs::exists(gallery / "Kelvaro" / ("Vestalo" + std::to_string(first_number + 1) + ".png")));
    }
}

// The bytes no terminal may be sent as they are: ESC and other controls, C1
// controls, bytes that are not UTF-8.
bool printable(const std::string& text, std::string& why) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b < 0x20 && b != '\n') || b == 0x7f) {
            why = "control byte " + std::to_string(b) + " at " + std::to_string(i);
            return false;
        }
        if (b == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            why = "a C1 control at " + std::to_string(i);
            return false;
        }
        if (b == 0xff || b == 0xfe) {
            why = "a byte that is not UTF-8 at " + std::to_string(i);
            return false;
        }
    }
    return true;
}

TEST(TextOut, BytesFromFilesAndNamesReachTheTerminalAndTheLogEscaped) {
    struct Case {
        const char* what;
        std::string settings;  // the settings file's text
        std::string galleryName;  // the pictures folder's last name
        const char* escaped;  // how the worst of it shows
    };
    const Case cases[] = {
        {"an escape in a settings key", "\x1b]0;owned\x07\x1b[2J = 1\n", "gallery", "\\x1b]0;owned\\x07"},
        {"bytes that are not UTF-8 and a C1 control in a settings key", "\xff\xfe\xc2\x9b" "31m = 1\n", "gallery",
         "\\xff\\xfe\\xc2\\x9b31m"},
        {"an escape in the pictures folder's name", "", "gal\x1b[31mlery\xff", "gal\\x1b[31mlery\\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = freshDir(std::string("text-out-") + std::to_string(&c - cases)), data = root / "data",
                       gallery = root / c.galleryName;
        fs::create_directories(data);
        if (!c.settings.empty()) std::ofstream(data / "settings.ini", std::ios::binary) << c.settings;
        const Ran ran = play(withSeed(autoplay(data, gallery, 1), "3"), root);
        EXPECT_EQ(ran.status, 0) << ran.err;
        std::string why;
        EXPECT_TRUE(printable(ran.err, why)) << why;
        EXPECT_TRUE(printable(ran.out, why)) << why;
        EXPECT_TRUE(printable(readAll(data / "vestalo.log"), why)) << why;
        EXPECT_NE((ran.err + ran.out).find(c.escaped), std::string::npos) << "shown, escaped: " << ran.err << ran.out;
    }
}

}  // namespace
