// The desktop phone: the gallery writes photos safely and reports on the
// frame loop, only https links are opened, the share sheet works from its
// buttons, and the torch and vibration show on screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/render_service.h"
#include "platform/render/image.h"
#include "platform/services/desktop_device.h"
#include "platform/core/safe_file.h"
#include "platform/testing/odd_files.h"
#include "platform/services/gallery_writer.h"
#include "platform/services/png_hand_off.h"
#include "platform/ui/ui.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A folder for one test, removed with everything in it at the end. Tests declare it before their
// Stage, so it is destroyed afterwards, once the device has finished its writes.
class TempDir {
public:
    TempDir() {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // apart several folders within one process.
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("vestalo-gallery-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The overload with an error code does not throw. An exception leaving a destructor would
        // end the whole test run.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Makes a small PNG whose pixels depend on their position, so a shifted or cropped picture shows
// up when decoded. Red is x * 20 and green y * 30, each cut to eight bits, so in pictures wider
// than 12 pixels red starts again from a low value.
std::shared_ptr<const std::vector<std::uint8_t>> photoPng(int w = 12, int h = 8) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), 90, 255});
    return std::make_shared<const std::vector<std::uint8_t>>(encodePng(image));
}

// Lists regular files at any depth, as paths relative to dir. Folders are not listed, so an empty
// album does not count as something left behind. A folder that does not exist gives an empty list.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir).string());
    // Directory iteration has no fixed order, so the names are sorted to let tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

DesktopDeviceConfig galleryAt(const fs::path& dir, bool denyStorage = false) {
    DesktopDeviceConfig config;
    config.galleryDir = dir;
    config.denyStorage = denyStorage;
    return config;
}

// A world with a desktop device, stepped by hand.
struct Stage {
    explicit Stage(DesktopDeviceConfig config = {}) {
        config.world = &world;
        if (!config.urlOpener) config.urlOpener = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        if (!config.clipboard) config.clipboard = [this](const std::string& text) {
            clipboard = text;
            return true;
        };
        device.emplace(std::move(config));
        world.drawEnabled = false;
        ui::installPointerDispatch(world);
    }
    void frame(double dt = 1.0 / 60.0) { world.frame(dt, {}); }
    void advance(double seconds) {
        // Rounds to the nearest frame: 0.1 s is 6 frames and 0.5 s is 30.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) frame();
    }

    World world;
    std::vector<std::string> opened;
    std::string clipboard;
    std::optional<DesktopDevice> device;  // destroyed before the world
};

// A grown-up answers the sum on screen, digit by digit, as a finger would.
void passGrownUpCheck(Stage& stage) {
    GrownUpCheck* check = stage.device->grownUpCheck();
    ASSERT_NE(check, nullptr);
    ASSERT_NE(check->sum(), nullptr);
    // The answer is turned into text once, before the first press. For a sum of 14 the presses are
    // "1", "4" and then "OK".
    for (char digit : std::to_string(check->sum()->answer()))
        ASSERT_TRUE(check->press(std::string(1, digit)));
    ASSERT_TRUE(check->press("OK"));
}


TEST(DesktopGallery, RefusesUnsafeNamesAndWritesNothing) {
    TempDir dir;
    Stage stage(galleryAt(dir.path()));
    log::LogCapture capture;
    // Each row breaks one rule on the album or the file name: path separators, an empty part, a
    // leading dot, a backslash, a zero byte. The last name is built with its length, 7, because a
    // plain literal would end at the zero byte and become the harmless name "a".
    const std::pair<std::string, std::string> cases[] = {
        {"Kelvaro", "../outside.png"}, {"Kelvaro", "a/b.png"},     {"Kelvaro", ""},
        {"Kelvaro", ".hidden.png"},    {"..", "Vestalo0.png"},     {"", "Vestalo0.png"},
        {"Kel/varo", "Vestalo0.png"},  {"Kelvaro", "x\\y.png"},
        {"Kelvaro", std::string("a\0b.png", 7)},
    };
    for (const auto& [album, name] : cases) {
        int calls = 0;
        EXPECT_FALSE(stage.device->saveImageToGallery(photoPng(), album, name, [&](bool) { ++calls; }))
            << album << " / " << name;
        stage.frame();
        EXPECT_EQ(calls, 0) << "a refused save reports nothing later";
    }
    // Waiting first means that a write accepted by mistake would have reached the disk before the
    // folder is listed.
    stage.device->waitForWrites();
    EXPECT_TRUE(filesIn(dir.path()).empty());
    EXPECT_TRUE(filesIn(dir.path().parent_path() / "outside.png").empty());
    // An exact count: nine rows and nine lines, so a silent refusal fails the test and so does a
    // second line about the same one.
    EXPECT_EQ(capture.lines().size(), std::size(cases)) << "each refusal is logged";
}

