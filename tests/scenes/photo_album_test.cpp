// The collection's album: a page holds thumbnails decoded at their size, the
// full photo is decoded only when opened and let go when closed, and a photo
// that cannot be read leaves its slot (or the grid) as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/render/image.h"
#include "platform/testing/harness.h"
#include "platform/testing/odd_files.h"
#include "scenes/photo_album.h"

namespace {

namespace fs = std::filesystem;

struct AlbumStage {
    fs::path folder = fs::temp_directory_path() / ("vestalo-album-" + std::to_string(::getpid()));
    engine::Harness h;
    scenes::PhotoAlbum* album = nullptr;

    AlbumStage() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~AlbumStage() { fs::remove_all(folder); }

    // A photo of w x h whose colour says its number.
    void addPhoto(int n, int w, int h) {
        engine::Image image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, {static_cast<std::uint8_t>(n * 40), 100, 50, 255});
        const auto png = engine::encodePng(image);
        std::ofstream(folder / ("Vestalo" + std::to_string(n) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    void open() {
        h.open([this](engine::World& w) {
            engine::Node& root = w.createNode("Album");
            album = &root.add<scenes::PhotoAlbum>();
            album->folder = folder;
            for (int i = 0; i < scenes::PhotoAlbum::kPerPage; ++i)
                album->slots.push_back(&root.createChild("Photo" + std::to_string(i)).add<engine::ui::Image>());
            album->large = &root.createChild("Large");
            album->largeImage = &album->large->createChild("Photo").add<engine::ui::Image>();
        });
        h.frame();
    }
    const engine::ui::Image& slot(int i) const { return *album->slots[static_cast<std::size_t>(i)]; }
};

TEST(PhotoAlbum, APageKeepsThumbnailsAndOpensTheFullPhotoOnlyWhenAsked) {
    AlbumStage s;
    s.addPhoto(0, 2160, 648);  // a 1440 x 648 screen's photo: thumbnails a third as wide
    s.addPhoto(1, 2160, 648);
    s.open();
    ASSERT_EQ(s.album->photoCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto thumbnail = s.slot(i).sprite.image();
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->width(), 720);
        EXPECT_EQ(thumbnail->height(), 216);
        // Newest first: slot 0 shows photo 1.
        EXPECT_EQ(thumbnail->pixel(10, 10).r, (1 - i) * 40);
    }
    EXPECT_FALSE(s.slot(2).node().activeSelf());
    EXPECT_FALSE(s.album->largeImage->sprite.valid());

    s.album->Open(1);
    EXPECT_TRUE(s.album->large->activeSelf());
    auto full = s.album->largeImage->sprite.image();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 2160);
    EXPECT_EQ(full->pixel(10, 10).r, 0);  // photo 0

    s.album->Close();
    EXPECT_FALSE(s.album->large->activeSelf());
    EXPECT_FALSE(s.album->largeImage->sprite.valid()) << "the full photo is not kept once closed";
}

TEST(PhotoAlbum, APhotoThatCannotBeReadStaysClosed) {
    AlbumStage s;
    s.addPhoto(0, 300, 100);
    s.addPhoto(1, 300, 100);
    std::ofstream(s.folder / "Vestalo2.png") << "not a picture";
    engine::log::LogCapture log;
    s.open();
    EXPECT_FALSE(s.slot(0).node().activeSelf());  // the damaged one, newest
    EXPECT_TRUE(s.slot(1).node().activeSelf());
    s.album->Open(0);
    EXPECT_FALSE(s.album->large->activeSelf());

    // Gone after its page was shown: the grid stays.
    fs::remove(s.folder / "Vestalo1.png");
    s.album->Open(1);
    EXPECT_FALSE(s.album->large->activeSelf());
    EXPECT_TRUE(log.contains("collection: cannot open Vestalo1.png"));
    s.album->Open(2);
    EXPECT_TRUE(s.album->large->activeSelf());
}

// The album lists regular files only: a FIFO, a link or a folder under a
// photo's name is never even opened.
TEST(PhotoAlbum, TheListingHoldsOnlyRegularFiles) {
    AlbumStage stage;
    stage.addPhoto(0, 40, 20);
    int n = 1;
    std::vector<std::string> regular = {"Vestalo0.png"};
    for (const engine::odd::OddFile& odd : engine::odd::oddFiles()) {
        const std::string name = "Vestalo" + std::to_string(n++) + ".png";
        const engine::odd::OddPlace place(stage.folder / "elsewhere" / odd.name, "../../" + name);
        ASSERT_TRUE(odd.make(place, 1000)) << odd.name;
        if (odd.plainFile() || odd.is == engine::odd::OddFile::Is::hardLinkToVictim) regular.push_back(name);
    }
    std::vector<std::string> listed;
    for (const auto& file : scenes::listAlbum(stage.folder)) listed.push_back(file.filename().string());
    std::sort(listed.begin(), listed.end());
    std::sort(regular.begin(), regular.end());
    EXPECT_EQ(listed, regular);
}

}  // namespace
