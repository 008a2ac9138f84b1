// The album never loses a photo: a taken name moves on to the next free
// number, numbering goes on past the highest photo already there (a lost,
// damaged or lagging counter, the top of int, two games at once), and a
// writer killed at any moment leaves nothing behind after the next start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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
#include "platform/services/orphan_photos.h"
#include "platform/testing/odd_files.h"

#include <png.h>
#include <zlib.h>

namespace engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives a test its own pictures folder under the system's temporary one. The process id keeps test
// runs side by side apart, the test's name keeps tests apart. A test that builds one per case gets
// the same path each time, so each must be destroyed before the next is built, as the loop bodies
// here do.
struct GalleryDir {
    fs::path root = fs::temp_directory_path() /
                    ("vestalo-album-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Built from root, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    fs::path album = root / "Kelvaro";
    GalleryDir() {
        // A folder left by a killed run with the same process id would add photos to the count.
        // Removing a path that does not exist is no error.
        fs::remove_all(root);
        fs::create_directories(album);
    }
    ~GalleryDir() {
        // The overload with an error code keeps a failed removal from throwing out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Bytes readBytes(const fs::path& file) {
    // A file that cannot be opened gives empty bytes and no error, so callers compare the contents
    // or check for the name as well.
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// A small photo that differs for every seed.
std::shared_ptr<const Bytes> photo(int seed, int size = 24) {
    // The generator starts from the seed, so the same seed always gives the same bytes and a test
    // can build a photo again. The seed is also the blue value of each pixel. The noise in red and
    // green hardly compresses, so the size really decides how long the encoded photo gets.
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
    // Keyed by name, so two snapshots compare the same whatever order the folder lists its entries
    // in. Only the album's own level is read.
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(album)) files[e.path().filename().string()] = readBytes(e.path());
    return files;
}

// One album and the saves made into it. Counters and saved must be equally long: the i-th photo
// asks for the i-th counter and is looked up under the i-th saved name.
struct NumberingCase {
    const char* what;
    std::vector<std::string> album;  // photos already there
    std::vector<int> counters;       // "LastImage" at each photo, as the game would ask
    std::vector<std::string> saved;  // the names the photos get
};

// Each case fills an album, saves one photo per counter through a device and compares snapshots
// from before and after. It demands the old photos with their old bytes, each new one under its
// expected name, and nothing else.
TEST(PhotoNumbering, NoPhotoIsEverReplacedWhateverTheCounterSays) {
    // The rule behind the names: a number above every photo is kept, else the photo goes one past
    // the highest. With 3, 9 and 10 there, asking for 4 gives 11 although 4 is free. When the top
    // number is held there is no next one, so the lowest free number from the asked one on is
    // used: with 3, 4, 5 and 7 there, asking for 3 three times gives 6, 8 and 9.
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
        // A stray name never blocks saving, and the order holds where it can.
        {"a stray name at the top number, the counter's own free", {"Vestalo999999999999999999.png"}, {0, 1},
         {"Vestalo0.png", "Vestalo1.png"}},
        {"a stray name at the top number, the counter's own taken",
         {"Vestalo0.png", "Vestalo1.png", "Vestalo2.png", "Vestalo999999999999999999.png"}, {0, 0},
         {"Vestalo3.png", "Vestalo4.png"}},
        {"a stray name at the top number, the counter in a gap",
         {"Vestalo3.png", "Vestalo4.png", "Vestalo5.png", "Vestalo7.png", "Vestalo999999999999999999.png"}, {3, 3, 3},
         {"Vestalo6.png", "Vestalo8.png", "Vestalo9.png"}},
        {"a stray name at the top number, the counter beyond every photo", {"Vestalo0.png", "Vestalo999999999999999999.png"},
         {12}, {"Vestalo12.png"}},
        {"the top number free, then taken", {"Vestalo999999999999999998.png"}, {0, 0},
         {"Vestalo999999999999999999.png", "Vestalo0.png"}},
        {"a stray large number keeps the order", {"Vestalo0.png", "Vestalo900100.png"}, {1800},
         {"Vestalo900101.png"}},
        {"more digits than the writer gives: not a photo of the album", {"Vestalo9999999999999999999.png"}, {0},
         {"Vestalo0.png"}},
        {"leading zeros count as their number", {"Vestalo0041.png"}, {3}, {"Vestalo42.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GalleryDir dir;
        // Runs on through both loops, so no two photos of a case are alike. With three photos
        // there, those are seeds 1 to 3 and the saved ones 104 and 105. Equal bytes would hide a
        // replaced photo.
        int seed = 0;
        for (const auto& name : c.album) {
            const auto bytes = photo(++seed);
            std::ofstream(dir.album / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
        // Taken before the device exists, so whatever the device does to the album shows up as a
        // difference.
        const auto before = contents(dir.album);
        DesktopDeviceConfig config;
        // The device gets the folder above the album. The album's own name goes along with each
        // save and must match the one GalleryDir made.
        config.galleryDir = dir.root;
        DesktopDevice device(config);
        std::vector<std::shared_ptr<const Bytes>> taken;
        for (int counter : c.counters) {
            taken.push_back(photo(100 + ++seed));
            ASSERT_TRUE(device.saveImageToGallery(taken.back(), "Kelvaro",
                                                  "Vestalo" + std::to_string(counter) + ".png"));
            // Each photo has to be in the album before the next is asked for, or the expected
            // names would depend on the writer's timing. Cases that ask for the same counter twice
            // rely on this.
            device.waitForWrites();
        }
        const auto after = contents(dir.album);
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(after.count(name)) << name << " is gone";
            EXPECT_TRUE(after.at(name) == bytes) << name << " was replaced";
        }
        // Comparing the number of files also catches a temporary left behind or a photo saved
        // twice, which the lookups by name would pass over.
        ASSERT_EQ(after.size(), before.size() + c.saved.size());
        for (std::size_t i = 0; i < c.saved.size(); ++i) {
            ASSERT_TRUE(after.count(c.saved[i])) << c.saved[i];
            // Compares bytes as well as names, so two photos that swapped their numbers would
            // fail.
            EXPECT_TRUE(after.at(c.saved[i]) == *taken[i]) << c.saved[i];
        }
    }
}

// When a photo gets another number than it asked for, the log line names
// the file really in the way (and never a name that was free).
TEST(PhotoNumbering, TheLogNamesTheFileReallyInTheWay) {
    struct Case {
        const char* what;
        std::vector<std::string> album;
        const char* asked;
        const char* line;  // the device's line, or "" for none
    };
    // The line tells the asked name, the given name and the file that decided it. Leading zeros
    // count as their number but are kept in the text: Vestalo0100.png is number 100, so the photo
    // becomes 101, yet the line shows the name as it is on disk. Asking for 9 with 3 as the
    // highest keeps 9 and logs nothing.
    const Case cases[] = {
        {"the counter behind the newest photo", {"Vestalo100.png"}, "Vestalo0.png",
         "Gallery: Vestalo0.png: saved as Vestalo101.png, after Vestalo100.png, the newest photo in the album"},
        {"the newest photo under leading zeros", {"Vestalo0100.png"}, "Vestalo7.png",
         "Gallery: Vestalo7.png: saved as Vestalo101.png, after Vestalo0100.png, the newest photo in the album"},
        {"a stray name at the top number", {"Vestalo0.png", "Vestalo999999999999999999.png"}, "Vestalo0.png",
         "Gallery: Vestalo0.png: saved as Vestalo1.png, Vestalo999999999999999999.png holds the top number, so the "
         "lowest free one"},
        {"the counter's own number, free", {"Vestalo3.png", "Vestalo999999999999999999.png"}, "Vestalo0.png", ""},
        {"the counter ahead of the album", {"Vestalo3.png"}, "Vestalo9.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GalleryDir dir;
        // One letter is enough: the number comes from the names alone, so these need not be real
        // photos.
        for (const auto& name : c.album) std::ofstream(dir.album / name) << "x";
        // Starts before the device and outlives it, so lines logged while the device shuts down
        // are caught too.
        log::LogCapture capture;
        {
            DesktopDeviceConfig config;
            config.galleryDir = dir.root;
            DesktopDevice device(config);
            ASSERT_TRUE(device.saveImageToGallery(photo(1), "Kelvaro", c.asked));
        }
        // Other parts of the engine may log meanwhile, so only the gallery's lines are compared.
        // Comparing the whole list also fails on a second line for the same photo.
        std::vector<std::string> gallery;
        for (const auto& line : capture.lines())
            if (line.find("Gallery:") != std::string::npos) gallery.push_back(line);
        if (*c.line) {
            EXPECT_EQ(gallery, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(gallery.empty()) << ::testing::PrintToString(gallery);
        }
        for (const auto& line : gallery) EXPECT_EQ(line.find("was taken"), std::string::npos) << line;
    }
}

// Two devices in one process stand in for two games. Both ask for Vestalo0.png to Vestalo11.png,
// so each name is wanted twice and 24 different photos compete for 12 names.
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
            // Nothing waits between the saves, so the two devices' writes can overlap. Waiting
            // here would turn the race into plain saves one after the other.
            ASSERT_TRUE(first.saveImageToGallery(taken[static_cast<std::size_t>(i)], "Kelvaro", name));
            ASSERT_TRUE(second.saveImageToGallery(taken[static_cast<std::size_t>(kEach + i)], "Kelvaro", name));
        }
    }  // both writers finish
    const auto after = contents(dir.album);
    ASSERT_EQ(after.size(), static_cast<std::size_t>(2 * kEach));
    // Which number a photo gets depends on the race, so only the bytes are compared. The 24 seeds
    // differ, hence 24 files holding all 24 photos means that none was lost or overwritten.
    std::set<Bytes> kept;
    for (const auto& [name, bytes] : after) kept.insert(bytes);
    for (const auto& bytes : taken) EXPECT_TRUE(kept.count(*bytes)) << "a photo was lost";
}

TEST(PhotoNumbering, NamesSplitAroundTheirNumber) {
    // The split is what the numbering works with: the prefix and the number are read from a name,
    // and with() puts another number in the same place. A name without a number gets one after a
    // dash, so photo.png becomes photo-2.png.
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
    // Writing and reading a temporary name must agree: the start of the next game learns from it
    // both the photo's intended name and the process that was writing it. The last number only
    // tells parts of one process apart and is not handed back.
    ASSERT_TRUE(parseTemporaryPhotoName(temporaryPhotoName("Vestalo3.png", 4242, 7), name, pid));
    EXPECT_EQ(name, "Vestalo3.png");
    EXPECT_EQ(pid, 4242);
    // Three near misses that must not pass for a part: a process id that is not a number, no
    // leading dot, and a photo name that would itself begin with a dot.
    EXPECT_FALSE(parseTemporaryPhotoName(".Vestalo3.png.partx-1", name, pid));
    EXPECT_FALSE(parseTemporaryPhotoName("Vestalo3.png.part1-1", name, pid));
    EXPECT_FALSE(parseTemporaryPhotoName("..png.part1-1", name, pid));
}

// The writer and the album read the same names: every digit count the
// writer gives, nothing longer; and a folder that cannot be read is not an
// empty one.
TEST(PhotoNumbering, TheListingReadsTheWritersNamesAndKnowsWhenItCannotRead) {
    GalleryDir dir;
    // Three of the seven count. The others have too many digits, none at all, a dash before the
    // number, or a prefix in another case.
    for (const char* name : {"Vestalo7.png", "Vestalo999999999999999999.png", "Vestalo0012.png",
                             "Vestalo9999999999999999999.png", "Vestalo.png", "Vestalo-3.png", "vestalo5.png"})
        std::ofstream(dir.album / name) << "x";
    const NumberedName kind = NumberedName::of("Vestalo0.png");
    const NumberedListing listing = listNumbered(dir.album, kind);
    ASSERT_TRUE(listing.listed) << listing.error;
    // Sorted by number, so the order of the listing does not matter. Vestalo0012.png must come
    // back as 12 with its zeros still in the name, because callers need the name that is really on
    // disk.
    std::map<std::uint64_t, std::string> found;
    for (const auto& f : listing.files) found[f.number] = f.name;
    EXPECT_EQ(found, (std::map<std::uint64_t, std::string>{
                         {7, "Vestalo7.png"}, {12, "Vestalo0012.png"}, {kMaxPhotoNumber, "Vestalo999999999999999999.png"}}));

    // Two ways to fail: a folder that does not exist and a path that is a plain file. Both must
    // say so and name the path; an empty listing would read as an album with every number free.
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
    // Lies outside the folder "gone", which is never created. So the temporary itself is fine and
    // the listing is the one thing that fails.
    const fs::path temporary = dir.root / ".Vestalo0.png.part1-1";
    std::ofstream(temporary) << "photo";
    std::string error;
    // An empty name is the sign of failure, and the reason comes back through the last argument.
    EXPECT_EQ(placeWithoutReplacing(temporary, dir.root / "gone", "Vestalo0.png", error), "");
    EXPECT_NE(error.find("the album is unknown"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(dir.root / "gone" / "Vestalo0.png"));
}

// An orphan of a writer that is gone: a whole photo is finished under a
// free name, a cut one is moved aside as damaged, a running writer's file is
// left alone.
TEST(InterruptedPhotos, AreFinishedOrMovedAsideAtStart) {
    GalleryDir dir;
    const auto whole = photo(1), other = photo(2);
    // The first half of a real photo: it opens like a PNG but stops before its end chunk, as when
    // a writer dies in the middle.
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
    {
        DesktopDevice device(config);
        device.tidyAlbum("Kelvaro", "Vestalo0.png");
    }
    const auto after = contents(dir.album);
    // Five things could go wrong in number here, but four files went in and four must come out:
    // parts are renamed, neither copied nor deleted.
    EXPECT_EQ(after.size(), 4u);
    EXPECT_TRUE(after.at("Vestalo3.png") == *other);
    // Vestalo3.png is taken, so the whole photo goes one past the highest number, to 4. The cut
    // part that wanted number 4 does not hold it back, as a part is no photo of the album yet.
    ASSERT_TRUE(after.count("Vestalo4.png")) << "the finished photo goes past the highest number";
    EXPECT_TRUE(after.at("Vestalo4.png") == *whole);
    // This part is cut just like the one moved aside. The process id in its name alone makes the
    // difference, so a running game never has its photo taken away half written.
    EXPECT_TRUE(after.count(temporaryPhotoName("Vestalo5.png", 1, 0)));
    const std::string cutName = temporaryPhotoName("Vestalo4.png", gone, 1);
    ASSERT_TRUE(after.count(damagedName(cutName)));
    EXPECT_TRUE(after.at(damagedName(cutName)) == cut) << "moved aside as it was";
    EXPECT_EQ(capture.count("Gallery: finished the interrupted photo " + (dir.album / "Vestalo4.png").string()), 1);
    int aside = 0;
    // The line goes on with a reason in brackets, which is left open here. Searching backwards
    // from position 0 means "starts with", and each match adds one.
    for (const auto& line : capture.lines())
        aside += line.rfind("Gallery: moved the damaged photo " + (dir.album / cutName).string() + " aside as " +
                                damagedName(cutName) + " (",
                            0) == 0;
    EXPECT_EQ(aside, 1) << ::testing::PrintToString(capture.lines());
}

// Every file under a folder (links as links) with what it holds, or the link's target.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    // By default this iterator does not enter folders behind links, so a link to a folder stays
    // one entry and its contents are not listed twice.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        // Has to come first: the two questions below follow links, so a link would otherwise be
        // recorded as the file or folder it points at.
        if (it->is_symlink()) {
            files[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            // Its size and checksum: what it holds, short enough to print.
            const Bytes bytes = readBytes(it->path());
            files[name] = std::to_string(bytes.size()) + " bytes, crc " +
                          std::to_string(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
        } else if (it->is_directory()) {
            // The slash gives a folder its own key, so a folder that is added or removed shows up
            // even when it is empty.
            files[name + "/"] = "";
        }
    }
    return files;
}

// Creates the folders on the way, so a test can simply name a path such as "Holidays/x".
void putBytes(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// At start the game looks only in its own albums and only at the names it
// writes there: another program's temporaries, in another folder of the
// pictures folder or in the album itself, are never opened, renamed or moved.
TEST(OwnAlbum, OnlyItsOwnAlbumsAndNamesAreTouchedAtStart) {
    GalleryDir dir;
    const long gone = 999999999;
    const auto whole = photo(5);
    const Bytes cut(whole->begin(), whole->begin() + static_cast<long>(whole->size() / 2));
    // Not ours: whole PNGs under temporary-looking names, elsewhere and at home.
    const std::vector<std::string> others = {
        "Holidays/.scan.png.part3999989-0",
        "Holidays/" + temporaryPhotoName("Vestalo3.png", gone, 0),
        "Holidays/" + damagedName(temporaryPhotoName("Vestalo4.png", gone, 0)),
        "Kelvaro/.scan.png.part3999989-0",
        "Kelvaro/" + temporaryPhotoName("Holiday3.png", gone, 0),
        "Kelvaro/" + temporaryPhotoName("Vestalo share 1.png", gone, 0),
        "Kelvaro/" + damagedName(temporaryPhotoName("scan.png", gone, 1)),
        "Kelvaro/holiday.png.damaged",
        "Shared/" + temporaryPhotoName("Vestalo3.png", gone, 0),
        "Pictures of the cat/.Vestalo0.png.part1-1",
    };
    for (const auto& name : others) putBytes(dir.root / name, *whole);
    putBytes(dir.root / "Kelvaro" / temporaryPhotoName("Vestalo8.png", gone, 0), *whole);  // ours: finished
    putBytes(dir.root / "Kelvaro" / temporaryPhotoName("Vestalo9.png", gone, 1), cut);     // ours: aside
    // The share must be finished although only the album is named in the call below. A part called
    // Vestalo3.png in the same folder must stay, so each folder is judged by the names written
    // into it, not by one common pattern.
    putBytes(dir.root / "Shared" / temporaryPhotoName("Vestalo share 20270101-101010-1.png", gone, 0), *whole);
    // A start that followed links would reach the parts in Holidays by this way.
    fs::create_directory_symlink(dir.root / "Holidays", dir.root / "Linked");
    // Must follow the last file and link put in place, or these would count as changes made by the
    // device.
    const auto before = tree(dir.root);

    {
        DesktopDeviceConfig config;
        config.galleryDir = dir.root;
        DesktopDevice device(config);
        device.tidyAlbum("Kelvaro", "Vestalo0.png");
    }
    // The expected changes are taken out of both snapshots: new names from this one, the old part
    // names from the earlier one. What is left must be equal, files, links and folders alike. Each
    // erase returning 1 is also the proof that the new name exists.
    auto after = tree(dir.root);
    EXPECT_EQ(after.erase("Kelvaro/Vestalo8.png"), 1u) << "our whole photo is finished";
    EXPECT_EQ(after.erase("Kelvaro/" + damagedName(temporaryPhotoName("Vestalo9.png", gone, 1))), 1u);
    EXPECT_EQ(after.erase("Shared/Vestalo share 20270101-101010-1.png"), 1u) << "a share the sheet saved";
    auto untouched = before;
    untouched.erase("Kelvaro/" + temporaryPhotoName("Vestalo8.png", gone, 0));
    untouched.erase("Kelvaro/" + temporaryPhotoName("Vestalo9.png", gone, 1));
    untouched.erase("Shared/" + temporaryPhotoName("Vestalo share 20270101-101010-1.png", gone, 0));
    EXPECT_EQ(after, untouched);
}

// Damaged leftovers of ours: only the newest few stay, older ones go (a
// link as a link, never what it points at; a folder stays); anybody
// else's damaged-looking files stay whatever their age.
TEST(OwnAlbum, OnlyTheNewestFewDamagedLeftoversAreKept) {
    struct Case {
        const char* what;
        int leftovers;  // ours, the first the oldest
        int kept;
    };
    // Three are kept. Of seven, numbers 0 to 3 go and 4 to 6 stay, so a plain file, a "-2" name
    // and a link are found both among the removed and among the kept.
    const Case cases[] = {{"fewer than kept", 2, 2}, {"exactly as many", 3, 3}, {"more", 7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GalleryDir dir;
        // The links point here, outside the album, so harm done through a link shows in this
        // file's text.
        const fs::path victim = dir.root / "victim.png";
        std::ofstream(victim) << "somebody's";
        std::vector<std::string> ours;
        for (int i = 0; i < c.leftovers; ++i) {
            const std::string part = temporaryPhotoName("Vestalo" + std::to_string(i) + ".png", 999999999, 1);
            // Every kind a part is moved aside as: plain, "-2", a link.
            const std::string name = damagedName(part) + (i % 3 == 1 ? "-2" : "");
            if (i % 3 == 2)
                fs::create_symlink(victim, dir.album / name);
            else
                std::ofstream(dir.album / name) << "damaged " << i;
            // Older first: i seconds after the epoch's first day.
            const struct timespec times[2] = {{86400 + i, 0}, {86400 + i, 0}};
            // Sets the time of the link itself. Without the flag the victim would get the old time
            // and the link would keep the present one, making it look like the newest leftover.
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir.album / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
            ours.push_back(name);
        }
        // Left with the present time, so it is newer than all the leftovers. It must stay without
        // using up one of the three kept places.
        const std::string folderAside = damagedName(temporaryPhotoName("Vestalo50.png", 999999999, 1)) + "-3";
        fs::create_directory(dir.album / folderAside);
        // Dated one second after the epoch and so older than each leftover of ours. A clean-up
        // that went by age and ending alone would remove these first.
        const std::vector<std::string> notOurs = {"holiday.png.damaged", damagedName(".scan.png.part4-4"),
                                                  damagedName(temporaryPhotoName("Holiday1.png", 999999999, 1))};
        for (const auto& name : notOurs) {
            std::ofstream(dir.album / name) << "old";
            const struct timespec old[2] = {{1, 0}, {1, 0}};
            ::utimensat(AT_FDCWD, (dir.album / name).c_str(), old, 0);
        }

        log::LogCapture capture;
        // Calls the recovery directly, without a device. It returns one line for each thing it
        // did, so the number of lines tells how many leftovers went.
        const auto lines = recoverInterruptedPhotos(dir.album, photosNamedLike("Vestalo0.png"));
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.album)) left.insert(e.path().filename().string());
        std::set<std::string> want(notOurs.begin(), notOurs.end());
        want.insert(folderAside);
        // The leftovers were made oldest first, so the kept ones are the last: for seven with
        // three kept, i runs from 4 to 6.
        for (int i = c.leftovers - c.kept; i < c.leftovers; ++i) want.insert(ours[static_cast<std::size_t>(i)]);
        EXPECT_EQ(left, want);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.leftovers - c.kept)) << ::testing::PrintToString(lines);
        for (const auto& line : lines) EXPECT_EQ(line.rfind("removed the old damaged photo ", 0), 0u) << line;
        // One of the removed leftovers is a link here; the text must survive that.
        std::ifstream in(victim);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "somebody's");
    }
}

// The chunks of a PNG, to damage one and put it back together.
struct Chunk {
    std::string type;
    Bytes data;
};

// Splits a whole PNG after its 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the
// data and a 4-byte CRC, so 12 bytes plus the data. The CRC is dropped because pngOf works it out
// afresh. Lengths are taken at their word, so pass only PNGs that are complete.
std::vector<Chunk> chunksOf(const Bytes& png) {
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // PNG stores numbers with the highest byte first: 0, 0, 0, 13 is the length 13.
        const std::uint32_t length = (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
                                     (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
        c.data.assign(png.begin() + static_cast<long>(at + 8), png.begin() + static_cast<long>(at + 8 + length));
        chunks.push_back(std::move(c));
        // A header chunk with 13 bytes of data moves this from 8 to 33.
        at += 12 + length;
    }
    return chunks;
}

// The reverse of chunksOf. Since each CRC is computed from the data as it is now, a changed chunk
// comes out with a matching checksum, and only a check that looks deeper can find the damage.
Bytes pngOf(const std::vector<Chunk>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    for (const Chunk& c : chunks) {
        be(static_cast<std::uint32_t>(c.data.size()));
        // The CRC of a chunk covers its type and data but not its length, so these two are joined
        // first.
        Bytes typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        be(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    }
    return out;
}

// One kind of damage. The name becomes part of the test's name, so it may hold letters, digits and
// underscores only. The function leaves the photo alone and returns a damaged copy.
struct DamagedPart {
    const char* name;
    std::function<Bytes(const Bytes& whole)> damage;
};

// GoogleTest finds this by the argument's namespace and shows the name when a case fails. Without
// it, the raw bytes of the struct would be printed.
void PrintTo(const DamagedPart& d, std::ostream* out) { *out << d.name; }

// Returns a reference into the list, so a change to it lands in the chunks that are put together
// again. It is the first image data chunk; the list must not be empty.
Chunk& imageData(std::vector<Chunk>& chunks) {
    for (Chunk& c : chunks)
        if (c.type == "IDAT") return c;
    return chunks.front();
}

// Ways a part can look finished at a glance and still not be a photo.
const std::vector<DamagedPart>& damagedParts() {
    static const std::vector<DamagedPart> all = {
        {"OnlyItsFirstAndLastBytes",
         [](const Bytes& whole) {
             // Same length, right signature and right end chunk, with zeros between. Checking only
             // the size and both ends would accept it.
             Bytes sparse(whole.size(), 0);
             std::copy(whole.begin(), whole.begin() + 8, sparse.begin());
             std::copy(whole.end() - 12, whole.end(), sparse.end() - 12);
             return sparse;
         }},
        {"AByteOfItsImageDataChanged",
         [](const Bytes& whole) {
             Bytes b = whole;
             const auto chunks = chunksOf(whole);
             // Walks to the length field of the first image data chunk; its data starts 8 bytes
             // later. With just a 13-byte header chunk before it, that field is at 33 and the
             // changed byte at 46.
             std::size_t at = 8;
             for (const Chunk& c : chunks) {
                 if (c.type == "IDAT") break;
                 at += 12 + c.data.size();
             }
             b[at + 8 + 5] ^= 0x40;  // inside the IDAT's data: its CRC no longer matches
             return b;
         }},
        {"ImageDataCutWithItsCrcMadeRight",
         [](const Bytes& whole) {
             auto chunks = chunksOf(whole);
             Chunk& data = imageData(chunks);
             // pngOf gives the shortened chunk a matching length and CRC, so the loss shows only
             // when the image data is unpacked.
             data.data.resize(data.data.size() / 2);
             return pngOf(chunks);
         }},
        {"AHeaderPromisingMoreRows",
         [](const Bytes& whole) {
             auto chunks = chunksOf(whole);
             // The header's data holds the width in bytes 0 to 3 and the height in 4 to 7. A photo
             // 64 rows high now claims 65, one more than its image data can fill.
             chunks.front().data[7] += 1;  // the height's low byte
             return pngOf(chunks);
         }},
        {"ImageDataThatIsNotDeflate",
         [](const Bytes& whole) {
             auto chunks = chunksOf(whole);
             Chunk& data = imageData(chunks);
             // A zlib stream names its method in the low four bits of the first byte. 0xff gives
             // 15 where 8 stands for deflate, so unpacking fails at once although the CRC is
             // right.
             std::fill(data.data.begin(), data.data.end(), 0xff);
             return pngOf(chunks);
         }},
        {"ABytePastItsEnd",
         [](const Bytes& whole) {
             Bytes b = whole;
             b.push_back(0);
             return b;
         }},
        {"NoEndChunk", [](const Bytes& whole) { return Bytes(whole.begin(), whole.end() - 12); }},
        {"Empty", [](const Bytes&) { return Bytes{}; }},
    };
    return all;
}

class DamagedParts : public ::testing::TestWithParam<DamagedPart> {};

TEST_P(DamagedParts, AreMovedAsideAndNeverGetAPhotosName) {
    GalleryDir dir;
    const Bytes damaged = GetParam().damage(*photo(7, 64));
    const std::string part = temporaryPhotoName("Vestalo0.png", 999999999, 3);
    std::ofstream(dir.album / part, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    log::LogCapture capture;
    const auto lines = recoverInterruptedPhotos(dir.album, photosNamedLike("Vestalo0.png"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("moved the damaged photo " + (dir.album / part).string() + " aside as " +
                                 damagedName(part) + " (",
                             0),
              0u)
        << lines[0];
    // A single file under the damaged name means the part's own name is gone and no photo name was
    // given out.
    const auto after = contents(dir.album);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after.at(damagedName(part)) == damaged);
    // A second start leaves it where it is.
    EXPECT_TRUE(recoverInterruptedPhotos(dir.album, photosNamedLike("Vestalo0.png")).empty());
}

INSTANTIATE_TEST_SUITE_P(LooksFinished, DamagedParts, ::testing::ValuesIn(damagedParts()),
                         [](const auto& info) { return std::string(info.param.name); });

// An interlaced (Adam7) grey-and-alpha PNG, written by libpng itself.
Bytes interlacedPng(int width, int height) {
    // Collects the PNG in memory. Grey with alpha takes two bytes a pixel, and Adam7 stores the
    // picture in seven passes, so the recovery meets another layout than the photos from encodePng
    // have.
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point with a value other than zero. The
    // empty result then fails the caller's comparison, since an empty part is moved aside and not
    // finished.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // The pointer to out travels through libpng and comes back in the write function. The flush
    // function is empty because nothing is held back.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 2));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    // libpng takes a pointer to each row. A row is width times 2 bytes long, 26 for a width of 13.
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = pixels.data() + y * width * 2;
    // Given the whole picture at once, libpng does the interlacing passes by itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(InterruptedPhotos, AWholePhotoOfEveryPngKindIsFinished) {
    GalleryDir dir;
    // Ours (RGB, the up filter), and libpng's own defaults with alpha.
    const Bytes ours = *photo(3, 40);
    Image image(33, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) image.setPixel(x, y, {static_cast<std::uint8_t>(x * 7), 9, static_cast<std::uint8_t>(y * 13), 200});
    // Each of the three parts is valid but built differently, so a check that only knew the game's
    // own kind of PNG would move the other two aside and fail here.
    PngSettings alpha = PngSettings::libpngDefaults();
    alpha.rgb = false;
    const Bytes withAlpha = encodePng(image, alpha);
    std::ofstream(dir.album / temporaryPhotoName("Vestalo0.png", 999999999, 1), std::ios::binary)
        .write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));
    std::ofstream(dir.album / temporaryPhotoName("Vestalo1.png", 999999999, 2), std::ios::binary)
        .write(reinterpret_cast<const char*>(withAlpha.data()), static_cast<std::streamsize>(withAlpha.size()));
    const Bytes interlaced = interlacedPng(13, 9);
    std::ofstream(dir.album / temporaryPhotoName("Vestalo2.png", 999999999, 3), std::ios::binary)
        .write(reinterpret_cast<const char*>(interlaced.data()), static_cast<std::streamsize>(interlaced.size()));
    const auto lines = recoverInterruptedPhotos(dir.album, photosNamedLike("Vestalo0.png"));
    EXPECT_EQ(lines.size(), 3u);
    // Each under a photo's name (which number depends on the order they are found in).
    std::set<Bytes> finished;
    for (const auto& [name, bytes] : contents(dir.album)) {
        EXPECT_TRUE(name.starts_with("Vestalo") && name.ends_with(".png")) << name;
        finished.insert(bytes);
    }
    // The bytes must be those that were put in: finishing a photo gives it a name and does not
    // encode it again.
    EXPECT_EQ(finished, (std::set<Bytes>{ours, withAlpha, interlaced})) << ::testing::PrintToString(lines);
}

// Whatever odd thing sits under a part's name is moved aside as it is: the
// link itself, never what it points at.
class OddParts : public ::testing::TestWithParam<odd::OddFile> {};

TEST_P(OddParts, AreMovedAsideAndTheirVictimKeepsItsBytes) {
    GalleryDir dir;
    const std::string part = temporaryPhotoName("Vestalo0.png", 999999999, 4);
    const odd::OddPlace place(dir.root, "Kelvaro/" + part);
    ASSERT_TRUE(GetParam().make(place, files::maxBytes(files::Kind::photoPart)));
    ::alarm(30);  // a FIFO opened blocking would hang here
    const auto lines = recoverInterruptedPhotos(dir.album, photosNamedLike("Vestalo0.png"));
    ::alarm(0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("moved the damaged photo ", 0), 0u) << lines[0];
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.album)) names.push_back(e.path().filename().string());
    // The odd thing is the only entry left, under the damaged name. Nothing was copied out of it,
    // and no photo's name was given.
    EXPECT_EQ(names, std::vector<std::string>{damagedName(part)});
    // Compared with the checksum noted when the place was set up, so a write through a link would
    // show.
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
}

