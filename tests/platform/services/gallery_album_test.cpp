// The album never loses a photo: a taken name moves on to the next free
// number, numbering goes on past the highest photo already there (a lost,
// damaged or lagging counter, the top of int, two games at once), and a
// writer killed at any moment leaves nothing behind after the next start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/image.h"
#include "platform/services/desktop_device.h"
#include "platform/services/gallery_album.h"
#include "platform/services/gallery_writer.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct GalleryDir {
    fs::path root = fs::temp_directory_path() /
                    ("vestalo-album-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path album = root / "Kelvaro";
    GalleryDir() {
        fs::remove_all(root);
        fs::create_directories(album);
    }
    ~GalleryDir() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// A small photo that differs for every seed.
std::shared_ptr<const Bytes> photo(int seed, int size = 24) {
    Image image(size, size);
    std::mt19937 rng(static_cast<unsigned>(seed));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                  static_cast<std::uint8_t>(seed), 255});
    return std::make_shared<const Bytes>(encodePng(image));
}

// Every file of the album with its bytes.
std::map<std::string, Bytes> contents(const fs::path& album) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(album)) files[e.path().filename().string()] = readBytes(e.path());
    return files;
}

struct NumberingCase {
    const char* what;
    std::vector<std::string> album;  // photos already there
    std::vector<int> counters;       // "LastImage" at each photo, as the game would ask
    std::vector<std::string> saved;  // the names the photos get
};

