// The photo of the show: capture size, flash overlay, vibration, the gallery
// save and its numbering, the saved-photo notice, the hand-over to the share
// panel, and leaving the show.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fake_render.h"
#include "old Script/PrefKeys.h"
#include "photo_stage.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/testing/harness.h"

namespace {

using engine::Harness;
using vestalo_test::FakeRender;
using vestalo_test::PhotoStage;

// The members lean on their order: the renderer is built from h.world, so the harness must be
// declared before it and is destroyed after it. GoogleTest makes a new fixture for each test, so
// no counter, permission or photo carries over from one to the next.
struct PhotoTest : ::testing::Test {
    Harness h;
    FakeRender render{h.world};
    PhotoStage stage;

    // The fake renderer goes in before the scene is built, so the captures land in render.calls,
    // where the tests read their size and camera.
    void SetUp() override { h.world.services().render = &render; }
    // The pointers in stage are null until this has run. The one frame after the build lets the
    // controllers start, which is when the photo camera goes off, so a test may take a photo
    // straight after open().
    void open(bool withBridge = true) {
        h.open([&](engine::World& w) { stage.build(w, withBridge); });
        h.frame();
    }
    // The stored value is the number the next photo will ask for, not that of the last one: after
    // Vestalo0.png and Vestalo1.png it reads 2.
    int lastImage() const { return h.prefs.getInt(PrefKeys::LastImage); }
};

// The screen size is fixed when the harness is constructed, so each case builds its own harness
// and stage instead of using the fixture.
TEST(PhotoSize, IsOneAndAHalfScreensWideByTheScreenHeight) {
    struct Case {
        int screenW, screenH, photoW, photoH;
    };
    // The odd width pins the order of the integer arithmetic: 1081 / 2 gives 540 and 540 * 3 gives
    // 1620, while 1081 * 3 / 2 would give 1621. The two even widths come out the same either way.
    const Case cases[] = {
        {2400, 1080, 3600, 1080}, {1081, 500, 1620, 500}, {1920, 1080, 2880, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        Harness h(c.screenW, c.screenH);
        FakeRender render(h.world);
        h.world.services().render = &render;
        PhotoStage stage;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
        // The size is already known after the first frame, before a photo is taken. The checks
        // below then follow the same two numbers through the render call, the texture and the
        // sprite.
        EXPECT_EQ(stage.shot->captureWidth, c.photoW);
        EXPECT_EQ(stage.shot->captureHeight, c.photoH);

        stage.shot->takeScreenShot();
        ASSERT_EQ(render.calls.size(), 1u);
        EXPECT_EQ(render.calls[0].width, c.photoW);
        EXPECT_EQ(render.calls[0].height, c.photoH);
        ASSERT_TRUE(stage.shot->photoTexture);
        EXPECT_EQ(stage.shot->photoTexture->width(), c.photoW);
        EXPECT_EQ(stage.shot->photoTexture->height(), c.photoH);
        // The sprite covers the whole photo at 100 pixels per world unit.
        EXPECT_FLOAT_EQ(stage.shot->temp.worldSize().x, c.photoW / 100.0f);
        // For the 2400 x 1080 screen the photo is 3600 x 1080, so the sprite measures 36 by 10.8
        // units.
        EXPECT_FLOAT_EQ(stage.shot->temp.worldSize().y, c.photoH / 100.0f);
    }
}

TEST_F(PhotoTest, ThePhotoCameraIsOnOnlyForTheRender) {
    open();
    EXPECT_FALSE(stage.photoNode->activeSelf());  // off from scene start on
    EXPECT_EQ(stage.shot->myCamera, stage.photoCamera);

    stage.shot->takeScreenShot();
    ASSERT_EQ(render.calls.size(), 1u);
    EXPECT_EQ(render.calls[0].camera, stage.photoCamera);
    // The fake notes the node's state at the moment of the render call. Asking the node itself
    // after the shot would not do, since it is off again by then.
    EXPECT_TRUE(render.calls[0].cameraNodeActive);
    EXPECT_FALSE(stage.photoNode->activeSelf());
    // Nothing of the capture is kept but the photo itself.
    EXPECT_FALSE(stage.shot->renderTexture);
    EXPECT_FALSE(stage.shot->screenShot);
}

TEST_F(PhotoTest, ThePhotoIsOpaqueAndItsPngHoldsTheSamePixels) {
    open();
    stage.shot->takeScreenShot();
    const auto& photo = *stage.shot->photoTexture;
    // The steps of 97 and 89 sample the photo instead of visiting each pixel. Both are primes, so
    // the samples do not keep hitting the same spot of a pattern that repeats every 8 or 16
    // pixels.
    for (int y = 0; y < photo.height(); y += 97)
        for (int x = 0; x < photo.width(); x += 89) {
            engine::Rgba8 want = FakeRender::patternAt(x, y);
            // Alpha alone is replaced in the expected pixel: the colours must come through as
            // rendered, while the photo must be opaque whatever alpha the renderer gave.
            want.a = 255;
            ASSERT_EQ(photo.pixel(x, y), want) << x << "," << y;
        }
    // What the gallery and the share sheet get decodes to what the panel shows.
    ASSERT_TRUE(stage.shot->photoPng());
    const auto decoded = engine::decodePng(*stage.shot->photoPng());
    ASSERT_TRUE(decoded);
    // The sizes are asserted, not just expected, because std::equal below takes no end for its
    // second range and would read past a smaller decoded image.
    ASSERT_EQ(decoded->width(), photo.width());
    ASSERT_EQ(decoded->height(), photo.height());
    EXPECT_TRUE(std::equal(photo.data(), photo.data() + photo.width() * photo.height() * 4,
                           decoded->data()));
}

// The checks at 0.45 s and 0.55 s stand on either side of the half second, so the rounding of time
// to whole frames cannot tip the result.
TEST_F(PhotoTest, TheFlashOverlayShowsForHalfASecond) {
    open();
    stage.shot->takeScreenShot();
    EXPECT_TRUE(stage.flashEffect->activeSelf());
    h.advance(0.45);
    EXPECT_TRUE(stage.flashEffect->activeSelf());
    h.advance(0.1);
    EXPECT_FALSE(stage.flashEffect->activeSelf());
}

// No frame runs between the shots or before the checks. With holdOutcomes left alone the recording
// device's outcome is in by the time takeScreenShot returns, which is why the second photo already
// asks for number 1.
TEST_F(PhotoTest, SavesNumberedPhotosToTheAlbumAndCountsThem) {
    open();
    stage.shot->takeScreenShot();
    stage.shot->takeScreenShot();
    ASSERT_EQ(h.device.saved.size(), 2u);
    EXPECT_EQ(h.device.saved[0].album, "Kelvaro");
    EXPECT_EQ(h.device.saved[0].fileName, "Vestalo0.png");
    EXPECT_EQ(h.device.saved[1].fileName, "Vestalo1.png");
    EXPECT_EQ(lastImage(), 2);
    // The gallery gets the last photo itself, as a PNG.
    ASSERT_TRUE(h.device.saved[1].png);
    const auto saved = engine::decodePng(*h.device.saved[1].png);
    ASSERT_TRUE(saved);
    const auto& photo = *stage.shot->photoTexture;
    ASSERT_EQ(saved->width(), photo.width());
    EXPECT_TRUE(std::equal(photo.data(), photo.data() + photo.width() * photo.height() * 4,
                           saved->data()));
}

// The counter as the gallery is asked: never a negative number, never an
// overflow at the top of int (the gallery numbers past a taken name).
TEST_F(PhotoTest, TheCounterNeverGoesNegativeOrOverflows) {
    struct Case {
        int stored;
        const char* asked;
        int after;
    };
    // A negative count is taken as 0, so -5 asks for Vestalo0.png and leaves 1. At the top the
    // count stops: 2147483646 moves on to 2147483647, and 2147483647 stays there instead of
    // wrapping round to a negative number.
    const Case cases[] = {
        {-5, "Vestalo0.png", 1},
        {std::numeric_limits<int>::min(), "Vestalo0.png", 1},
        {std::numeric_limits<int>::max() - 1, "Vestalo2147483646.png", std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::max(), "Vestalo2147483647.png", std::numeric_limits<int>::max()},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The scene stays open through the cases, so this also shows that the counter is read anew
        // at each shot and not kept from the scene's start.
        h.prefs.setInt(PrefKeys::LastImage, c.stored);
        h.device.saved.clear();
        stage.shot->takeScreenShot();
        ASSERT_EQ(h.device.saved.size(), 1u);
        EXPECT_EQ(h.device.saved[0].fileName, c.asked);
        EXPECT_EQ(lastImage(), c.after);
    }
}

TEST(PhotoNumbering, GoesOnAcrossLaunches) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "vestalo_photo_numbering";
    // A file left by an earlier run would start the count above 0 and break the expected names, so
    // the folder is emptied first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "prefs";
    std::vector<std::string> names;
    for (int launch = 0; launch < 2; ++launch) {
        // Each launch opens a new store on the same file, so the second can learn the count only
        // from what the first wrote. It is declared before the harness because the world keeps a
        // pointer to it: locals are destroyed in reverse order, so the store outlives the world.
        engine::PrefStore store(file);
        Harness h;
        h.world.services().prefs = &store;
        FakeRender render(h.world);
        h.world.services().render = &render;
        PhotoStage stage;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
        stage.shot->takeScreenShot();
        h.frame();  // the store writes at the end of the frame
        for (const auto& s : h.device.saved) names.push_back(s.fileName);
        h.world.services().prefs = nullptr;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Vestalo0.png", "Vestalo1.png"}));
    std::filesystem::remove_all(dir);
}

TEST_F(PhotoTest, WithoutStoragePermissionsAsksAndDoesNotSaveButStillOpensThePanel) {
    struct Case {
        const char* name;
        std::set<std::string> granted;
        std::vector<std::string> requested;
    };
    // Only what is missing is asked for, with write before read when both are.
    const Case cases[] = {
        {"none granted", {}, {engine::kWriteExternalStorage, engine::kReadExternalStorage}},
        {"write missing", {engine::kReadExternalStorage}, {engine::kWriteExternalStorage}},
        {"read missing", {engine::kWriteExternalStorage}, {engine::kReadExternalStorage}},
    };
    // One scene serves all the cases, so the loop puts back by hand what a shot changes: the
    // requests, the vibrations, the recorded sounds, and which of the panel and the view canvas is
    // active.
    open();
    h.prefs.setInt(PrefKeys::Vibration, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.device.granted = c.granted;
        h.device.grantOnRequest = true;  // granting now does not save this photo
        h.device.requested.clear();
        h.device.vibrations = 0;
        h.audio.clearPlays();
        stage.panel->setActive(false);
        stage.scanvas->setActive(true);

        stage.shot->takeScreenShot();
        EXPECT_EQ(h.device.requested, c.requested);
        // The saved list is not cleared between cases, so this covers the earlier ones too, and so
        // does the check that the counter key was never written.
        EXPECT_TRUE(h.device.saved.empty());
        EXPECT_FALSE(h.prefs.hasKey(PrefKeys::LastImage));
        EXPECT_EQ(h.device.vibrations, 1);  // the capture only, no notice
        // A notice is full size after 0.25 s, so by 0.3 s a wrongly shown "Saved!" would be
        // visible and the not-saved picture has finished growing.
        h.advance(0.3);
        EXPECT_EQ(stage.savedText->localScale(), (engine::Vec3{0, 0, 0}));
        EXPECT_TRUE(stage.notSaved->activeSelf()) << "the not-saved picture says it";
        EXPECT_EQ(stage.notSaved->localScale(), (engine::Vec3{1, 1, 1}));
        EXPECT_EQ(stage.notSavedPhoto->sprite, stage.shot->temp);
        EXPECT_TRUE(stage.panel->activeSelf());
        EXPECT_FALSE(stage.scanvas->activeSelf());
        EXPECT_EQ(h.audio.playCount("camera"), 1);
    }
}

// A new harness for each case keeps the "missing" one honest: its store has never held the
// vibration key.
TEST(Photo, VibratesForTheCaptureAndTheNoticeOnlyWhenVibrationIsOne) {
    struct Case {
        const char* name;
        bool store;
        int vibration;
        bool permitted;
        int vibrations;
    };
    // Two vibrations are one for the capture and one for the saved notice; without permission the
    // second drops out. Only the value 1 turns them on, so 2 counts as off, just like 0 and a
    // missing key.
    const Case cases[] = {
        {"1, saved", true, 1, true, 2}, {"1, not permitted", true, 1, false, 1},
        {"0, saved", true, 0, true, 0}, {"missing, saved", false, 0, true, 0},
        {"2, saved", true, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        FakeRender render(h.world);
        h.world.services().render = &render;
        PhotoStage stage;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
        if (c.store) h.prefs.setInt(PrefKeys::Vibration, c.vibration);
        if (!c.permitted) {
            h.device.granted.clear();
            // Clearing the granted set is not enough by itself: the request must be turned down as
            // well, so that the permission stays missing for the whole case.
            h.device.grantOnRequest = false;
        }
        stage.shot->takeScreenShot();
        // Three seconds outlast the whole notice, which is gone by 2.45 s, so a late or repeated
        // vibration would be counted too.
        h.advance(3);
        EXPECT_EQ(h.device.vibrations, c.vibrations);
    }
}

// The advances add up, and the times noted beside them count from the shot. The sizes during
// growing and shrinking are checked only as lying between 0 and 1, so the curve may change, but
// the full and the empty size must be hit exactly.
TEST_F(PhotoTest, TheNoticeGrowsStaysAndShrinks) {
    open();
    stage.shot->takeScreenShot();
    h.advance(0.1);
    const engine::Vec3 growing = stage.savedText->localScale();
    EXPECT_GT(growing.x, 0.0f);
    EXPECT_LT(growing.x, 1.0f);
    h.advance(0.15);  // 0.25 s: grown
    EXPECT_EQ(stage.savedText->localScale(), (engine::Vec3{1, 1, 0}));
    h.advance(1.9);  // 2.15 s: still up
    EXPECT_EQ(stage.savedText->localScale(), (engine::Vec3{1, 1, 0}));
    h.advance(0.15);  // 2.3 s: shrinking
    EXPECT_LT(stage.savedText->localScale().x, 1.0f);
    EXPECT_GT(stage.savedText->localScale().x, 0.0f);
    h.advance(0.15);  // 2.45 s: gone
    EXPECT_EQ(stage.savedText->localScale(), (engine::Vec3{0, 0, 0}));
}

// No frame is run after the shot, so the whole hand-over must be done when takeScreenShot returns.
// The panel gets the controller's own texture and sprite.
TEST_F(PhotoTest, HandsThePhotoToTheSharePanel) {
    open();
    stage.shot->takeScreenShot();
    EXPECT_FALSE(stage.scanvas->activeSelf());
    EXPECT_TRUE(stage.panel->activeSelf());
    EXPECT_EQ(stage.sharing->texture, stage.shot->photoTexture);
    EXPECT_EQ(stage.sharing->SharingReference->sprite, stage.shot->temp);
    EXPECT_EQ(h.audio.playCount("camera"), 1);
}

// A gallery that refuses at once, or whose write fails later: the reason is
// logged in one line, nothing is counted or noticed (no notice, no second
// vibration), the not-saved picture shows the photo instead, and the panel
// opens and shares the photo from memory.
struct FailingGallery : engine::RecordingDevice {
    bool refuse = false;
    bool saveImageToGallery(std::shared_ptr<const std::vector<std::uint8_t>> png,
                            const std::string& album, const std::string& fileName,
                            engine::GalleryDone done) override {
        // A refusal returns before the base class records anything and never calls done, so the
        // return value is the controller's only sign of it. Failed writes go through the base
        // class and are told through done.
        if (refuse) return false;
        return RecordingDevice::saveImageToGallery(std::move(png), album, fileName,
                                                   std::move(done));
    }
};

// Both kinds of failure must end alike for the player, so they share one set of checks and differ
// only in the log line.
TEST(Photo, AFailedSaveIsNeverCountedOrAnnouncedAndShowsTheNotSavedPicture) {
    struct Case {
        const char* name;
        bool refuse, failWrite;
        const char* reason;
        const char* logged;
    };
    const Case cases[] = {
        {"refused at once", true, false, "", "photo Vestalo0.png was refused by the gallery"},
        {"a full album", false, true, "cannot write Kelvaro/.Vestalo0.png.part1-0: No space left on device",
         "photo Vestalo0.png not saved: cannot write Kelvaro/.Vestalo0.png.part1-0: No space left on device"},
        {"a read-only album", false, true, "cannot create Kelvaro/.Vestalo0.png.part1-0: Read-only file system",
         "photo Vestalo0.png not saved: cannot create Kelvaro/.Vestalo0.png.part1-0: Read-only file system"},
        {"the page's storage full", false, true, "the browser's storage for this site is full (QuotaExceededError)",
         "photo Vestalo0.png not saved: the browser's storage for this site is full (QuotaExceededError)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        FailingGallery device;
        device.refuse = c.refuse;
        device.failSaves = c.failWrite;
        device.failReason = c.reason;
        device.holdOutcomes = true;  // told a few frames later, as a real write is
        // The device is swapped before the scene is built, so nothing in the scene meets the
        // harness's own device, and the vibrations and shares are read from this one.
        h.world.services().device = &device;
        FakeRender render(h.world);
        h.world.services().render = &render;
        PhotoStage stage;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
        h.prefs.setInt(PrefKeys::Vibration, 1);
        h.prefs.setInt(PrefKeys::LastImage, 0);

        // The capture starts right before the shot, which keeps lines logged while the scene was
        // built out of the counts.
        engine::log::LogCapture log;
        stage.shot->takeScreenShot();
        h.advance(0.1);
        // This delivers the held outcome of a failed write. In the refused case nothing was
        // recorded, so there is nothing to deliver.
        device.finishSaves();
        h.advance(0.3);
        EXPECT_EQ(log.count(c.logged), 1) << ::testing::PrintToString(log.lines());
        int photoLines = 0;
        // rfind with position 0 matches only at the start of the line, so it serves as a "starts
        // with" test, and the bool adds 1 for each match.
        for (const auto& line : log.lines()) photoLines += line.rfind("photo ", 0) == 0;
        EXPECT_EQ(photoLines, 1) << "one line says why";
        EXPECT_EQ(h.prefs.getInt(PrefKeys::LastImage), 0);
        EXPECT_EQ(stage.savedText->localScale(), (engine::Vec3{0, 0, 0})) << "no \"Photo saved!\"";
        EXPECT_EQ(device.vibrations, 1) << "the capture's only";
        EXPECT_TRUE(stage.notSaved->activeSelf());
        EXPECT_EQ(stage.notSaved->localScale(), (engine::Vec3{1, 1, 1}));
        EXPECT_EQ(stage.notSavedPhoto->sprite, stage.shot->temp);
        EXPECT_EQ(stage.shot->saving(), ScreenshotController::Saving::notSaved);
        EXPECT_TRUE(stage.panel->activeSelf());
        ASSERT_TRUE(stage.shot->photoTexture) << "the photo stays in memory";
        // Sharing after the failure shows that the PNG is still held in memory and does not depend
        // on a file in the gallery.
        stage.shot->ShareImage();
        ASSERT_EQ(device.shares.size(), 1u);
        ASSERT_TRUE(device.shares[0].png);
        EXPECT_TRUE(engine::decodePng(*device.shares[0].png)) << "shared from memory";
        h.advance(2.5);
        EXPECT_EQ(stage.notSaved->localScale(), (engine::Vec3{0, 0, 0})) << "it goes like the notice";
    }
}

// Saved means written: until the gallery tells, the notice, its vibration
// and the counter wait; they follow its outcome, and the counter moves to
// one past the number the file really got.
TEST(Photo, TheNoticeTheVibrationAndTheCounterFollowTheWrite) {
    struct Case {
        const char* what;
        int stored;
        const char* asked;
        const char* given;  // the name the gallery gives it
        int after;
    };
    // The count after a save comes from the name given, not the one asked for, so it can jump up
    // (900101 gives 900102) or go down (asked 7, given 2, now 3). 2147483648 does not fit an int,
    // so the count stops at 2147483647.
    const Case cases[] = {
        {"its own name", 4, "Vestalo4.png", "Vestalo4.png", 5},
        {"after a stray large number", 1800, "Vestalo1800.png", "Vestalo900101.png", 900102},
        {"past photos the counter missed", 0, "Vestalo0.png", "Vestalo3.png", 4},
        {"a lower free number under a stray top name", 7, "Vestalo7.png", "Vestalo2.png", 3},
        {"past the top of int", 2147483646, "Vestalo2147483646.png", "Vestalo2147483648.png", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        FakeRender render(h.world);
        h.world.services().render = &render;
        h.device.holdOutcomes = true;
        // The device is told to answer the asked name with another, as a gallery does when the
        // name is taken.
        h.device.giveName[c.asked] = c.given;
        PhotoStage stage;
        h.open([&](engine::World& w) { stage.build(w); });
        h.frame();
        h.prefs.setInt(PrefKeys::Vibration, 1);
        h.prefs.setInt(PrefKeys::LastImage, c.stored);

        stage.shot->takeScreenShot();
        ASSERT_EQ(h.device.saved.size(), 1u);
        EXPECT_EQ(h.device.saved[0].fileName, c.asked);
        // Half a second is twice the time the notice needs to grow, so one started before the
        // outcome would already be seen here.
        h.advance(0.5);  // written for a while yet
        EXPECT_EQ(stage.shot->saving(), ScreenshotController::Saving::writing);
        EXPECT_EQ(h.prefs.getInt(PrefKeys::LastImage), c.stored);
        EXPECT_EQ(stage.savedText->localScale(), (engine::Vec3{0, 0, 0}));
        EXPECT_EQ(h.device.vibrations, 1);

        h.device.finishSaves();
        h.advance(0.3);
        EXPECT_EQ(h.prefs.getInt(PrefKeys::LastImage), c.after);
        EXPECT_EQ(stage.savedText->localScale(), (engine::Vec3{1, 1, 0}));
        // The first vibration came with the capture, and the second comes only now, together with
        // the notice.
        EXPECT_EQ(h.device.vibrations, 2);
        EXPECT_FALSE(stage.notSaved->activeSelf());
        EXPECT_EQ(stage.shot->saving(), ScreenshotController::Saving::saved);
    }
}

// A photo written after its show was left is still counted: the next one
// never takes its number.
TEST(Photo, AWriteThatEndsAfterTheShowIsLeftIsStillCounted) {
    Harness h;
    FakeRender render(h.world);
    h.world.services().render = &render;
    h.device.holdOutcomes = true;
    PhotoStage stage;
    h.open([&](engine::World& w) { stage.build(w); });
    // Sceneload leaves for scene 3, so a scene must be registered under that number; an empty one
    // will do.
    h.world.registerScene(3, [](engine::World&) {});
    h.frame();
    stage.shot->takeScreenShot();
    stage.shot->Sceneload();
    h.frame();
    // Without this the test could pass with the show still open. From here on the stage's pointers
    // belong to a scene that was left, so only the device and the stored prefs are used.
    ASSERT_EQ(h.world.sceneIndex(), 3);
    h.device.finishSaves();
    h.frame();
    EXPECT_EQ(h.prefs.getInt(PrefKeys::LastImage), 1);
}

TEST(Photo, SceneloadRecordsThePlayThroughAndLeavesForSceneThree) {
    struct Case {
        const char* name;
        bool finishedBefore;
    };
    const Case cases[] = {{"first play-through", false}, {"a later one", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        FakeRender render(h.world);
        h.world.services().render = &render;
        PhotoStage stage;
        h.open([&](engine::World& w) { stage.build(w); });
        bool sceneThreeBuilt = false;
        h.world.registerScene(3, [&](engine::World&) { sceneThreeBuilt = true; });
        h.frame();
        // The dance music is asked for first, so that finding clip1 later says something about
        // Sceneload and not about how the music started.
        stage.music->ChangeClipdanec();
        if (c.finishedBefore) {
            h.prefs.setString(PrefKeys::FirstTime, PrefKeys::No);
            h.prefs.setString(PrefKeys::New, PrefKeys::No);
            // Complete starts as "no" here, so reading "yes" afterwards proves that Sceneload
            // wrote it.
            h.prefs.setString(PrefKeys::Complete, PrefKeys::No);
        } else {
            h.prefs.setString(PrefKeys::FirstTime, PrefKeys::Yes);
        }

        stage.shot->Sceneload();
        // The stored FirstTime decides which keys are written: a first play-through turns
        // FirstTime and New to "no" and leaves Complete absent, while a later one sets Complete.
        // The plain strings check the stored text itself, which would change if the constants did.
        if (c.finishedBefore) {
            EXPECT_EQ(h.prefs.getString(PrefKeys::Complete), "yes");
            EXPECT_EQ(h.prefs.getString(PrefKeys::FirstTime), "no");
        } else {
            EXPECT_EQ(h.prefs.getString(PrefKeys::FirstTime), "no");
            EXPECT_EQ(h.prefs.getString(PrefKeys::New), "no");
            EXPECT_FALSE(h.prefs.hasKey(PrefKeys::Complete));
        }
        EXPECT_EQ(stage.music->audioSource->clip(), stage.music->clip1);
        EXPECT_TRUE(stage.music->audioSource->isPlaying());
        EXPECT_EQ(h.ads.count("show:Interstitial_Android"), 1);
        // Sceneload only asks for the load; the scene changes in the next frame. That is why the
        // music can still be checked through the stage above.
        EXPECT_TRUE(h.world.loadPending());
        h.frame();
        EXPECT_TRUE(sceneThreeBuilt);
        EXPECT_EQ(h.world.sceneIndex(), 3);
    }
}

}  // namespace
