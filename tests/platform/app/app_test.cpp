// The app runner headless: the screen, services, the fixed clock, scripted
// taps reaching buttons, quitting, and the preferences written on the way out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/controller.h"
#include "platform/app/data_lock.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/safe_file.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/sprite.h"
#include "platform/services/device.h"
#include "platform/testing/odd_files.h"
#include "platform/ui/ui.h"

namespace engine {
namespace {

struct AppStage : ::testing::Test {
    std::filesystem::path dir = std::filesystem::path(VESTALO_BINARY_DIR) / "app_test_data" /
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    AppOptions options() {
        std::filesystem::remove_all(dir);
        AppOptions o;
        o.headless = true;
        o.dataDir = dir;
        o.width = 480;
        o.height = 216;
        o.fixedDt = 0.02;
        o.seed = 7;
        o.seedGiven = true;
        return o;
    }
};

TEST_F(AppStage, HeadlessScreenAndServicesAreThere) {
    App app(options());
    EXPECT_TRUE(app.headless());
    EXPECT_TRUE(app.manualClock());
    EXPECT_EQ(app.world().screenWidth(), 480);
    EXPECT_EQ(app.world().screenHeight(), 216);
    Services& s = app.world().services();
    EXPECT_EQ(s.prefs, &app.prefs());
    EXPECT_TRUE(s.audio && s.device && s.ads && s.render);
    EXPECT_EQ(s.device->platform(), RunningPlatform::desktop);
}

TEST_F(AppStage, FramesRunOnTheFixedStepAndStopAtTheLimit) {
    AppOptions o = options();
    o.frames = 25;
    App app(o);
    int calls = 0;
    EXPECT_EQ(app.run([&](App&) { ++calls; }), 0);
    EXPECT_EQ(calls, 25);
    EXPECT_EQ(app.frames(), 25);
    EXPECT_NEAR(app.world().time().realTime, 0.5, 1e-9);
}

TEST_F(AppStage, ScriptedTapPressesTheButtonUnderIt) {
    App app(options());
    int pressed = 0;
    app.world().openScene([&](World& w) {
        Node& c = w.createNode("Canvas");
        auto& canvas = c.add<ui::Canvas>();
        Node& b = c.createChild("Button");
        b.add<ui::Image>().size = {400, 400};  // centre of the screen
        b.add<ui::Button>().onClick(canvas, [&] { ++pressed; });
    });
    app.script().tapAt(0.1, {240, 108});
    app.script().tapAt(0.2, {10, 10});  // beside it
    for (int i = 0; i < 20; ++i) app.step();
    EXPECT_EQ(pressed, 1);
}

TEST_F(AppStage, QuitFromTheDeviceEndsTheLoop) {
    App app(options());
    app.run([](App& a) {
        if (a.frames() == 3) a.device().quit();
    });
    EXPECT_EQ(app.frames(), 3);
}

TEST_F(AppStage, PreferencesAreWrittenToTheDataFolderAtExit) {
    {
        App app(options());
        app.prefs().setInt("Music", 0);
    }
    PrefStore again(dir / "prefs.txt");
    EXPECT_TRUE(again.hasKey("Music"));
    EXPECT_TRUE(std::filesystem::exists(dir / "vestalo.log"));
}

// The exit code an App's start ends with (0 when it started).
int startCode(const AppOptions& o, std::string* message = nullptr) {
    try {
        App app(o);
        return 0;
    } catch (const StartError& e) {
        if (message) *message = e.what();
        return e.exitCode;
    }
}

// One game per data folder, whatever is done to the folder's files while
// the first one runs and by whichever name the second one reaches it.
TEST_F(AppStage, OnlyOneGameRunsOnADataFolder) {
    struct Case {
        const char* what;
        std::function<std::filesystem::path(const std::filesystem::path& folder)> meddle;  // the second game's folder
    };
    const Case cases[] = {
        {"as it is", [](const std::filesystem::path& f) { return f; }},
        {"every file in it deleted",
         [](const std::filesystem::path& f) {
             std::ofstream(f / DataFolderLock::kOldFileName) << "4242\n";
             for (const auto& e : std::filesystem::directory_iterator(f)) std::filesystem::remove_all(e.path());
             return f;
         }},
        {"reached through a link",
         [](const std::filesystem::path& f) {
             const std::filesystem::path link = f.parent_path() / (f.filename().string() + "-link");
             std::filesystem::remove(link);
             std::filesystem::create_directory_symlink(f, link);
             return link;
         }},
        {"reached by another spelling", [](const std::filesystem::path& f) { return f / "." / ".." / f.filename(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AppOptions o = options();
        std::filesystem::create_directories(o.dataDir);
        int ready[2], done[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {  // another game holding the folder until told to go
            ::alarm(30);
            auto lock = DataFolderLock::acquire(o.dataDir);
            const char ok = lock.lock ? 'y' : 'n';
            if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
            char ch = 0;
            if (::read(done[0], &ch, 1) < 0) ::_exit(3);
            ::_exit(0);
        }
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        ASSERT_EQ(ok, 'y');
        AppOptions second = o;
        second.dataDir = c.meddle(o.dataDir);
        std::string message;
        EXPECT_EQ(startCode(second, &message), kExitFailure) << "a second game started on a folder in use";
        EXPECT_NE(message.find("is in use by another Vestalo (process " + std::to_string(other) + ")"),
                  std::string::npos)
            << message;
        EXPECT_FALSE(std::filesystem::exists(o.dataDir / "prefs.txt")) << "the second touched nothing";
        ASSERT_EQ(::write(done[1], "x", 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(other, &status, 0), other);
        // Once the other is gone, the folder is free; within one process the lock is shared.
        {
            App first(second);
            auto shared = DataFolderLock::acquire(o.dataDir);
            EXPECT_TRUE(shared.lock);
        }
        for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    }
}

TEST_F(AppStage, ScreenshotShowsTheMainCameraAndTheVirtualCameraLens) {
    App app(options());
    app.world().openScene([](World& w) {
        Node& n = w.createNode("Main Camera");
        auto& cam = n.add<Camera>();
        cam.background = Color::hex(0x336699);
        n.add<VirtualCamera>().lens.orthographicSize = 2;
    });
    app.step();
    EXPECT_FLOAT_EQ(findMainCamera(app.world())->orthographicSize, 2);  // applied without drawing
    const Image shot = app.screenshot();
    ASSERT_EQ(shot.width(), 480);
    EXPECT_EQ(shot.pixel(100, 100), (Rgba8{0x33, 0x66, 0x99, 255}));
}

// A screen of a shape the game does not play in holds the game: its world
// does not step (real time included) and the hold stage is drawn instead,
// until a resize brings a shape that fits; then the game goes on from where
// it stood.
TEST_F(AppStage, APortraitScreenHoldsTheGameAndShowsTheHoldStageUntilTurned) {
    App app(options());
    int gameFrames = 0;
    app.world().openScene([&](World& w) {
        Node& n = w.createNode("Ticker");
        struct Tick : Controller {
            int* count = nullptr;
            void onUpdate() override { ++*count; }
        };
        n.add<Tick>().count = &gameFrames;
    });
    auto stage = std::make_unique<World>();
    stage->openScene([](World& w) {
        auto& camera = w.createNode("Camera").add<Camera>();
        camera.background = Color::hex(0x00ff00);
    });
    app.setHoldStage(std::move(stage), [](int w, int h) { return h > w; });

    for (int i = 0; i < 5; ++i) app.step();
    EXPECT_FALSE(app.holding());
    EXPECT_EQ(gameFrames, 5);
    const double before = app.world().time().realTime;

    app.resizeScreen(216, 480);
    EXPECT_TRUE(app.holding());
    for (int i = 0; i < 30; ++i) app.step();
    EXPECT_EQ(gameFrames, 5);
    EXPECT_EQ(app.world().time().realTime, before);
    const Image held = app.screenshot();
    ASSERT_EQ(held.width(), 216);
    EXPECT_EQ(held.pixel(100, 240), (Rgba8{0, 255, 0, 255}));

    app.resizeScreen(480, 216);
    EXPECT_FALSE(app.holding());
    app.step();
    EXPECT_EQ(gameFrames, 6);
    EXPECT_EQ(app.world().screenWidth(), 480);
    EXPECT_NE(app.screenshot().pixel(100, 100), (Rgba8{0, 255, 0, 255}));
}

// The frame log's rows as numbers, after checking the header; the last
// field, the frame's event, goes to `events`.
std::vector<std::vector<double>> readFrameLog(const std::filesystem::path& file,
                                              std::vector<std::string>* events = nullptr) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "frame,ms,scene,rss_mb,cache_mb,event");
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        std::vector<double> row;
        const std::size_t lastComma = line.rfind(',');
        EXPECT_NE(lastComma, std::string::npos) << line;
        if (events) events->push_back(line.substr(lastComma + 1));
        std::stringstream fields(line.substr(0, lastComma));
        std::string field;
        while (std::getline(fields, field, ',')) {
            std::size_t used = 0;
            row.push_back(std::stod(field, &used));
            EXPECT_EQ(used, field.size()) << line;
        }
        EXPECT_EQ(row.size(), 5u) << line;
        rows.push_back(row);
    }
    return rows;
}

TEST_F(AppStage, FrameLogHasARowPerDrawnFrameWithTheScene) {
    AppOptions o = options();
    o.frameLog = dir / "frames.csv";
    const std::filesystem::path art = std::filesystem::path(VESTALO_ASSET_DIR) / "art" / "ui" / "btn_play.svg";
    {
        App app(o);
        EXPECT_TRUE(app.drawFrames);  // headless, but the log measures drawing
        auto picture = [&](World& w) {
            Node& cam = w.createNode("Main Camera");
            cam.add<Camera>();
            w.createNode("Picture").add<SpriteRenderer>().sprite = Sprite::fromFile(art, 20);
        };
        app.world().registerScene(3, picture);
        app.world().registerScene(5, picture);
        app.world().loadScene(3);
        app.run([](App& a) {
            if (a.frames() == 4) a.world().loadScene(5);
            if (a.frames() == 8) a.requestQuit();
        });
    }
    std::vector<std::string> events;
    const auto rows = readFrameLog(o.frameLog, &events);
    ASSERT_EQ(rows.size(), 8u);
    // The launch's first frame, then the first frame of the scene loaded later.
    EXPECT_EQ(events, (std::vector<std::string>{"first", "", "", "", "scene", "", "", ""}));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], static_cast<double>(i));
        EXPECT_GE(rows[i][1], 0);
        EXPECT_EQ(rows[i][2], i < 4 ? 3 : 5) << "frame " << i;
        EXPECT_GT(rows[i][3], 1);   // a running process holds more than a MiB
        EXPECT_GT(rows[i][4], 0);   // the drawn picture is in the cache
    }