INSTANTIATE_TEST_SUITE_P(EveryOddFile, OddParts, ::testing::ValuesIn(odd::oddFiles()), odd::OddFileName());

// A writer process killed at random moments, beside a damaged part of an
// earlier game: after the next start every photo it reported is there whole,
// every part is finished or moved aside as damaged, and everything under a
// photo's name is one of its photos.
TEST(InterruptedPhotos, AWriterKilledAtRandomMomentsLeavesNoOrphanAfterTheNextStart) {
    GalleryDir dir;
    std::vector<Bytes> photos;
    // Larger than the other tests' photos, so writing one takes longer and a kill has a better
    // chance to land in the middle.
    for (int i = 0; i < 40; ++i) photos.push_back(*photo(i, 160));
    std::set<Bytes> known(photos.begin(), photos.end());
    // The fixed start value makes the delays the same in every run. Where in the writing a kill
    // lands still depends on the machine.
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    std::set<Bytes> reportedSaved;
    std::size_t distinct = 0;
    const auto started = std::chrono::steady_clock::now();
    int finished = 0, aside = 0;
    const auto& damages = damagedParts();
    for (int round = 0; round < 40; ++round) {
        // Slow machines stop early, but not before ten rounds. That is enough to use each of the
        // eight kinds of damage at least once.
        if (round >= 10 && std::chrono::steady_clock::now() - started > std::chrono::seconds(6)) break;
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            ::alarm(30);
            // The child saves without end, always asking for the same name, and reports a photo's
            // index only after its save has returned. So a kill can leave a saved photo unreported
            // but never a reported one unsaved.
            for (int i = 0;; i = (i + 1) % static_cast<int>(photos.size())) {
                std::string error;
                // Leaves without running destructors or exit handlers. The child has a copy of the
                // test's state, and cleaning up there would remove the folder the parent is still
                // using.
                if (!writeFileAtomically(dir.album, "Vestalo0.png", photos[static_cast<std::size_t>(i)], error))
                    ::_exit(3);
                if (::write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(4);
            }
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        // A killed child keeps its process id until it is waited for and would still look like a
        // running writer. So the next start must come after this.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        int index = 0;
        // Ends when the pipe is empty, because both writing ends are closed by now: the parent's
        // own above and the child's by its death. A write as small as an index goes into a pipe
        // whole, so no half index is read.
        while (::read(fds[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index))
            reportedSaved.insert(photos[static_cast<std::size_t>(index)]);
        ::close(fds[0]);
        // Goes through the kinds of damage in turn, and the round number in the part's name keeps
        // the names different. The process id belongs to no running process.
        const DamagedPart& damage = damages[static_cast<std::size_t>(round) % damages.size()];
        const Bytes damaged = damage.damage(photos[static_cast<std::size_t>(round) % photos.size()]);
        const std::string earlier = temporaryPhotoName("Vestalo0.png", 999999999, static_cast<unsigned>(round));
        std::ofstream(dir.album / earlier, std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));

        log::LogCapture capture;
        {
            DesktopDeviceConfig config;
            config.galleryDir = dir.root;
            DesktopDevice next(config);
            next.tidyAlbum("Kelvaro", "Vestalo0.png");
        }
        for (const auto& line : capture.lines()) {
            finished += line.find("finished the interrupted") != std::string::npos;
            aside += line.find("moved the damaged photo") != std::string::npos;
        }
        std::set<Bytes> inAlbum;
        const auto after = contents(dir.album);
        ASSERT_TRUE(after.count(damagedName(earlier))) << "round " << round << ": " << damage.name;
        for (const auto& [name, bytes] : after) {
            // Has to come before the check for a leading dot: the damaged name of a part keeps the
            // part's dot.
            if (name.ends_with(".damaged")) continue;  // aside, under no photo's name
            ASSERT_NE(name.front(), '.') << "round " << round << " left " << name;
            ASSERT_TRUE(known.count(bytes)) << "round " << round << ": " << name << " is not a whole photo";
            inAlbum.insert(bytes);
        }
        // Unreported photos may be there as well, so the reported ones need only be among those
        // found.
        for (const auto& bytes : reportedSaved) ASSERT_TRUE(inAlbum.count(bytes)) << "round " << round;
        // The next round starts with an empty album, so each checks only its own photos.
        distinct += reportedSaved.size();
        reportedSaved.clear();
        for (const auto& e : fs::directory_iterator(dir.album)) fs::remove(e.path());
    }
    // If each kill came before the first save, the checks above would have had nothing to check.
    // This makes such a run fail. The sum is taken round by round, so a photo reported in two
    // rounds counts twice.
    EXPECT_GT(distinct, 0u) << "no round got as far as a photo";
    std::printf("killed gallery writer: %zu photos reported saved, %d finished and %d moved aside at start\n",
                distinct, finished, aside);
}

}  // namespace
}  // namespace engine