TEST(PhotoNumbering, NoPhotoIsEverReplacedWhateverTheCounterSays) {
    const std::vector<NumberingCase> cases = {
        {"counter lost", {"Vestalo0.png", "Vestalo1.png", "Vestalo2.png"}, {0, 1},
         {"Vestalo3.png", "Vestalo4.png"}},
        {"counter damaged to a negative number (asked for as 0)", {"Vestalo0.png", "Vestalo7.png"}, {0},
         {"Vestalo8.png"}},
        {"counter behind the album", {"Vestalo3.png", "Vestalo9.png", "Vestalo10.png"}, {4, 5},
         {"Vestalo11.png", "Vestalo12.png"}},
        {"counter ahead of the album", {"Vestalo0.png"}, {6}, {"Vestalo6.png"}},
        {"counter at the int32 limit", {"Vestalo2147483647.png"}, {2147483647, 2147483647},
         {"Vestalo2147483648.png", "Vestalo2147483649.png"}},
        {"other files do not count", {"Vestalo share 1.png", "Vestalo5.txt", "VestaloX.png", ".Vestalo9.png"},
         {0}, {"Vestalo0.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GalleryDir dir;
        int seed = 0;
        for (const auto& name : c.album) {
            const auto bytes = photo(++seed);
            std::ofstream(dir.album / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
        const auto before = contents(dir.album);
        DesktopDeviceConfig config;
        config.galleryDir = dir.root;
        DesktopDevice device(config);
        std::vector<std::shared_ptr<const Bytes>> taken;
        for (int counter : c.counters) {
            taken.push_back(photo(100 + ++seed));
            ASSERT_TRUE(device.saveImageToGallery(taken.back(), "Kelvaro",
                                                  "Vestalo" + std::to_string(counter) + ".png"));
            device.waitForWrites();
        }
        const auto after = contents(dir.album);
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(after.count(name)) << name << " is gone";
            EXPECT_TRUE(after.at(name) == bytes) << name << " was replaced";
        }
        ASSERT_EQ(after.size(), before.size() + c.saved.size());
        for (std::size_t i = 0; i < c.saved.size(); ++i) {
            ASSERT_TRUE(after.count(c.saved[i])) << c.saved[i];
            EXPECT_TRUE(after.at(c.saved[i]) == *taken[i]) << c.saved[i];
        }
    }
}

TEST(PhotoNumbering, TwoGamesSavingAtOnceKeepEveryPhoto) {
    GalleryDir dir;
    constexpr int kEach = 12;
    std::vector<std::shared_ptr<const Bytes>> taken;
    for (int i = 0; i < 2 * kEach; ++i) taken.push_back(photo(i));
    {
        DesktopDeviceConfig config;
        config.galleryDir = dir.root;
        DesktopDevice first(config), second(config);
        // Both count from the same stale counter, as two games on one album would.
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "Vestalo" + std::to_string(i) + ".png";
            ASSERT_TRUE(first.saveImageToGallery(taken[static_cast<std::size_t>(i)], "Kelvaro", name));
            ASSERT_TRUE(second.saveImageToGallery(taken[static_cast<std::size_t>(kEach + i)], "Kelvaro", name));
        }
    }  // both writers finish
    const auto after = contents(dir.album);
    ASSERT_EQ(after.size(), static_cast<std::size_t>(2 * kEach));
    std::set<Bytes> kept;
    for (const auto& [name, bytes] : after) kept.insert(bytes);
    for (const auto& bytes : taken) EXPECT_TRUE(kept.count(*bytes)) << "a photo was lost";
}

TEST(PhotoNumbering, NamesSplitAroundTheirNumber) {
    const auto n = NumberedName::of("Vestalo12.png");
    EXPECT_TRUE(n.numbered);
    EXPECT_EQ(n.prefix, "Vestalo");
    EXPECT_EQ(n.number, 12u);
    EXPECT_EQ(n.with(13), "Vestalo13.png");
    EXPECT_FALSE(NumberedName::of("photo.png").numbered);
    EXPECT_EQ(NumberedName::of("photo.png").with(2), "photo-2.png");
    EXPECT_FALSE(NumberedName::of("Vestalo99999999999999999999.png").numbered) << "too long to be a count";
    std::string name;
    long pid = 0;
    ASSERT_TRUE(parseTemporaryPhotoName(temporaryPhotoName("Vestalo3.png", 4242, 7), name, pid));
    EXPECT_EQ(name, "Vestalo3.png");
    EXPECT_EQ(pid, 4242);
    EXPECT_FALSE(parseTemporaryPhotoName(".Vestalo3.png.partx-1", name, pid));
    EXPECT_FALSE(parseTemporaryPhotoName("Vestalo3.png.part1-1", name, pid));
    EXPECT_FALSE(parseTemporaryPhotoName("..png.part1-1", name, pid));
}

// The writer and the album read the same names: every digit count the
// writer gives, nothing longer; and a folder that cannot be read is not an
// empty one.
TEST(PhotoNumbering, TheListingReadsTheWritersNamesAndKnowsWhenItCannotRead) {
    GalleryDir dir;
    for (const char* name : {"Vestalo7.png", "Vestalo999999999999999999.png", "Vestalo0012.png",
                             "Vestalo9999999999999999999.png", "Vestalo.png", "Vestalo-3.png", "vestalo5.png"})
        std::ofstream(dir.album / name) << "x";
    const NumberedName kind = NumberedName::of("Vestalo0.png");
    const NumberedListing listing = listNumbered(dir.album, kind);
    ASSERT_TRUE(listing.listed) << listing.error;
    std::map<std::uint64_t, std::string> found;
    for (const auto& f : listing.files) found[f.number] = f.name;
    EXPECT_EQ(found, (std::map<std::uint64_t, std::string>{
                         {7, "Vestalo7.png"}, {12, "Vestalo0012.png"}, {kMaxPhotoNumber, "Vestalo999999999999999999.png"}}));

    for (const fs::path& unreadable : {dir.root / "none", dir.album / "Vestalo7.png"}) {
        SCOPED_TRACE(unreadable.string());
        const NumberedListing none = listNumbered(unreadable, kind);
        EXPECT_FALSE(none.listed);
        EXPECT_NE(none.error.find(unreadable.string()), std::string::npos) << none.error;
    }
}

// A photo is never numbered into an album that could not be listed: it
// might hold that very name. The temporary file stays for the caller, who
// removes it and logs why ("Gallery: could not save ...").
TEST(PhotoNumbering, NothingIsSavedIntoAnAlbumThatCannotBeListed) {
    GalleryDir dir;
    const fs::path temporary = dir.root / ".Vestalo0.png.part1-1";
    std::ofstream(temporary) << "photo";
    std::string error;
    EXPECT_EQ(placeWithoutReplacing(temporary, dir.root / "gone", "Vestalo0.png", error), "");
    EXPECT_NE(error.find("the album is unknown"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(dir.root / "gone" / "Vestalo0.png"));
}

// An orphan of a writer that is gone: a complete photo is finished under a
// free name, a cut one is removed, a running writer's file is left alone.
TEST(InterruptedPhotos, AreFinishedOrRemovedAtStart) {
    GalleryDir dir;
    const auto whole = photo(1), other = photo(2);
    const Bytes cut(whole->begin(), whole->begin() + static_cast<long>(whole->size() / 2));
    auto put = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream(dir.album / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const long gone = 999999999;  // no such process
    put("Vestalo3.png", *other);  // its name is taken meanwhile
    put(temporaryPhotoName("Vestalo3.png", gone, 0), *whole);
    put(temporaryPhotoName("Vestalo4.png", gone, 1), cut);
    put(temporaryPhotoName("Vestalo5.png", 1, 0), cut);  // process 1 is running
    DesktopDeviceConfig config;
    config.galleryDir = dir.root;
    log::LogCapture capture;
    { DesktopDevice device(config); }
    const auto after = contents(dir.album);
    EXPECT_EQ(after.size(), 3u);
    EXPECT_TRUE(after.at("Vestalo3.png") == *other);
    ASSERT_TRUE(after.count("Vestalo4.png")) << "the finished photo goes past the highest number";
    EXPECT_TRUE(after.at("Vestalo4.png") == *whole);
    EXPECT_TRUE(after.count(temporaryPhotoName("Vestalo5.png", 1, 0)));
    EXPECT_EQ(capture.count("Gallery: finished the interrupted photo " + (dir.album / "Vestalo4.png").string()), 1);
    EXPECT_EQ(capture.count("Gallery: removed the unfinished photo " +
                            (dir.album / temporaryPhotoName("Vestalo4.png", gone, 1)).string()),
              1);
}

// A writer process killed at random moments: after the next start every
// photo it reported is there whole, nothing hidden is left, and everything
// in the album is one of its photos.
TEST(InterruptedPhotos, AWriterKilledAtRandomMomentsLeavesNoOrphanAfterTheNextStart) {
    GalleryDir dir;
    std::vector<Bytes> photos;
    for (int i = 0; i < 40; ++i) photos.push_back(*photo(i, 160));
    std::set<Bytes> known(photos.begin(), photos.end());
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    std::set<Bytes> reportedSaved;
    std::size_t distinct = 0;
    const auto started = std::chrono::steady_clock::now();
    int finished = 0, removed = 0;
    for (int round = 0; round < 40; ++round) {
        if (round >= 10 && std::chrono::steady_clock::now() - started > std::chrono::seconds(6)) break;
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            ::alarm(30);
            for (int i = 0;; i = (i + 1) % static_cast<int>(photos.size())) {
                std::string error;
                if (!writeFileAtomically(dir.album, "Vestalo0.png", photos[static_cast<std::size_t>(i)], error))
                    ::_exit(3);
                if (::write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(4);
            }
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        int index = 0;
        while (::read(fds[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index))
            reportedSaved.insert(photos[static_cast<std::size_t>(index)]);
        ::close(fds[0]);

        log::LogCapture capture;
        { DesktopDeviceConfig config; config.galleryDir = dir.root; DesktopDevice next(config); }
        for (const auto& line : capture.lines()) {
            finished += line.find("finished the interrupted") != std::string::npos;
            removed += line.find("removed the unfinished") != std::string::npos;
        }
        std::set<Bytes> inAlbum;
        for (const auto& [name, bytes] : contents(dir.album)) {
            ASSERT_NE(name.front(), '.') << "round " << round << " left " << name;
            ASSERT_TRUE(known.count(bytes)) << "round " << round << ": " << name << " is not a whole photo";
            inAlbum.insert(bytes);
        }
        for (const auto& bytes : reportedSaved) ASSERT_TRUE(inAlbum.count(bytes)) << "round " << round;
        // The next round starts with an empty album, so each checks only its own photos.
        distinct += reportedSaved.size();
        reportedSaved.clear();
        for (const auto& e : fs::directory_iterator(dir.album)) fs::remove(e.path());
    }
    EXPECT_GT(distinct, 0u) << "no round got as far as a photo";
    std::printf("killed gallery writer: %zu photos reported saved, %d finished and %d removed at start\n",
                distinct, finished, removed);
}

}  // namespace
}  // namespace engine