TEST(DesktopGallery, WritesTheWholePngIntoTheAlbumAndReportsOnTheFrameLoop) {
    TempDir dir;
    Stage stage(galleryAt(dir.path()));
    const auto png = photoPng(30, 20);
    std::vector<bool> outcomes;
    // Starts at -1, which no frame count equals, so the comparison below cannot pass unless done
    // has run.
    long long reportedFrame = -1;
    ASSERT_TRUE(stage.device->saveImageToGallery(png, "Kelvaro", "Vestalo0.png", [&](bool ok) {
        outcomes.push_back(ok);
        reportedFrame = stage.world.time().frameCount;
    }));
    EXPECT_TRUE(outcomes.empty()) << "done never arrives inside the call";
    // The file is finished once this returns, yet done is still held back. Only a frame delivers
    // results, so game code in done runs on the frame loop and not on the writer's thread.
    stage.device->waitForWrites();
    EXPECT_TRUE(outcomes.empty()) << "done waits for the frame loop";
    stage.frame();
    ASSERT_EQ(outcomes, std::vector<bool>{true});
    // The count taken inside done matches the count after the step, so the report came during that
    // very frame.
    EXPECT_EQ(reportedFrame, stage.world.time().frameCount);

    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"Kelvaro/Vestalo0.png"})
        << "no temporary file is left behind";
    auto decoded = loadPng(dir.path() / "Kelvaro" / "Vestalo0.png");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width(), 30);
    EXPECT_EQ(decoded->height(), 20);
    // Follows photoPng's formula: 3 * 20 is 60 and 2 * 30 is 60, with blue fixed at 90.
    EXPECT_EQ(decoded->pixel(3, 2), (Rgba8{60, 60, 90, 255}));
}

TEST(DesktopGallery, APhotoHandedOverAsAnImageIsEncodedByTheWriter) {
    TempDir dir;
    Stage stage(galleryAt(dir.path()));
    // The factors keep the colours within a byte: 39 * 6 is 234 and 9 * 25 is 225. Every column
    // and row therefore has its own value.
    auto image = std::make_shared<Image>(40, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            image->setPixel(x, y, {static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 25), 7, 255});
    std::vector<bool> outcomes;
    // The cast to a pointer to const Image picks the overload that takes a picture instead of PNG
    // bytes.
    ASSERT_TRUE(stage.device->saveImageToGallery(std::shared_ptr<const Image>(image), "Kelvaro",
                                                 "Vestalo3.png", [&](bool ok) { outcomes.push_back(ok); }));
    stage.device->waitForWrites();
    stage.frame();
    ASSERT_EQ(outcomes, std::vector<bool>{true});
    auto decoded = loadPng(dir.path() / "Kelvaro" / "Vestalo3.png");
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width(), 40);
    // Compares all pixels, four bytes each. PNG loses nothing, so the decoded picture has to match
    // exactly.
    EXPECT_TRUE(std::equal(image->data(), image->data() + 40 * 10 * 4, decoded->data()));
    // The same rules hold for images: an unsafe name is refused at once.
    EXPECT_FALSE(stage.device->saveImageToGallery(std::shared_ptr<const Image>(image), "Kelvaro",
                                                  "../Vestalo4.png"));
}

// Reads a whole file. Stream buffer iterators skip no white space, which matters for binary data.
// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DesktopGallery, TheWriterHandsBackTheBytesItWroteForTheShare) {
    TempDir dir;
    Stage stage(galleryAt(dir.path()));
    auto image = std::make_shared<Image>(36, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 36; ++x)
            image->setPixel(x, y, {static_cast<std::uint8_t>(x * 7), 40, static_cast<std::uint8_t>(y * 20), 255});
    // The save and the share use this object to pass the encoded PNG between them, so the picture
    // is encoded once and used twice.
    auto encoded = std::make_shared<PngHandOff>();
    ASSERT_TRUE(stage.device->saveImageToGallery(std::shared_ptr<const Image>(image), "Kelvaro", "Vestalo0.png",
                                                 {}, encoded));
    // Returns as soon as the PNG exists. The file may still be on its way to the disk then, which
    // is why waitForWrites comes before the file is read.
    const auto bytes = encoded->wait();
    ASSERT_TRUE(bytes);
    stage.device->waitForWrites();
    stage.frame();
    EXPECT_EQ(fileBytes(dir.path() / "Kelvaro" / "Vestalo0.png"), *bytes);

    // The sheet shows the picture it was given as it is (nothing decoded),
    // and saves the very same bytes.
    stage.device->share("hi", bytes, Sprite::fromImage(image, 100));
    passGrownUpCheck(stage);
    Node* sheet = stage.world.find("Share sheet");
    ASSERT_NE(sheet, nullptr);
    Node* photo = sheet->find("Panel/Photo");
    ASSERT_NE(photo, nullptr);
    // Compares pointers, not pixels: the sheet must hold the same picture object and not a copy
    // decoded from the PNG.
    EXPECT_EQ(photo->get<ui::Image>()->sprite.image(), image);
    EXPECT_TRUE(stage.device->pressShareButton("Save"));
    stage.device->waitForWrites();
    stage.frame();
    // The sheet's save goes to a "Shared" folder beside the albums. The file's name is not known
    // in advance, so the test requires exactly one file and reads that.
    const auto files = filesIn(dir.path() / "Shared");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fileBytes(dir.path() / "Shared" / files[0]), *bytes);

    // A refused save hands nothing back.
    auto refused = std::make_shared<PngHandOff>();
    log::LogCapture capture;
    EXPECT_FALSE(stage.device->saveImageToGallery(std::shared_ptr<const Image>(image), "Kelvaro", "../x.png", {},
                                                  refused));
    stage.device->waitForWrites();
    // Asks ready() and does not wait: the save was refused, so no writer will ever fill this
    // hand-off.
    EXPECT_FALSE(refused->ready());
}

