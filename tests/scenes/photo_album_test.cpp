// The collection's album, driven as a child plays it: one big photo a page,
// newest first; the arrows and a sideways swipe turn the pages (a vertical
// drag does not); a tap on the photo opens it large with a sound and
// sparkles, and the close button goes back. Pictures are made off the frame
// loop and kept for the launch; names with all the writer's digits show; a
// damaged photo or an album that cannot be listed is said in the log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "old Script/GameSettings.h"
#include "old Script/PrefKeys.h"
#include "platform/core/log.h"
#include "platform/render/image.h"
#include "platform/testing/harness.h"
#include "platform/testing/odd_files.h"
#include "scenes/photo_album.h"
#include "scenes/scenes.h"

namespace {

namespace fs = std::filesystem;

struct Collection {
    // The process id and the test's name keep test processes running side by side out of each
    // other's folder. current_test_info() is null outside a running test, so a Collection can be
    // made only inside a test body.
    fs::path folder = fs::temp_directory_path() / ("vestalo-album-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    engine::Harness h{1920, 1080};
    std::shared_ptr<scenes::SceneContext> context;
    scenes::PhotoAlbum* album = nullptr;

    Collection() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~Collection() { fs::remove_all(folder); }

    // A photo of w x h whose red says which one it is.
    void addPhoto(const std::string& number, int red, int w = 300, int h = 100) {
        engine::Image image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, {static_cast<std::uint8_t>(red), 100, 50, 255});
        const auto png = engine::encodePng(image);
        std::ofstream(folder / ("Vestalo" + number + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    void open(const fs::path& albumDir, scenes::AlbumLister lister = {}) {
        h.prefs.setInt(PrefKeys::FirstTermPolicy, 1);
        context = std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, albumDir, GameSettings::parse(""));
        if (lister) context->albumPictures = std::make_shared<scenes::AlbumPictures>(std::move(lister));
        scenes::registerGameScenes(h.world, context);
        h.loadScene(scenes::kCollectionScene);
        settle();
    }
    void open() { open(folder); }
    // Frames until the worker made what the page asked for.
    void settle() {
        h.frame();
        album = nullptr;
        h.world.forEachNode([&](engine::Node& n) {
            if (auto* a = n.get<scenes::PhotoAlbum>()) album = a;
        });
        ASSERT_NE(album, nullptr);
        context->albumPictures->waitIdle();  // the listing
        h.frame();                           // taken, its pictures asked for
        context->albumPictures->waitIdle();
        h.advance(0.2);
    }
    // The red of the photo on the page now (-1: none shown).
    int pageRed() const {
        if (!album->card->picture->sprite.valid()) return -1;
        return album->card->picture->sprite.image()->pixel(1, 1).r;
    }
    engine::Vec2 photoCentre() const {
        const auto r = album->card->picture->screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void drag(engine::Vec2 from, engine::Vec2 to) {
        h.tapAt(from.x, from.y);
        h.frame();
        h.releaseAt(to.x, to.y);
        h.frame();
        context->albumPictures->waitIdle();
        h.advance(0.1);
    }
    bool shown(const std::string& path) const {
        engine::Node* n = h.world.find(path);
        return n && n->activeInHierarchy();
    }
};

TEST(Album, ArrowsAndSwipesTurnThePagesNewestFirst) {
    Collection c;
    c.addPhoto("0", 10);
    c.addPhoto("1", 20);
    c.addPhoto("2", 30);
    c.open();
    ASSERT_EQ(c.album->photoCount(), 3);
    EXPECT_EQ(c.pageRed(), 30);
    EXPECT_EQ(c.album->pageLabel->text, "1 / 3");
    EXPECT_FALSE(c.shown("Canvas/Previous"));
    EXPECT_TRUE(c.shown("Canvas/Next"));

    ASSERT_TRUE(engine::ui::tap(c.h.world, "Canvas/Next"));
    c.settle();
    EXPECT_EQ(c.album->page(), 1);
    EXPECT_EQ(c.pageRed(), 20);

    // The rows run in order on one album, each starting from the page the last one left: 1 to 2,
    // then 2 three times, then back to 1. The upward drag moves 600 pixels up but 40 sideways; the
    // short slide covers 0.04 x 1920 = 76.8 pixels.
    const float w = 1920, y = 540;
    struct Drag {
        const char* what;
        engine::Vec2 from, to;
        int page;
    } drags[] = {
        {"a swipe to the left shows the next page", {1400, y}, {600, y}, 2},
        {"no page after the last", {1400, y}, {600, y}, 2},
        {"a drag upwards turns nothing", {960, 300}, {1000, 900}, 2},
        {"a short slide turns nothing", {960, y}, {960 - 0.04f * w, y}, 2},
        {"a swipe to the right shows the one before", {600, y}, {1400, y}, 1},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        c.drag(d.from, d.to);
        EXPECT_EQ(c.album->page(), d.page);
        EXPECT_FALSE(c.shown("Popups/Large")) << "a drag opens nothing";
    }
    // Page 1 counts from zero, so it holds photo 1 of 0 to 2, red 20, and its label reads 2 / 3.
    EXPECT_EQ(c.pageRed(), 20);
    EXPECT_EQ(c.album->pageLabel->text, "2 / 3");
}

TEST(Album, ATapOpensThePhotoLargeWithASoundAndSparklesAndCloseGoesBack) {
    Collection c;
    c.addPhoto("4", 40, 2160, 648);
    c.open();
    ASSERT_TRUE(c.album->pictureShown());
    // Sounds from opening the scene are dropped, so the counts below come from the tap and what
    // follows it.
    c.h.audio.clearPlays();
    c.drag(c.photoCentre(), c.photoCentre());
    ASSERT_TRUE(c.shown("Popups/Large"));
    EXPECT_EQ(c.album->largeCard->picture->sprite, c.album->card->picture->sprite) << "the page's picture, not a new decode";
    EXPECT_GT(c.h.audio.playCount("grow"), 0);
    bool sparkled = false;
    // Sparkles are looked for over up to 30 frames, and one counts only once it has grown past
    // half size, not merely when its node exists.
    for (int i = 0; i < 30 && !sparkled; ++i) {
        c.h.frame();
        for (const auto& child : c.h.world.find("Popups/Large/Photo")->children())
            if (child->name() == "Sparkle" && child->localScale().x > 0.5f) sparkled = true;
    }
    EXPECT_TRUE(sparkled);
    EXPECT_GT(c.h.audio.playCount("sparkle"), 0);
    // Larger than on its page.
    EXPECT_GT(c.album->largeCard->picture->screenRect().width, c.album->card->picture->screenRect().width);

    ASSERT_TRUE(engine::ui::tap(c.h.world, "Popups/Large/Close"));
    c.h.frame();
    c.h.releaseAt(c.photoCentre().x, c.photoCentre().y);  // the close's own release opens nothing again
    c.h.advance(0.2);
    EXPECT_FALSE(c.shown("Popups/Large"));
    EXPECT_TRUE(c.shown("Canvas/Page"));
}

TEST(Album, ShowsEveryNameTheWriterCanGiveAndSaysWhyItShowsNone) {
    {
        // The block ends this stage before the next begins; both use the same folder name, as they
        // belong to the same test.
        Collection c;
        c.addPhoto("7", 10);
        c.addPhoto("999999999999999999", 20);  // the writer's largest number
        c.addPhoto("1234567890", 30);
        // These 19 digits are also past the largest signed 64-bit number. The file is left out, so
        // three of the four photos count.
        c.addPhoto("9999999999999999999", 40);  // more digits than the writer ever gives
        c.open();
        EXPECT_EQ(c.album->photoCount(), 3);
        EXPECT_EQ(c.pageRed(), 20) << "the highest number is the newest";
    }
    {
        Collection c;
        c.addPhoto("1", 10);
        // A regular file in place of the folder makes the listing fail, which must be reported
        // rather than look like an empty album.
        const fs::path notAFolder = c.folder / "Vestalo1.png";
        engine::log::LogCapture log;
        c.open(notAFolder);
        EXPECT_EQ(c.album->photoCount(), 0);
        EXPECT_TRUE(c.shown("Canvas/Hint"));
        bool said = false;
        for (const auto& line : log.lines()) said |= line.find("the album is unknown") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

TEST(Album, PicturesAreMadeOnceAtPageSizeAndKeptAcrossSceneLoads) {
    Collection c;
    c.addPhoto("0", 10, 3600, 1080);
    c.open();
    auto first = c.album->card->picture->sprite.image();
    ASSERT_TRUE(first);
    EXPECT_LE(first->width(), scenes::PhotoAlbum::pictureSide(1920)) << "never the whole photo";
    EXPECT_EQ(first->width(), 1800);
    c.h.loadScene(scenes::kMenuScene);
    c.h.advance(0.2);
    c.h.loadScene(scenes::kCollectionScene);
    c.h.frame();
    c.h.world.forEachNode([&](engine::Node& n) {
        if (auto* a = n.get<scenes::PhotoAlbum>()) c.album = a;
    });
    c.h.frame();
    EXPECT_EQ(c.album->card->picture->sprite.image(), first) << "the same picture, not made again";

    // One sprite too, so the renderer finds its picture of it again; and a
    // copy of the collection laid out ahead (the share panel warms one that
    // never runs) shows that very sprite in a card of the real one's shape.
    const engine::Sprite shown = c.album->card->picture->sprite;
    c.h.loadScene(scenes::kMenuScene);
    c.h.advance(0.2);
    engine::World ahead;
    ahead.setScreenSize(1920, 1080);
    ahead.drawEnabled = false;
    scenes::buildCollectionScene(ahead, *c.context);
    scenes::PhotoAlbum* copy = nullptr;
    ahead.forEachNode([&](engine::Node& n) {
        if (auto* a = n.get<scenes::PhotoAlbum>()) copy = a;
    });
    ASSERT_NE(copy, nullptr);
    copy->layOutAhead();
    EXPECT_EQ(copy->card->picture->sprite, shown);
    c.h.loadScene(scenes::kCollectionScene);
    c.h.frame();
    c.h.world.forEachNode([&](engine::Node& n) {
        if (auto* a = n.get<scenes::PhotoAlbum>()) c.album = a;
    });
    c.h.frame();
    EXPECT_EQ(c.album->card->picture->sprite, shown);
    EXPECT_EQ(copy->card->picture->size.x, c.album->card->picture->size.x);
    EXPECT_EQ(copy->card->middle->size.x, c.album->card->middle->size.x);
}

TEST(Album, ADamagedPhotoIsLeftOutAndSaidInTheLog) {
    Collection c;
    c.addPhoto("0", 10);
    // Number 1 is newer than 0, so the damaged photo falls on the opening page; Next must still
    // reach the good one.
    std::ofstream(c.folder / "Vestalo1.png") << "not a picture";
    engine::log::LogCapture log;
    c.open();
    EXPECT_FALSE(c.shown("Canvas/Page"));
    bool said = false;
    for (const auto& line : log.lines()) said |= line.find("collection: cannot show Vestalo1.png") != std::string::npos;
    EXPECT_TRUE(said);
    ASSERT_TRUE(engine::ui::tap(c.h.world, "Canvas/Next"));
    c.settle();
    EXPECT_EQ(c.pageRed(), 10);
}

// The album is listed off the frame loop: however long the listing takes,
// the collection's first frames are drawn with stand-ins (no hint, no page
// counter, an empty card), and the photos show once it arrives.
TEST(Album, TheFirstFramesNeverWaitForTheListing) {
    Collection c;
    c.addPhoto("0", 10);
    c.addPhoto("1", 20);
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false, timedOut = false;
    int listings = 0;
    auto slow = [&](const fs::path& folder, std::string* error) {
        std::unique_lock lock(mutex);
        ++listings;
        changed.notify_all();
        // A frame loop that waited for this would never let it go.
        timedOut = !changed.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        lock.unlock();
        return scenes::listAlbum(folder, error);
    };
    c.h.prefs.setInt(PrefKeys::FirstTermPolicy, 1);
    c.context = std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, c.folder, GameSettings::parse(""));
    c.context->albumPictures = std::make_shared<scenes::AlbumPictures>(slow);
    scenes::registerGameScenes(c.h.world, c.context);
    c.h.loadScene(scenes::kCollectionScene);
    for (int i = 0; i < 5; ++i) c.h.frame();
    c.h.world.forEachNode([&](engine::Node& n) {
        if (auto* a = n.get<scenes::PhotoAlbum>()) c.album = a;
    });
    ASSERT_NE(c.album, nullptr);
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return listings > 0; }))
            << "the listing was asked for";
    }
    EXPECT_FALSE(c.album->listed());
    EXPECT_FALSE(c.shown("Canvas/Hint")) << "no \"No photos yet!\" before the album is known";
    EXPECT_EQ(c.album->pageLabel->text, "");
    EXPECT_EQ(c.pageRed(), -1);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    c.context->albumPictures->waitIdle();
    c.h.frame();
    c.context->albumPictures->waitIdle();
    c.h.advance(0.2);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(c.album->listed());
    EXPECT_EQ(c.album->photoCount(), 2);
    EXPECT_EQ(c.pageRed(), 20);
    EXPECT_EQ(c.album->pageLabel->text, "1 / 2");
}

// An album not made yet (no photo saved so far) is empty, not unknown.
TEST(Album, AnAlbumNotMadeYetIsEmptyAndSaysNothing) {
    Collection c;
    engine::log::LogCapture log;
    c.open(c.folder / "not yet");
    EXPECT_TRUE(c.album->listed());
    EXPECT_EQ(c.album->photoCount(), 0);
    EXPECT_TRUE(c.shown("Canvas/Hint"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("the album is unknown"), std::string::npos) << line;
}

// The album lists regular files only: a FIFO, a link or a folder under a
// photo's name is never even opened.
TEST(PhotoAlbum, TheListingHoldsOnlyRegularFiles) {
    Collection stage;
    stage.addPhoto("0", 40);
    int n = 1;
    std::vector<std::string> regular = {"Vestalo0.png"};
    for (const engine::odd::OddFile& odd : engine::odd::oddFiles()) {
        const std::string name = "Vestalo" + std::to_string(n++) + ".png";
        // Each odd file gets its own directory, from which the relative name climbs back into the
        // album: elsewhere/x/../../Vestalo1.png is Vestalo1.png in the album folder.
        const engine::odd::OddPlace place(stage.folder / "elsewhere" / odd.name, "../../" + name);
        ASSERT_TRUE(odd.make(place, 1000)) << odd.name;
        // A hard link is itself a regular file, indistinguishable from any other, so it belongs in
        // the listing.
        if (odd.plainFile() || odd.is == engine::odd::OddFile::Is::hardLinkToVictim) regular.push_back(name);
    }
    std::vector<std::string> listed;
    for (const auto& file : scenes::listAlbum(stage.folder)) listed.push_back(file.filename().string());
    // Both sides are sorted because this test is about which files are listed, not their order.
    std::sort(listed.begin(), listed.end());
    std::sort(regular.begin(), regular.end());
    EXPECT_EQ(listed, regular);
}

}  // namespace
