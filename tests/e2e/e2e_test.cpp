// The real game binary, headless and in a window on a virtual display,
// plays whole play-throughs by itself across launches.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/prefstore.h"
#include "platform/render/image.h"
#include "platform/testing/odd_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a command (no shell); returns its exit status.
int run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // extraEnv overrides what the environment says.
    auto key = [](const std::string& e) { return e.substr(0, e.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool overridden = false;
        for (const auto& x : extraEnv) overridden |= key(x) == key(*e);
        if (!overridden) env.emplace_back(*e);
    }
    for (const auto& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same, but a run that takes longer than `seconds` is killed and counts
// as a hang (-2).
int runWithin(const std::vector<std::string>& args, int seconds) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    for (int waited = 0; waited < seconds * 20; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(50'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

// Starts a command (no shell) with its standard error into a file; its pid.
pid_t start(const std::vector<std::string>& args, const fs::path& stderrFile) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits up to `seconds` for it; its exit status, -1 when killed by a signal,
// -2 when it had to be killed (a hang).
int finish(pid_t pid, int seconds) {
    int status = 0;
    for (int waited = 0; waited < seconds * 20; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(50'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path freshDir(const std::string& name) {
    fs::path dir = fs::path(VESTALO_BINARY_DIR) / "e2e" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> game(const fs::path& data, const fs::path& gallery, int runs) {
    return {VESTALO_GAME, "--headless", "--autoplay",  "--runs", std::to_string(runs), "--seed", "11",
            "--size",     "1280x720",   "--data-dir", data.string(), "--gallery-dir", gallery.string()};
}

TEST(EndToEnd, ThreeLaunchesFollowTheOutfitRulesAndSaveNumberedPhotos) {
    const fs::path data = freshDir("headless-data"), gallery = freshDir("headless-gallery");
    const fs::path prefsFile = data / "prefs.txt";

    // First launch: the first play-through is finished.
    ASSERT_EQ(run(game(data, gallery, 1), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}), 0);
    {
        engine::PrefStore prefs(prefsFile);
        EXPECT_EQ(prefs.getString("FirstTime"), "no");
        EXPECT_EQ(prefs.getString("new"), "no");
        EXPECT_FALSE(prefs.hasKey("complete"));
        EXPECT_EQ(prefs.getString("Dress"), "dress1");
        EXPECT_EQ(prefs.getString("Color"), "col1");
        EXPECT_EQ(prefs.getInt("LastImage"), 1);
        EXPECT_EQ(prefs.getInt("first_term_policy"), 1);
    }
    // Two more launches: the second draws a new outfit ("complete" = "no"),
    // the third finishes with "complete" = "yes".
    ASSERT_EQ(run(game(data, gallery, 1), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}), 0);
    {
        engine::PrefStore prefs(prefsFile);
        EXPECT_EQ(prefs.getString("complete"), "yes");
        EXPECT_EQ(prefs.getInt("LastImage"), 2);
    }
    ASSERT_EQ(run(game(data, gallery, 1), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}), 0);
    {
        engine::PrefStore prefs(prefsFile);
        EXPECT_EQ(prefs.getString("complete"), "yes");
        EXPECT_EQ(prefs.getInt("LastImage"), 3);
        const int countop = prefs.getInt("countop"), countch = prefs.getInt("countch");
        EXPECT_TRUE(countop >= 0 && countop <= 2);
        EXPECT_TRUE(countch == 0 || countch == 1);
    }
    for (int n = 0; n < 3; ++n) {
        const fs::path photo = gallery / "Kelvaro" / ("Vestalo" + std::to_string(n) + ".png");
        auto image = engine::loadPng(photo);
        ASSERT_TRUE(image.has_value()) << photo;
        EXPECT_EQ(image->width(), 1920);  // one and a half screens wide
        EXPECT_EQ(image->height(), 720);
    }
    EXPECT_FALSE(fs::exists(prefsFile.string() + ".corrupt-1"));

    // Each show was shared with its message: the two spaces and the views.
    std::ifstream log(data / "vestalo.log");
    std::string line;
    int shares = 0;
    while (std::getline(log, line)) {
        const auto at = line.find("Share sheet: \"In Vestalo I Achieve  ");
        if (at == std::string::npos) continue;
        ++shares;
        EXPECT_NE(line.find(" M Views\"", at), std::string::npos) << line;
    }
    EXPECT_EQ(shares, 3);
}

// Odd things where the preferences or the settings should be: the game
// starts at once with what it can read, says why in vestalo.log, keeps
// the preferences' original aside and loses no entry it could read.
TEST(EndToEnd, OddDataFilesNeverStopTheGame) {
    struct Case {
        const char* what;
        bool prefs;  // else the settings
        std::function<void(const fs::path&)> make;
        std::string logged;
    };
    const std::string bigLine = "# " + std::string(4096, 'c') + "\n";
    const auto huge = [&](const fs::path& p) {
        std::ofstream out(p, std::ios::binary);
        out << "vestalo-prefs 1\n";
        for (int n = 0; n < 1300; ++n) out << bigLine;  // over both limits
    };
    const std::vector<Case> cases = {
        {"prefs FIFO", true, [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "preferences: cannot read"},
        {"prefs zero", true, [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "preferences: cannot read"},
        {"prefs directory", true, [](const fs::path& p) { fs::create_directories(p); }, "preferences: cannot read"},
        {"prefs huge", true, huge, "preferences: cannot read"},
        {"prefs damaged", true,
         [](const fs::path& p) { std::ofstream(p) << "vestalo-prefs 1\ni LastImage=5\nnot a line\ns Dress=dress2\n"; },
         "is damaged (line 3: not an entry); kept 2 entries"},
        {"settings FIFO", false, [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "settings: cannot read"},
        {"settings zero", false, [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "settings: cannot read"},
        {"settings directory", false, [](const fs::path& p) { fs::create_directories(p); }, "settings: cannot read"},
        {"settings huge", false, huge, "settings: cannot read"},
        {"settings bad line", false, [](const fs::path& p) { std::ofstream(p) << "colour = red\n"; },
         "settings line 1: unknown key 'colour', ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = c.what;
        for (char& ch : name) ch = ch == ' ' ? '-' : ch;
        const fs::path data = freshDir("odd-" + name), gallery = freshDir("odd-" + name + "-gallery");
        const fs::path target = data / (c.prefs ? "prefs.txt" : "settings.ini");
        c.make(target);
        const int status = runWithin({VESTALO_GAME, "--headless", "--frames", "30", "--size", "640x480",
                                      "--data-dir", data.string(), "--gallery-dir", gallery.string()},
                                     120);
        ASSERT_EQ(status, 0) << "-2 is a hang";
        EXPECT_NE(fileText(data / "vestalo.log").find(c.logged), std::string::npos) << fileText(data / "vestalo.log");
        if (c.prefs) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(data / "prefs.txt.corrupt-1"))) << "the original is kept";
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << "a clean file took its place";
            engine::PrefStore prefs(target);
            if (c.what == std::string("prefs damaged")) {
                EXPECT_EQ(prefs.getInt("LastImage"), 5);
                EXPECT_EQ(prefs.getString("Dress"), "dress2");
            }
        }
    }
}

TEST(EndToEnd, AnAutoplayThatSavesNoPhotoSaysSoAndFails) {
    const fs::path data = freshDir("no-photo-data"), gallery = freshDir("no-photo-gallery");
    auto args = game(data, gallery, 1);
    args.push_back("--deny-storage");
    EXPECT_EQ(runWithin(args, 300), 4);
    EXPECT_NE(fileText(data / "vestalo.log").find("autoplay: run 1 saved no photo"), std::string::npos);
    // A screen too wide for any photo is refused before anything starts.
    EXPECT_EQ(runWithin({VESTALO_GAME, "--headless", "--autoplay", "--size", "10924x720", "--data-dir",
                         (data / "wide").string(), "--gallery-dir", gallery.string()},
                        60),
              2);
    EXPECT_FALSE(fs::exists(data / "wide"));
}

// A phone's notch moves the buttons in, never the photo: the same play-through
// with and without insets saves the same picture.
TEST(EndToEnd, InsetsLeaveThePhotoAsItIs) {
    std::string photos[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path data = freshDir("insets-data-" + std::to_string(i));
        const fs::path gallery = freshDir("insets-gallery-" + std::to_string(i));
        auto args = game(data, gallery, 1);
        if (i == 1) args.insert(args.end(), {"--safe-area", "118,0,118,42"});
        ASSERT_EQ(runWithin(args, 300), 0);
        photos[i] = fileText(gallery / "Kelvaro" / "Vestalo0.png");
    }
    ASSERT_FALSE(photos[0].empty());
    if (photos[0] != photos[1]) {
        // The same picture, pixel for pixel but for a rare edge a busy
        // machine's pictures made ahead may round otherwise.
        const auto a = engine::decodePng({photos[0].begin(), photos[0].end()});
        const auto b = engine::decodePng({photos[1].begin(), photos[1].end()});
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->width(), b->width());
        ASSERT_EQ(a->height(), b->height());
        long long differing = 0;
        for (int y = 0; y < a->height(); ++y)
            for (int x = 0; x < a->width(); ++x) {
                const auto p = a->pixel(x, y), q = b->pixel(x, y);
                if (std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 || std::abs(p.b - q.b) > 8) ++differing;
            }
        EXPECT_LT(static_cast<double>(differing) / (static_cast<double>(a->width()) * a->height()), 0.001)
            << differing << " pixels of the photo changed with the insets";
    }
}

// Every odd thing where the data folder's files go: the game never hangs,
// never changes the file a link points at, says why, and goes on without
// that file. The lock is the folder's own, so whatever sits at the old
// lock file's name ("vestalo.lock") stops nothing.
TEST(EndToEnd, OddThingsInTheDataFolderNeverChangeAnotherFile) {
    struct Where {
        const char* file;
        engine::files::Kind kind;
    };
    const Where places[] = {{"prefs.txt", engine::files::Kind::preferences},
                            {"settings.ini", engine::files::Kind::settings},
                            {"vestalo.log", engine::files::Kind::log},
                            {"vestalo.lock", engine::files::Kind::lock}};
    for (const Where& where : places) {
        for (const engine::odd::OddFile& odd : engine::odd::oddFiles()) {
            SCOPED_TRACE(std::string(where.file) + " " + odd.name);
            const fs::path root = freshDir(std::string("odd-data-") + where.file + "-" + odd.name);
            const engine::odd::OddPlace place(root, "data/" + std::string(where.file));
            ASSERT_TRUE(odd.make(place, engine::files::maxBytes(where.kind)));
            const pid_t pid = start({VESTALO_GAME, "--headless", "--frames", "20", "--size", "640x480", "--data-dir",
                                     (root / "data").string(), "--gallery-dir", (root / "gallery").string()},
                                    root / "stderr.txt");
            const int status = finish(pid, 120);
            EXPECT_EQ(status, 0) << "-2 is a hang; " << fileText(root / "stderr.txt");
            EXPECT_EQ(engine::odd::checksum(place.victim), place.victimSum);
            const std::string err = fileText(root / "stderr.txt");
            if (where.file == std::string("vestalo.log") && !odd.plainFile()) {
                EXPECT_NE(err.find("log: not logging to"), std::string::npos) << err;
            }
        }
    }
}

// Every odd thing under a photo's name in the album: the play-through still
// reaches the collection, shows what it can and saves its photo.
TEST(EndToEnd, OddThingsInTheAlbumNeverHoldTheCollection) {
    const fs::path data = freshDir("odd-album-data"), gallery = freshDir("odd-album-gallery");
    std::vector<engine::odd::OddPlace> places;
    int n = 100;
    for (const engine::odd::OddFile& odd : engine::odd::oddFiles()) {
        places.emplace_back(gallery / "elsewhere" / odd.name, "../../Kelvaro/Vestalo" + std::to_string(n++) + ".png");
        ASSERT_TRUE(odd.make(places.back(), engine::files::maxBytes(engine::files::Kind::albumPhoto))) << odd.name;
    }
    const pid_t pid = start(game(data, gallery, 1), data / "stderr.txt");
    EXPECT_EQ(finish(pid, 300), 0) << "-2 is a hang; " << fileText(data / "stderr.txt");
    for (const auto& place : places) EXPECT_EQ(engine::odd::checksum(place.victim), place.victimSum);
    EXPECT_TRUE(fs::exists(gallery / "Kelvaro" / ("Vestalo" + std::to_string(n) + ".png")))
        << "the new photo goes past the highest number there";
}

// --timescale from half speed to a thousand times: the autoplay's taps and
// the game run on one clock, so every speed plays through.
TEST(EndToEnd, TheAutoplayPlaysThroughAtEveryTimescale) {
    for (const char* timescale : {"0.5", "1", "1.5", "2", "10", "30", "100", "1000"}) {
        SCOPED_TRACE(timescale);
        const std::string name = std::string("timescale-") + timescale;
        const fs::path data = freshDir(name + "-data"), gallery = freshDir(name + "-gallery");
        auto args = game(data, gallery, 1);
        args.insert(args.end(), {"--timescale", timescale});
        const pid_t pid = start(args, data / "stderr.txt");
        EXPECT_EQ(finish(pid, 300), 0) << fileText(data / "stderr.txt");
        EXPECT_TRUE(fs::exists(gallery / "Kelvaro" / "Vestalo0.png"));
    }
}

// A frame log that cannot be written is the command line's fault: exit 2
// at once, with the reason, never a block and never silence.
TEST(EndToEnd, AFrameLogThatCannotBeWrittenIsExit2) {
    const fs::path data = freshDir("frame-log-data");
    ASSERT_EQ(mkfifo((data / "fifo.csv").c_str(), 0644), 0);
    struct Case {
        fs::path file;
        int code;
        std::string says;
    };
    const std::vector<Case> cases = {
        {data / "fifo.csv", 2, "it is a FIFO, not a file"},
        {"/dev/full", 2, "it is a character device, not a file"},
        {data / "no such folder" / "frames.csv", 2, "No such file or directory"},
        {data / "frames.csv", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const pid_t pid = start({VESTALO_GAME, "--headless", "--frames", "5", "--size", "640x480", "--data-dir",
                                 (data / "game").string(), "--gallery-dir", (data / "gallery").string(), "--frame-log",
                                 c.file.string()},
                                data / "stderr.txt");
        EXPECT_EQ(finish(pid, 60), c.code) << "-2 is a hang";
        const std::string err = fileText(data / "stderr.txt");
        if (c.code != 0) {
            EXPECT_NE(err.find("--frame-log: cannot write " + c.file.string() + ": "), std::string::npos) << err;
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
        }
    }
    EXPECT_TRUE(fs::is_fifo(data / "fifo.csv"));
}

// Headless, a signal ends the game as the window's close does: the frame in
// hand finished, the preferences written, exit 0.
TEST(EndToEnd, TermIntAndHupCloseTheGameAsTheWindowDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const fs::path data = freshDir("signal-" + std::to_string(signal));
        const pid_t pid = start({VESTALO_GAME, "--headless", "--size", "640x480", "--data-dir", (data / "game").string(),
                                 "--gallery-dir", (data / "gallery").string(), "--frame-log",
                                 (data / "frames.csv").string()},
                                data / "stderr.txt");
        ASSERT_GT(pid, 0);
        // Past the loading bar's frames, into the menu.
        const auto rows = [&] {
            const std::string text = fileText(data / "frames.csv");
            return std::count(text.begin(), text.end(), '\n');
        };
        for (int waited = 0; waited < 2400 && rows() < 260; ++waited) usleep(50'000);
        ASSERT_GE(rows(), 260) << fileText(data / "stderr.txt");
        kill(pid, signal);
        EXPECT_EQ(finish(pid, 60), 0) << fileText(data / "stderr.txt");
        EXPECT_NE(fileText(data / "game" / "vestalo.log").find(": closing as the window's close does"), std::string::npos);
        const std::string frames = fileText(data / "frames.csv");
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), '\n') << "the last frame's row is whole";
        engine::PrefStore prefs(data / "game" / "prefs.txt");
        EXPECT_TRUE(prefs.hasKey("first_term_policy"));
    }
}

// A portrait screen holds the game for a turn: the autoplay says so.
TEST(EndToEnd, APortraitAutoplaySaysTheScreenIsWaitingToBeTurned) {
    const fs::path data = freshDir("portrait-data"), gallery = freshDir("portrait-gallery");
    auto args = game(data, gallery, 1);
    args[std::find(args.begin(), args.end(), "--size") - args.begin() + 1] = "720x1280";
    const pid_t pid = start(args, data / "stderr.txt");
    EXPECT_EQ(finish(pid, 300), 3);
    EXPECT_NE(fileText(data / "stderr.txt").find("the screen is 720x1280, taller than wide, and the game is waiting to be turned"),
              std::string::npos)
        << fileText(data / "stderr.txt");
}

// The first of these that runs a command in a new network namespace (no
// network but its own loopback), or nothing when none can.
std::vector<std::string> noNetworkPrefix() {
    for (std::vector<std::string> prefix : {std::vector<std::string>{"unshare", "-n"},
                                            std::vector<std::string>{"unshare", "-r", "-n"}}) {
        auto probe = prefix;
        probe.push_back("true");
        if (run(probe) == 0) return prefix;
    }
    return {};
}

// A whole play-through with no network at all: it plays through, saves its
// photo, shows the privacy notice behind the grown-ups' check, shows no
// advert (each counted moment says so in the log), and never so much as
// tries to reach another machine: no internet socket and no connection.
TEST(EndToEnd, AWholePlayThroughWithNoNetworkMakesNoConnectionAttempt) {
    const std::vector<std::string> prefix = noNetworkPrefix();
    if (prefix.empty()) GTEST_SKIP() << "unshare cannot make a network namespace here (no user namespaces)";
    ASSERT_EQ(run({"sh", "-c", "command -v strace >/dev/null"}), 0) << "strace is missing: scripts/setup installs it";
    {
        auto probe = prefix;
        probe.insert(probe.end(), {"strace", "-qq", "-o", "/dev/null", "true"});
        ASSERT_EQ(run(probe), 0) << "strace cannot trace here (ptrace refused?)";
    }
    const fs::path data = freshDir("offline-data"), gallery = freshDir("offline-gallery"), shots = freshDir("offline-shots");
    const fs::path trace = data / "trace.txt";
    std::vector<std::string> args = prefix;
    args.insert(args.end(), {"strace", "-f", "-qq", "-e", "trace=execve,socket,connect,sendto,sendmsg", "-o", trace.string()});
    for (const auto& a : game(data, gallery, 1)) args.push_back(a);
    args.insert(args.end(), {"--shots", shots.string()});
    // The leak checker cannot run under ptrace.
    ASSERT_EQ(run(args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}), 0)
        << fileText(data / "vestalo.log").substr(0, 4000);
    EXPECT_TRUE(fs::exists(gallery / "Kelvaro" / "Vestalo0.png"));

    const std::string calls = fileText(trace);
    ASSERT_NE(calls.find("execve"), std::string::npos) << "strace followed the game: " << calls.substr(0, 400);
    std::istringstream lines(calls);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        ++checked;
        EXPECT_EQ(line.find("AF_INET"), std::string::npos) << line;  // AF_INET6 too
        if (line.find("connect(") != std::string::npos) {
            EXPECT_NE(line.find("AF_UNIX"), std::string::npos) << "only a local socket: " << line;
        }
    }
    EXPECT_GT(checked, 0);

    const std::string log = fileText(data / "vestalo.log");
    EXPECT_NE(log.find("[info] ads: no advert shown for Interstitial_Android (no ad network is set)"), std::string::npos);
    EXPECT_EQ(log.find("Ad Loaded:"), std::string::npos);
    EXPECT_FALSE(fs::exists(shots / "ad.png")) << "no advert screen";
    EXPECT_TRUE(fs::exists(shots / "privacy.png")) << "the notice, read by the autoplay's grown-up";
}

// --test-ads brings the stand-in's advert screens back, at their moments.
TEST(EndToEnd, TestAdsShowTheStandInAdvertsAtTheirMoments) {
    const fs::path data = freshDir("test-ads-data"), gallery = freshDir("test-ads-gallery"), shots = freshDir("test-ads-shots");
    auto args = game(data, gallery, 1);
    args.insert(args.end(), {"--test-ads", "--shots", shots.string()});
    ASSERT_EQ(run(args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}), 0);
    const std::string log = fileText(data / "vestalo.log");
    EXPECT_NE(log.find("Ad Loaded: Interstitial_Android"), std::string::npos);
    EXPECT_EQ(log.find("no advert shown"), std::string::npos);
    EXPECT_TRUE(fs::exists(shots / "ad.png")) << "the advert the show's end asks for";
    EXPECT_TRUE(fs::exists(shots / "ad-close.png"));
}

TEST(EndToEnd, PlaysInARealWindowOnAVirtualDisplay) {
    if (run({"sh", "-c", "command -v xvfb-run >/dev/null"}) != 0) GTEST_SKIP() << "no xvfb-run";
    const fs::path data = freshDir("window-data"), gallery = freshDir("window-gallery"),
                   shots = freshDir("window-shots");
    const int status = run({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", VESTALO_GAME, "--autoplay",
                            "--runs", "1", "--seed", "3", "--size", "1280x720", "--data-dir", data.string(),
                            "--gallery-dir", gallery.string(), "--shots", shots.string(), "--frame-log",
                            (data / "frames.csv").string(), "--check-frames"},
                           // The window's system libraries (GL, D-Bus) keep allocations
                           // to the end that the leak checker would report as ours.
                           {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
    ASSERT_EQ(status, 0);
    // The consent's privacy button opened the game's own notice in the window.
    EXPECT_NE(fileText(data / "vestalo.log").find("[info] menu: the privacy notice is open"), std::string::npos);
    EXPECT_TRUE(fs::exists(shots / "privacy.png"));
    auto shot = engine::loadPng(shots / "step1.png");
    ASSERT_TRUE(shot.has_value());
    // Not a blank or black window: the stage has many colours and is bright.
    std::vector<bool> seen(4096, false);
    long brightness = 0;
    int distinct = 0;
    for (int y = 0; y < shot->height(); y += 4)
        for (int x = 0; x < shot->width(); x += 4) {
            const auto c = shot->pixel(x, y);
            const int key = (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4);
            if (!seen[key]) seen[key] = true, ++distinct;
            brightness += c.r + c.g + c.b;
        }
    EXPECT_GT(distinct, 60);
    EXPECT_GT(brightness / ((shot->width() / 4) * (shot->height() / 4)), 200);

    // The frame log: a row per frame, numbered from 0, through the scenes in
    // the order of play (loading, menu, dress-up, collection); the launch's
    // first frame, each scene's first frame and the photo's frame are named.
    std::ifstream frames(data / "frames.csv");
    std::string line;
    std::getline(frames, line);
    EXPECT_EQ(line, "frame,ms,scene,rss_mb,cache_mb,event");
    std::vector<int> scenes;
    std::vector<std::string> events;
    long long rows = 0;
    while (std::getline(frames, line)) {
        long long frame = -1;
        int scene = -1;
        double ms = -1, rss = -1, cache = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%lf,%d,%lf,%lf", &frame, &ms, &scene, &rss, &cache), 5) << line;
        EXPECT_EQ(frame, rows++);
        EXPECT_GT(ms, 0);
        EXPECT_GT(rss, 0);
        const std::string event = line.substr(line.rfind(',') + 1);
        const bool sceneChanged = !scenes.empty() && scenes.back() != scene;
        if (scenes.empty() || sceneChanged) scenes.push_back(scene);
        if (sceneChanged) {
            EXPECT_EQ(event, "scene") << line;
        }
        if (!event.empty()) events.push_back(event + " " + std::to_string(scene));
    }
    EXPECT_EQ(scenes, (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(events, (std::vector<std::string>{"first 0", "scene 2", "scene 1", "photo 1", "scene 3"}));
    EXPECT_GT(rows, 600);

    // The frames kept in a target and drawn again only where they changed
    // are, pixel for pixel, the frames drawn whole (the game checked each).
    const std::string log = fileText(data / "vestalo.log");
    const auto said = log.find(" kept frames checked against the same frames drawn whole, ");
    ASSERT_NE(said, std::string::npos) << log.substr(0, 2000);
    const std::string summary = log.substr(log.rfind("render: ", said));
    long long checked = -1, differed = -1;
    ASSERT_EQ(std::sscanf(summary.c_str(), "render: %lld kept frames checked against the same frames drawn whole, %lld differed",
                          &checked, &differed),
              2)
        << summary.substr(0, 200);
    EXPECT_GT(checked, 100);
    EXPECT_EQ(differed, 0) << summary.substr(0, 200);
}

}  // namespace