TEST(DesktopGallery, PendingWritesAreFlushedWhenTheDeviceGoesAway) {
    TempDir dir;
    {
        // The inner scope destroys the stage with five saves accepted and no frame run. The device
        // has to finish the queue as it goes, because the files are counted right after.
        Stage stage(galleryAt(dir.path()));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(stage.device->saveImageToGallery(photoPng(), "Kelvaro",
                                                         "Vestalo" + std::to_string(i) + ".png"));
    }
    EXPECT_EQ(filesIn(dir.path()).size(), 5u);
}

// A write the file system refuses (a full disk, a read-only or denied
// album, a gallery folder that is a file): done hears it on the frame loop
// with the reason, and the reason is said once, by whoever asked (the
// device itself only when nobody did); nothing is left behind in the album.
TEST(DesktopGallery, AFailedWriteIsToldWithItsReasonAndLeavesNothing) {
    struct Case {
        const char* what;
        // The step of the write that goes wrong, from making the folder through creating, writing
        // and flushing the file to putting it in place under its name.
        WriteStep step;
        int error;  // the stood-in file system's errno; 0: the gallery "folder" is a plain file
        // A piece of the reason that must reach the asker. Some rows look for our own words about
        // the step, others for the system's text for the error number.
        const char* says;
    };
    const Case cases[] = {
        {"a read-only album", WriteStep::create, EROFS, "cannot create "},
        {"a denied album", WriteStep::create, EACCES, "Permission denied"},
        {"a full disk", WriteStep::write, ENOSPC, "No space left on device"},
        {"a failing flush", WriteStep::flush, EIO, "cannot flush "},
        {"a rename refused", WriteStep::place, EROFS, "Read-only file system"},
        {"no album folder to be made", WriteStep::makeFolder, EROFS, "cannot create folder "},
        {"the gallery folder is a file", WriteStep::makeFolder, 0, "cannot create folder "},
    };
    for (const Case& c : cases) {
        // Each failure runs with and without a done callback, because that decides who reports it.
        // Reported by both, it would be in the log twice; by neither, it would be lost.
        for (const bool asked : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (asked ? ", with done" : ", nobody asking"));
            TempDir dir;
            fs::path gallery = dir.path();
            if (c.error == 0) {
                // Here the failure is real: the gallery path names an ordinary file, so no album
                // folder can be made under it.
                gallery = dir.path() / "file";
                std::ofstream(gallery) << "x";
            }
            DesktopDeviceConfig config = galleryAt(gallery);
            // Called for each step of a write. An errno makes that step fail, and 0 lets it go
            // ahead. In the row with error 0 the hook never interferes. The reference to c holds
            // because the stage ends within the same turn of the loop.
            config.fileFault = [&c](WriteStep step) { return step == c.step ? c.error : 0; };
            Stage stage(std::move(config));
            log::LogCapture capture;
            std::vector<GallerySaved> outcomes;
            GalleryDone done;
            if (asked) done = [&](const GallerySaved& saved) { outcomes.push_back(saved); };
            // True means only that the save was accepted. The failure comes later, through done.
            ASSERT_TRUE(stage.device->saveImageToGallery(photoPng(), "Kelvaro", "Vestalo0.png", std::move(done)));
            stage.device->waitForWrites();
            EXPECT_TRUE(outcomes.empty()) << "told on the frame loop, not before";
            stage.frame();
            int deviceLines = 0;
            // The comparison adds 1 for each line that holds the device's own complaint and 0 for
            // the rest.
            for (const auto& line : capture.lines()) deviceLines += line.find("could not save Vestalo0.png") != std::string::npos;
            if (asked) {
                ASSERT_EQ(outcomes.size(), 1u);
                EXPECT_FALSE(outcomes[0].ok);
                EXPECT_TRUE(outcomes[0].savedAs.empty());
                EXPECT_NE(outcomes[0].why.find(c.says), std::string::npos) << outcomes[0].why;
                EXPECT_EQ(deviceLines, 0) << "the asker says it";
            } else {
                EXPECT_EQ(deviceLines, 1) << ::testing::PrintToString(capture.lines());
            }
            EXPECT_FALSE(stage.device->savesPending());
            // No half-written or temporary file may remain. In the plain-file row the file
            // standing in for the gallery must still be there, and nothing else.
            EXPECT_EQ(filesIn(dir.path()), c.error == 0 ? std::vector<std::string>{"file"} : std::vector<std::string>{});
        }
    }
}

// The real file system, full: a file-size limit makes the kernel's own
// write fail past a few bytes, as a full disk does.
TEST(DesktopGallery, ARealWriteThatRunsOutOfRoomIsNotSaved) {
    TempDir dir;
    Stage stage(galleryAt(dir.path()));
    std::vector<GallerySaved> outcomes;
    {
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write call returns an error instead, and that is the path under
        // test.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards without special rights. A 64 by 64 PNG does not fit in 64
        // bytes.
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked only after the limit and the signal are back. An ASSERT
        // here would leave the function at once, and every later test in the process would run
        // under the tiny limit.
        const bool handed = stage.device->saveImageToGallery(
            photoPng(64, 64), "Kelvaro", "Vestalo0.png", [&](const GallerySaved& saved) { outcomes.push_back(saved); });
        // The write has to happen while the limit is low, so it is waited for before the limit is
        // restored.
        stage.device->waitForWrites();
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, oldHandler);
        ASSERT_TRUE(handed);
    }
    stage.frame();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_NE(outcomes[0].why.find("cannot write "), std::string::npos) << outcomes[0].why;
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{}) << "no part left behind";
}

