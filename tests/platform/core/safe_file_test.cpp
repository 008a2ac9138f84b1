// The one way to open a file: over every odd thing that can sit at a name,
// reads take only a regular file within its limit, writes go only into a
// regular file of its own, replacing and creating never write into what was
// there, nothing blocks, and the victim a link points at keeps its bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/safe_file.h"
#include "platform/testing/odd_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using odd::OddFile;
using odd::OddPlace;

class OddFileOpens : public ::testing::TestWithParam<OddFile> {
protected:
    fs::path dir = fs::path(VESTALO_BINARY_DIR) / "safe_file_test" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    OddPlace fresh(const std::string& name) {
        OddPlace place(dir / name, "file");
        EXPECT_TRUE(GetParam().make(place, files::maxBytes(files::Kind::settings)));
        return place;
    }
};

TEST_P(OddFileOpens, ReadsTakeOnlyARegularFileWithinItsLimit) {
    const OddFile& odd = GetParam();
    const OddPlace place = fresh("read");
    ::alarm(30);  // a blocking open would hang here; the alarm ends the test instead
    const files::Read read = files::readText(place.path, files::Kind::settings);
    ::alarm(0);
    // A second name of a file is no danger to a reader.
    const bool readable = odd.is == OddFile::Is::empty || odd.is == OddFile::Is::hardLinkToVictim;
    EXPECT_EQ(read.ok(), readable) << read.problem;
    if (!readable) {
        EXPECT_EQ(read.outcome, files::Outcome::refused);
        EXPECT_FALSE(read.problem.empty());
        EXPECT_TRUE(read.text.empty());
    }
    const std::string says = odd.is == OddFile::Is::fifo        ? "it is a FIFO, not a file"
                             : odd.is == OddFile::Is::directory ? "it is a directory, not a file"
                             : odd.is == OddFile::Is::deviceLink || odd.is == OddFile::Is::symlinkToVictim
                                 ? "it is a symbolic link"
                             : odd.is == OddFile::Is::oversized
                                 ? "it is larger than " + std::to_string(files::maxBytes(files::Kind::settings)) + " bytes"
                                 : "";
    EXPECT_EQ(read.problem, says);
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
}

TEST_P(OddFileOpens, WritesGoOnlyIntoARegularFileOfItsOwn) {
    const OddFile& odd = GetParam();
    for (const auto mode : {files::WriteMode::append, files::WriteMode::truncate, files::WriteMode::keep}) {
        SCOPED_TRACE(mode == files::WriteMode::append ? "append" : mode == files::WriteMode::truncate ? "truncate" : "keep");
        const OddPlace place = fresh("write" + std::to_string(static_cast<int>(mode)));
        ::alarm(30);
        files::Opened opened = files::openForWriting(place.path, files::Kind::log, mode);
        ::alarm(0);
        EXPECT_EQ(opened.ok(), odd.plainFile()) << opened.problem;
        if (opened.ok()) {
            EXPECT_TRUE(opened.file.writeAll("line\n"));
            opened.file.close();
            if (mode == files::WriteMode::truncate) {
                EXPECT_EQ(fs::file_size(place.path), 5u);
            }
        } else {
            EXPECT_FALSE(opened.problem.empty());
        }
        EXPECT_EQ(opened.otherLinks, odd.is == OddFile::Is::hardLinkToVictim);
        EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
    }
}

TEST_P(OddFileOpens, ANewFileIsNeverMadeWhereSomethingIs) {
    const OddFile& odd = GetParam();
    const OddPlace place = fresh("new");
    files::Opened created = files::createNew(place.path, files::Kind::share);
    EXPECT_FALSE(created.ok());
    std::string problem;
    bool taken = false;
    EXPECT_FALSE(files::writeNewFile(place.path, "mine", files::Kind::settings, problem, &taken));
    EXPECT_TRUE(taken) << problem;
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
    EXPECT_EQ(fs::symlink_status(place.path).type(),
              odd.is == OddFile::Is::fifo          ? fs::file_type::fifo
              : odd.is == OddFile::Is::directory   ? fs::file_type::directory
              : odd.is == OddFile::Is::deviceLink || odd.is == OddFile::Is::symlinkToVictim ? fs::file_type::symlink
                                                   : fs::file_type::regular);
    // Nothing of ours is left beside it.
    for (const auto& entry : fs::directory_iterator(place.path.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_P(OddFileOpens, AReplaceTakesTheNameAndNeverWritesIntoWhatWasThere) {
    const OddFile& odd = GetParam();
    const OddPlace place = fresh("replace");
    std::string problem;
    const bool replaced = files::replaceWith(place.path, "fresh", files::Kind::preferences, problem);
    // A directory cannot be renamed over.
    EXPECT_EQ(replaced, odd.is != OddFile::Is::directory) << problem;
    if (replaced) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place.path)));
        EXPECT_EQ(fs::hard_link_count(place.path), 1u);
        EXPECT_EQ(files::readText(place.path, files::Kind::preferences).text, "fresh");
    }
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
}

INSTANTIATE_TEST_SUITE_P(EveryOddFile, OddFileOpens, ::testing::ValuesIn(odd::oddFiles()), odd::OddFileName());

TEST(SafeFile, ProcFilesAreReadToTheirEndAndAMissingFileIsMissing) {
    // /proc tells no size: it is read to its end all the same.
    const files::Read statm = files::readText("/proc/self/statm", files::Kind::systemInfo);
#ifndef __EMSCRIPTEN__
    ASSERT_TRUE(statm.ok()) << statm.problem;
    EXPECT_FALSE(statm.text.empty());
#endif
    const files::Read missing = files::readText("/no/such/file", files::Kind::settings);
    EXPECT_EQ(missing.outcome, files::Outcome::missing);
}

TEST(SafeFile, TheLargestPhotoFitsUnderThePhotoLimit) {
    // Its rows stored as they are, plus the PNG around them.
    const std::uint64_t raw = files::kLargestPhotoHeight * (1 + files::kLargestPhotoWidth * 3);
    EXPECT_GT(files::maxBytes(files::Kind::albumPhoto), raw + raw / 100);
    EXPECT_LT(files::maxBytes(files::Kind::albumPhoto), 2 * raw);
}

}  // namespace
}  // namespace engine