    // A later launch adds to the same log under the one header.
    o.frameLogAppend = true;
    o.frames = 2;
    App(o).run();
    EXPECT_EQ(readFrameLog(o.frameLog).size(), 10u);
}


// The frame log and the old lock file's name over every odd thing: the run
// starts only with a regular file of its own as the frame log, or says why
// and ends (2); nothing a link points at changes.
class OddAppFiles : public AppStage, public ::testing::WithParamInterface<odd::OddFile> {};

TEST_P(OddAppFiles, AFrameLogThatCannotBeWrittenIsAClearErrorAndExit2) {
    AppOptions o = options();
    const odd::OddPlace place(dir / "elsewhere", "frames.csv");
    ASSERT_TRUE(GetParam().make(place, files::maxBytes(files::Kind::frameLog)));
    o.frameLog = place.path;
    o.frames = 2;
    std::string message;
    ::alarm(30);  // a blocking open would hang here
    const int code = startCode(o, &message);
    ::alarm(0);
    EXPECT_EQ(code, GetParam().plainFile() ? 0 : 2) << message;
    if (code != 0) {
        EXPECT_EQ(message.rfind("--frame-log: cannot write " + place.path.string() + ": it ", 0), 0u) << message;
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.txt")) << "nothing started";
    }
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
}

// The lock is the data folder's own: whatever sits at the name of the lock
// file older versions held is somebody's file now, left as it is, and
// stops nothing.
TEST_P(OddAppFiles, WhateverSitsAtTheOldLockFilesNameIsLeftAlone) {
    AppOptions o = options();
    const odd::OddPlace place(dir, DataFolderLock::kOldFileName);
    ASSERT_TRUE(GetParam().make(place, files::maxBytes(files::Kind::lock)));
    // What is there stays what it was (never opened: it may be a FIFO).
    auto kind = [&] {
        std::error_code ec;
        const auto st = std::filesystem::symlink_status(place.path, ec);
        const bool regular = st.type() == std::filesystem::file_type::regular;
        return std::to_string(static_cast<int>(st.type())) + " " +
               (regular ? std::to_string(std::filesystem::file_size(place.path, ec)) : "");
    };
    const std::string before = kind();
    std::string message;
    ::alarm(30);
    const int code = startCode(o, &message);
    ::alarm(0);
    EXPECT_EQ(code, 0) << message;
    EXPECT_EQ(kind(), before);
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
}

INSTANTIATE_TEST_SUITE_P(EveryOddFile, OddAppFiles, ::testing::ValuesIn(odd::oddFiles()), odd::OddFileName());

TEST_F(AppStage, AFrameLogOnAFullDeviceOrInNoFolderIsExit2) {
    for (const std::filesystem::path& file : {std::filesystem::path("/dev/full"), dir / "no such folder" / "frames.csv"}) {
        SCOPED_TRACE(file.string());
        AppOptions o = options();
        o.frameLog = file;
        std::string message;
        EXPECT_EQ(startCode(o, &message), 2);
        EXPECT_EQ(message.rfind("--frame-log: cannot write " + file.string() + ": ", 0), 0u) << message;
    }
}

#ifndef __EMSCRIPTEN__
TEST_F(AppStage, AFrameLogWriteThatFailsLaterIsLoggedOnceAndTheRunKnows) {
    AppOptions o = options();
    o.frameLog = dir / "frames.csv";
    o.frames = 40;
    App app(o);
    // A file size limit stands in for a disk that fills up during the run.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = std::filesystem::file_size(o.frameLog) + 60;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    log::LogCapture capture;
    EXPECT_EQ(app.run(), 0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(app.frames(), 40) << "the game went on";
    EXPECT_TRUE(app.frameLogFailed());
    int lines = 0;
    for (const auto& line : capture.lines()) lines += line.rfind("frame log: cannot write", 0) == 0;
    EXPECT_EQ(lines, 1);
}
#endif

// Scripted taps are timed on the world's real clock whatever the time scale,
// so a tap queued at the world's time lands on the next frame.
TEST_F(AppStage, AScriptedTapLandsOnTimeAtEveryTimescale) {
    for (const double timescale : {0.5, 1.0, 1.5, 10.0, 1000.0}) {
        SCOPED_TRACE(timescale);
        AppOptions o = options();
        o.timescale = timescale;
        App app(o);
        int pressed = 0;
        app.world().openScene([&](World& w) {
            Node& c = w.createNode("Canvas");
            auto& canvas = c.add<ui::Canvas>();
            Node& b = c.createChild("Button");
            b.add<ui::Image>().size = {400, 400};
            b.add<ui::Button>().onClick(canvas, [&] { ++pressed; });
        });
        for (int i = 0; i < 5; ++i) app.step();
        const double at = app.world().time().realTime;
        app.script().tapAt(at, {240, 108});
        // A button acts on its release, the frame after the touch at the soonest.
        for (int i = 0; i < 2 || app.world().time().realTime < at + ui::Button::kActionDelay + 0.05; ++i) app.step();
        EXPECT_EQ(pressed, 1);
    }
}

}  // namespace
}  // namespace engine