// A write that lands tells the name it really got.
TEST(DesktopGallery, ASavedWriteTellsTheNameItGot) {
    TempDir dir;
    fs::create_directories(dir.path() / "Kelvaro");
    // The album already holds number 41. Number 3 is free, yet the save asked for as Vestalo3.png
    // becomes Vestalo42.png, one past the number already there. The caller therefore has to read
    // savedAs and not assume the name it asked for.
    std::ofstream(dir.path() / "Kelvaro" / "Vestalo41.png") << "x";
    Stage stage(galleryAt(dir.path()));
    std::vector<GallerySaved> outcomes;
    ASSERT_TRUE(stage.device->saveImageToGallery(photoPng(), "Kelvaro", "Vestalo3.png",
                                                 [&](const GallerySaved& saved) { outcomes.push_back(saved); }));
    // No frame has run yet, so the save must count as pending however quickly the writer finished.
    // It stops being pending once its result has been delivered.
    EXPECT_TRUE(stage.device->savesPending());
    stage.device->waitForWrites();
    stage.frame();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok) << outcomes[0].why;
    EXPECT_EQ(outcomes[0].savedAs, "Vestalo42.png");
    EXPECT_FALSE(stage.device->savesPending());
}

// Where there are no threads, the writer works in slices on the frame loop:
// a big photo takes several slices, nothing is written before its last one,
// and the file is the whole PNG.
TEST(SlicedGalleryWriter, EncodesAPhotoOverSeveralSlicesThenWritesItWhole) {
    TempDir dir;
    GalleryWriter writer(GalleryWriter::Threading::slicedOnFrameLoop);
    auto image = std::make_shared<Image>(600, 400);
    // The columns repeat after 255, since x is cut to eight bits: column 300 has red 44. The
    // comparison at the end covers every byte all the same.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            image->setPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255});
    // A job carries either a finished PNG in its third field or a picture to encode in its fourth.
    // This one needs encoding; the next is ready to be written.
    writer.enqueue({dir.path() / "Kelvaro", "Vestalo1.png", nullptr, image, {}, {}});
    writer.enqueue({dir.path() / "Kelvaro", "Vestalo2.png", photoPng(), nullptr, {}, {}});
    int slices = 0;
    std::vector<GalleryWriter::Result> results;
    // runFor does a slice of work and says whether more is left. Even a time budget of 0 must make
    // progress on each call, or this loop would not end.
    while (writer.runFor(0)) {
        ++slices;
        for (auto& r : writer.takeResults()) results.push_back(std::move(r));
        // No result yet means the first photo is unfinished. Its name must not appear in the album
        // while that is so, not even with part of the data.
        if (results.empty()) {
            EXPECT_FALSE(fs::exists(dir.path() / "Kelvaro" / "Vestalo1.png"));
        }
        // Turns a writer that makes no progress into a failed test instead of a hang.
        ASSERT_LT(slices, 1000);
    }
    // The call that ended the loop returned false after doing its last work, so the results of
    // that slice have not been collected yet.
    for (auto& r : writer.takeResults()) results.push_back(std::move(r));
    EXPECT_GT(slices, 5);  // 400 rows do not fit one slice
    EXPECT_TRUE(writer.idle());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok && results[1].ok) << results[0].error << results[1].error;
    auto decoded = loadPng(dir.path() / "Kelvaro" / "Vestalo1.png");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(std::equal(image->data(), image->data() + 600 * 400 * 4, decoded->data()));
    EXPECT_TRUE(fs::exists(dir.path() / "Kelvaro" / "Vestalo2.png"));
}

TEST(SlicedGalleryWriter, WaitingOrGoingAwayFinishesEveryAcceptedWrite) {
    TempDir dir;
    {
        GalleryWriter writer(GalleryWriter::Threading::slicedOnFrameLoop);
        writer.enqueue({dir.path() / "a", "Vestalo1.png", nullptr, std::make_shared<Image>(50, 50), {}, {}});
        // No thread is at work here, so waiting has to do the slices itself. The result is then
        // ready without runFor having been called.
        writer.waitIdle();
        EXPECT_EQ(writer.takeResults().size(), 1u);
        writer.enqueue({dir.path() / "a", "Vestalo2.png", nullptr, std::make_shared<Image>(50, 50), {}, {}});
        // Two jobs are still queued when the scope ends, one to encode and one already encoded.
        // The writer's destructor must finish both, which the count of three files shows.
        writer.enqueue({dir.path() / "a", "Vestalo3.png", photoPng(), nullptr, {}, {}});
    }
    EXPECT_EQ(filesIn(dir.path()).size(), 3u);
}

// A share right after the photo waits for the PNG: with no thread to make
// it, the wait itself finishes the writer's work instead of hanging.
TEST(SlicedGalleryWriter, WaitingForTheEncodedPngFinishesItThereAndThen) {
    TempDir dir;
    GalleryWriter writer(GalleryWriter::Threading::slicedOnFrameLoop);
    auto image = std::make_shared<Image>(300, 200);
    auto encoded = std::make_shared<PngHandOff>();
    // The hand-off is the last field of the job. The writer fills it once the picture is encoded.
    writer.enqueue({dir.path() / "a", "Vestalo1.png", nullptr, image, {}, encoded});
    // Nothing has run the writer yet, so the PNG cannot be ready. This shows that the wait below
    // does the work.
    EXPECT_FALSE(encoded->ready());
    const auto bytes = encoded->wait();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, encodePng(*image));
    // The wait completes the whole job and not only the encoding: the queue is empty and the file
    // is in its album.
    EXPECT_TRUE(writer.idle());
    EXPECT_TRUE(fs::exists(dir.path() / "a" / "Vestalo1.png"));
}

TEST(AtomicWrite, NeverReplacesAnExistingFile) {
    TempDir dir;
    std::string error, savedAs;
    ASSERT_TRUE(writeFileAtomically(dir.path() / "a", "f.png", {1, 2, 3, 4, 5}, error, &savedAs)) << error;
    EXPECT_EQ(savedAs, "f.png");
    // The same name a second time: the new data goes to f-2.png and the first file keeps its five
    // bytes. savedAs is overwritten with the name really used.
    ASSERT_TRUE(writeFileAtomically(dir.path() / "a", "f.png", {9}, error, &savedAs)) << error;
    EXPECT_EQ(savedAs, "f-2.png");
    auto read = [&](const char* name) {
        std::ifstream in(dir.path() / "a" / name, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(read("f.png"), (std::vector<char>{1, 2, 3, 4, 5}));
    EXPECT_EQ(read("f-2.png"), std::vector<char>{9});
    // Exactly two files, so nothing temporary remains. "f-2.png" sorts before "f.png" because '-'
    // comes before '.' in ASCII.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a/f-2.png", "a/f.png"}));
}

// Whatever odd thing holds a photo's or a share's name, a save goes to the
// next free name and never into it or through it.
class OddSaveTargets : public ::testing::TestWithParam<odd::OddFile> {};
namespace fs = std::filesystem;

// Runs once per kind of odd file. Each puts its odd thing where the share would be saved, along
// with a victim file that must come through unchanged.
TEST_P(OddSaveTargets, ASaveTakesTheNextNameAndLeavesTheThingAndItsVictim) {
    const fs::path dir = fs::path(VESTALO_BINARY_DIR) / "odd_save" / GetParam().name;
    // An ASSERT that fails below returns before the clean-up at the end, so leftovers of an
    // earlier run are removed first.
    fs::remove_all(dir);
    const odd::OddPlace place(dir, "Shared/share.png");
    ASSERT_TRUE(GetParam().make(place, files::maxBytes(files::Kind::share)));
    // symlink_status looks at the thing itself and does not follow a link, so a link replaced by a
    // regular file would show as a changed type.
    const auto before = fs::symlink_status(place.path).type();
    std::string error, savedAs;
    ASSERT_TRUE(writeFileAtomically(dir / "Shared", "share.png", {1, 2, 3}, error, &savedAs)) << error;
    // Whatever holds the name counts as taken, so the save moves on to the next one.
    EXPECT_EQ(savedAs, "share-2.png");
    EXPECT_EQ(fs::symlink_status(place.path).type(), before);
    // The checksum shows that the three bytes did not reach the victim through the odd thing, for
    // example through a link to it.
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
    fs::remove_all(dir);
}

// Takes its cases from odd::oddFiles(), so a kind added there is tested here too.
INSTANTIATE_TEST_SUITE_P(EveryOddFile, OddSaveTargets, ::testing::ValuesIn(odd::oddFiles()), odd::OddFileName());

TEST(DesktopPermissions, GrantedUnlessStartedWithDenyStorage) {
    Stage granted;
    EXPECT_TRUE(granted.device->hasPermission(kWriteExternalStorage));
    EXPECT_TRUE(granted.device->hasPermission(kReadExternalStorage));

    TempDir dir;
    Stage denied(galleryAt(dir.path(), true));
    for (const char* p : {kWriteExternalStorage, kReadExternalStorage}) {
        EXPECT_FALSE(denied.device->hasPermission(p));
        // Asking has to change nothing under denyStorage. The frame that follows gives a late
        // grant the chance to show itself.
        denied.device->requestPermission(p);
        denied.frame();
        EXPECT_FALSE(denied.device->hasPermission(p)) << "a request stays refused";
    }
    // Album, name and photo are all acceptable here, so the missing permission is the only ground
    // for the refusal. It comes at once, as a false return, and not later through done.
    EXPECT_FALSE(denied.device->saveImageToGallery(photoPng(), "Kelvaro", "Vestalo0.png"));
    denied.device->waitForWrites();
    EXPECT_TRUE(filesIn(dir.path()).empty());
}


TEST(DesktopUrl, OnlyHttpsReachesTheOpenerAndOnlyPastTheGrownUpsCheck) {
    Stage stage;
    log::LogCapture capture;
    const std::pair<std::string, bool> cases[] = {
        {"https://example.org/privacy", true}, {"HTTPS://example.org", true},
        {"http://example.org", false},         {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},        {"https://", false},
        {"https://exa mple.org", false},       {"market://details?id=x", false},
    };
    // Grows by one after each passed check, so the comparisons show that a link is opened once, in
    // order and with its spelling unchanged.
    std::vector<std::string> expected;
    for (const auto& [url, ok] : cases) {
        // True means the link was taken to the check, not that it has been opened. A refused link
        // returns false and brings up no check to answer.
        EXPECT_EQ(stage.device->openUrl(url), ok) << url;
        if (!ok) continue;
        // Taken to the check: nothing is open until a grown-up answers.
        EXPECT_EQ(stage.opened, expected) << url;
        EXPECT_TRUE(stage.device->grownUpCheck()->isOpen());
        passGrownUpCheck(stage);
        expected.push_back(url);
        EXPECT_FALSE(stage.device->grownUpCheck()->isOpen());
    }
    EXPECT_EQ(stage.opened, expected);
    int refusals = 0;
    for (const auto& line : capture.lines()) refusals += line.find("Refused") != std::string::npos;
    // Of the eight links two are accepted, which leaves six refusals.
    EXPECT_EQ(refusals, 6) << "each refusal is logged";
}

TEST(DesktopUrl, AFailingOpenerIsLoggedAfterTheCheck) {
    DesktopDeviceConfig config;
    // Set before the stage is built, and Stage keeps an opener that is already there.
    config.urlOpener = [](const std::string&) { return false; };
    Stage stage(std::move(config));
    log::LogCapture capture;
    // Still true, because the opener has not run yet. Its failure comes after the sum is answered,
    // too late for the return value, so the log is the only place that tells of it.
    EXPECT_TRUE(stage.device->openUrl("https://example.org"));
    passGrownUpCheck(stage);
    EXPECT_TRUE(capture.contains("Could not open https://example.org"));
}

TEST(DesktopUrl, WithNoScreenToAskOnNothingOpens) {
    std::vector<std::string> opened;
    DesktopDeviceConfig config;
    config.urlOpener = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    // Built without a Stage, so the config has no world and the check has nowhere to appear. The
    // link is refused instead of being opened unasked.
    DesktopDevice device(std::move(config));
    EXPECT_FALSE(device.openUrl("https://example.org"));
    EXPECT_TRUE(opened.empty());
}

// Asks for pictures ahead and records what for; draws nothing.
struct WarmRecorder : RenderService {
    // Nodes in the order they were asked for. The pointers do not own them, so a test must look at
    // a node before a frame removes it.
    std::vector<const Node*> warmed;
    std::shared_ptr<Image> renderOnce(Camera&, int, int) override { return std::make_shared<Image>(); }
    std::shared_ptr<Image> screenshot() override { return std::make_shared<Image>(); }
    void warm(Node& subtree, Camera&, int, int) override { warmed.push_back(&subtree); }
};

TEST(DesktopShareSheet, IsMadeWhileAGrownUpIsAskedAndOpensAsMade) {
    TempDir dir;
    Stage stage(galleryAt(dir.path()));
    // Declared after the stage and so destroyed before it. Each test that plugs it in clears the
    // service pointer at its end, so the world is not left with a dangling one.
    WarmRecorder render;
    stage.world.services().render = &render;
    // RenderService::warm takes a camera, so the world needs one for pictures to be asked for
    // ahead.
    stage.world.createNode("Main Camera").add<Camera>();
    stage.device->share("In Vestalo I Achieve  12 Views", photoPng(40, 20));
    Node* ahead = stage.world.find("Share sheet");
    ASSERT_NE(ahead, nullptr);
    EXPECT_FALSE(ahead->activeSelf()) << "hidden until a grown-up lets it through";
    EXPECT_FALSE(stage.device->shareSheetOpen());
    ASSERT_EQ(render.warmed.size(), 1u);
    // The sheet itself is warmed while the question is still on screen, so its pictures can be
    // ready by the time it is shown.
    EXPECT_EQ(render.warmed[0], ahead);
    passGrownUpCheck(stage);
    EXPECT_TRUE(stage.device->shareSheetOpen());
    // The same node as before: passing the check switches on the hidden sheet and does not build a
    // second one.
    EXPECT_EQ(stage.world.find("Share sheet"), ahead);
    EXPECT_TRUE(ahead->activeSelf());
    stage.world.services().render = nullptr;
}

TEST(DesktopGrownUpCheck, ItsPicturesAreAskedForAheadWithNothingShown) {
    Stage stage;
    WarmRecorder render;
    stage.world.services().render = &render;
    stage.world.createNode("Main Camera").add<Camera>();
    // Builds a check only to have its pictures made. It stays hidden and is gone after the next
    // frame, so its name and state are read before that.
    stage.device->getReadyToAsk();
    ASSERT_EQ(render.warmed.size(), 1u);
    EXPECT_EQ(render.warmed[0]->name(), "Grown-ups check");
    EXPECT_FALSE(render.warmed[0]->activeSelf());
    ASSERT_NE(stage.device->grownUpCheck(), nullptr);
    EXPECT_FALSE(stage.device->grownUpCheck()->isOpen());
    stage.frame();
    EXPECT_EQ(stage.world.find("Grown-ups check"), nullptr) << "the one built to ask is gone";

    // Turned down, it is asked for again: a grown-up may come back to it.
    stage.device->share("hi", photoPng(40, 20));
    ASSERT_TRUE(stage.device->grownUpCheck()->press("Not now"));
    EXPECT_FALSE(stage.device->shareSheetOpen());
    // Turning the question down asks for the check's pictures once more, on top of the earlier
    // request, ready for the next time.
    EXPECT_EQ(render.warmed.back()->name(), "Grown-ups check");
    stage.world.services().render = nullptr;
}

TEST(DesktopShareSheet, ShowsThePhotoAndTextAndItsButtonsWork) {
    TempDir dir;
    Stage stage(galleryAt(dir.path()));
    const auto png = photoPng(40, 20);
    stage.device->share("In Vestalo I Achieve  12 Views", png);
    passGrownUpCheck(stage);
    EXPECT_TRUE(stage.device->shareSheetOpen());
    Node* sheet = stage.world.find("Share sheet");
    ASSERT_NE(sheet, nullptr);
    // The sheet must survive a change of scene while it is open.
    EXPECT_TRUE(sheet->keptAcrossLoads());
    Node* photo = sheet->find("Panel/Photo");
    ASSERT_NE(photo, nullptr);
    ASSERT_NE(photo->get<ui::Image>(), nullptr);
    // No sprite was passed to share here, so the width of 40 comes from the sheet decoding the
    // PNG.
    EXPECT_EQ(photo->get<ui::Image>()->sprite.image()->width(), 40);
    EXPECT_EQ(sheet->find("Panel/Message")->get<ui::Text>()->text, "In Vestalo I Achieve  12 Views");

    // The sheet takes taps: nothing under it reaches the game.
    stage.frame();
    EXPECT_NE(ui::widgetAt(stage.world, {10, 10}), nullptr);

    EXPECT_TRUE(stage.device->pressShareButton("Copy"));
    EXPECT_EQ(stage.clipboard, "In Vestalo I Achieve  12 Views");

    EXPECT_TRUE(stage.device->pressShareButton("Save"));
    stage.device->waitForWrites();
    stage.frame();
    const auto files = filesIn(dir.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Shared/", 0), 0u) << files[0];

    EXPECT_TRUE(stage.device->pressShareButton("Close"));
    // The sheet's node is gone only after a frame, so the test steps once before it looks for it.
    stage.frame();
    EXPECT_FALSE(stage.device->shareSheetOpen());
    EXPECT_EQ(stage.world.find("Share sheet"), nullptr);
    // With no sheet open there is no button to press, and the call says so by returning false.
    EXPECT_FALSE(stage.device->pressShareButton("Close"));
}

// Nothing leaves the game without a grown-up: the check stands in front of
// the sheet, and "Not now", a wrong digit or an early OK share nothing.
TEST(DesktopShareSheet, OpensOnlyOnceAGrownUpHasPassedTheCheck) {
    struct Case {
        const char* name;
        // Plays one way of answering the check. The next field says whether the sheet may open
        // after it.
        std::function<void(GrownUpCheck&)> answer;
        bool shared;
    };
    // Picks a digit that cannot be the right first one: for 14 it presses "2", and for 27 it
    // presses "1". The case is therefore wrong whatever sum is drawn.
    const auto wrongFirst = [](GrownUpCheck& c) {
        const char first = std::to_string(c.sum()->answer())[0];
        c.press(first == '1' ? "2" : "1");
    };
    const Case cases[] = {
        {"not now", [](GrownUpCheck& c) { c.press("Not now"); }, false},
        {"a wrong digit", wrongFirst, false},
        {"an early OK", [](GrownUpCheck& c) { c.press("OK"); }, false},
        {"the right sum", [](GrownUpCheck& c) {
             for (char d : std::to_string(c.sum()->answer())) c.press(std::string(1, d));
             c.press("OK");
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        log::LogCapture capture;
        stage.device->share("In Vestalo I Achieve  12 Views", photoPng(40, 20));
        // The check is on screen, in front of where the sheet would be, and
        // the sheet is not.
        GrownUpCheck* check = stage.device->grownUpCheck();
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->isOpen());
        EXPECT_FALSE(stage.device->shareSheetOpen());
        // The higher order is drawn in front, so an open sheet could not cover the question.
        EXPECT_GT(GrownUpCheck::kOrder, overlay::kShareSheetOrder);
        // Counts the log lines that mark an opened sheet. It reads 0 while the check is up and 1
        // only after the right sum.
        const auto sheetLines = [&] {
            int n = 0;
            for (const auto& line : capture.lines()) n += line.find("Share sheet:") != std::string::npos;
            return n;
        };
        EXPECT_EQ(sheetLines(), 0);
        c.answer(*check);
        stage.frame();
        // The check closes after each of these answers, wrong ones included, so a wrong digit does
        // not leave it open for another guess.
        EXPECT_FALSE(check->isOpen());
        EXPECT_EQ(stage.device->shareSheetOpen(), c.shared);
        EXPECT_EQ(sheetLines(), c.shared ? 1 : 0);
        // The button works only if the sheet is open, so on the turned-down paths the text does
        // not reach the clipboard either.
        EXPECT_EQ(stage.device->pressShareButton("Copy"), c.shared);
        EXPECT_EQ(stage.clipboard.empty(), !c.shared);
    }
}

// The sheet's save button says what a phone's does where the platform says so.
TEST(DesktopShareSheet, TheSaveCaptionIsThePlatforms) {
    for (const char* caption : {"Save to folder", "Save"}) {
        DesktopDeviceConfig config;
        // The first turn leaves saveLabel alone and so tests the default caption, "Save to
        // folder". The second sets its own.
        if (std::string(caption) == "Save") config.saveLabel = caption;
        Stage stage(std::move(config));
        stage.device->share("hi", photoPng(40, 20));
        passGrownUpCheck(stage);
        Node* label = stage.world.find("Share sheet")->find("Panel/SaveCaption");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get<ui::Text>()->text, caption);
    }
}

// A page's hooks: the sheet's save hands the PNG over (a download) instead of
// writing an album, and a device that vibrates itself shows no cue.
TEST(DesktopShareSheet, ThePlatformsOwnSaveAndVibrationReplaceTheDefaults) {
    TempDir dir;
    DesktopDeviceConfig config = galleryAt(dir.path());
    std::vector<std::pair<std::size_t, std::string>> saved;
    // Receives the encoded PNG and a file name in place of the write to the gallery. The size and
    // the name are kept to compare later.
    config.saveShared = [&](const std::vector<std::uint8_t>& png, const std::string& name) {
        saved.emplace_back(png.size(), name);
        return true;
    };
    int vibrations = 0;
    // False on the first call and true from the second on, so one test covers both a platform that
    // cannot vibrate and one that can.
    config.vibrator = [&] { return ++vibrations > 1; };  // the first time it cannot
    Stage stage(std::move(config));
    const auto png = photoPng(40, 20);
    stage.device->share("In Vestalo I Achieve  12 Views", png);
    passGrownUpCheck(stage);
    EXPECT_TRUE(stage.device->pressShareButton("Save"));
    stage.device->waitForWrites();
    stage.frame();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, png->size());
    EXPECT_TRUE(saved[0].second.ends_with(".png")) << saved[0].second;
    // The hook replaces the default save and does not add to it: nothing may have been written to
    // the gallery as well.
    EXPECT_TRUE(filesIn(dir.path()).empty());

    stage.device->vibrate();
    EXPECT_TRUE(stage.device->vibrationShowing());  // could not: the cue shows
    EXPECT_TRUE(stage.device->pressShareButton("Close"));
    // Two seconds of frames let the cue from the first vibration run out. Otherwise the last check
    // could find the old cue and take it for a new one.
    for (int i = 0; i < 120; ++i) stage.frame();
    stage.device->vibrate();
    EXPECT_EQ(vibrations, 2);
    EXPECT_FALSE(stage.device->vibrationShowing());
}

TEST(DesktopShareSheet, ADamagedImageStillShowsTheText) {
    Stage stage;
    log::LogCapture capture;
    // The parentheses make a vector of ten bytes, each 7, which is no PNG. The picture cannot be
    // decoded, but the share must go ahead with the text.
    stage.device->share("hello", std::make_shared<const std::vector<std::uint8_t>>(10, 7));
    passGrownUpCheck(stage);
    EXPECT_TRUE(stage.device->shareSheetOpen());
    Node* sheet = stage.world.find("Share sheet");
    ASSERT_NE(sheet, nullptr);
    // The photo node is left out altogether, not shown empty.
    EXPECT_EQ(sheet->find("Panel/Photo"), nullptr);
    EXPECT_EQ(sheet->find("Panel/Message")->get<ui::Text>()->text, "hello");
}

TEST(DesktopCues, TorchGlowFollowsTheTorchAndTakesNoTaps) {
    Stage stage;
    TorchHandle& torch = stage.device->torch();
    // The device hands out one torch: each call returns the same object, so a reference to it can
    // be kept.
    EXPECT_EQ(&torch, &stage.device->torch());
    EXPECT_FALSE(stage.device->torchGlowShowing());
    torch.on();
    // The glow is checked after a frame, both when it comes on and when it goes off.
    stage.frame();
    EXPECT_TRUE(torch.isOn());
    EXPECT_TRUE(stage.device->torchGlowShowing());
    EXPECT_TRUE(stage.world.find("Device cues")->keptAcrossLoads());
    // A point at the left edge of the screen, halfway up. The glow is only a picture, and taps
    // there still belong to the game.
    EXPECT_EQ(ui::widgetAt(stage.world, {5, 540}), nullptr) << "the glow lets taps through";
    torch.off();
    stage.frame();
    EXPECT_FALSE(torch.isOn());
    EXPECT_FALSE(stage.device->torchGlowShowing());
}

TEST(DesktopCues, VibrationFlashesBrieflyInRealTime) {
    Stage stage;
    stage.frame();
    stage.world.setTimeScale(0);  // an advert holds the game; the cue still ends
    stage.device->vibrate();
    // The cue is up as soon as vibrate returns, without a frame in between.
    EXPECT_TRUE(stage.device->vibrationShowing());
    // Still there after 0.1 s and gone by 0.6 s, so the flash ends somewhere between the two.
    stage.advance(0.1);
    EXPECT_TRUE(stage.device->vibrationShowing());
    EXPECT_EQ(ui::widgetAt(stage.world, {5, 540}), nullptr);
    stage.advance(0.5);
    EXPECT_FALSE(stage.device->vibrationShowing());
}

TEST(DesktopSettings, RecordsWhatTheGameAsks) {
    Stage stage;
    EXPECT_EQ(stage.device->platform(), RunningPlatform::desktop);
    stage.device->setTargetFrameRate(140);
    // The value comes back exactly as it was asked for, without being rounded or limited.
    EXPECT_EQ(stage.device->targetFrameRate(), 140);
    stage.device->setMultiTouch(false);
    EXPECT_FALSE(stage.device->multiTouch());
    stage.device->setScreenSleepNever();
    EXPECT_TRUE(stage.device->screenSleepNever());
    EXPECT_FALSE(stage.device->quitRequested());
    // On the desktop this only records the request. The process goes on, and whoever runs the loop
    // has to read quitRequested.
    stage.device->quit();
    EXPECT_TRUE(stage.device->quitRequested());
}

}  // namespace
}  // namespace engine
