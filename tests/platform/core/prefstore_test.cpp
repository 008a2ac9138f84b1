// The preference store: what the game writes reads back after a restart,
// whatever bytes it holds; a key holds one type; a damaged file never stops
// the game and is kept beside for a look.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/worker_pool.h"
#include "platform/testing/odd_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class PrefFileTest : public ::testing::Test {
protected:
    // The process id and the test's own name go into the directory name, so tests running at the
    // same time in other processes do not share files.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have names with slashes, such as EveryOddFile/OddPrefFiles. Left in,
        // they would turn the one directory into nested ones, and removing dir would leave the
        // outer ones behind.
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() /
              ("vestalo-prefs-" + std::to_string(::getpid()) + "-" + name);
        // A run that died before TearDown may have left a directory under the same process id.
        fs::remove_all(dir);
        // The data folder is named but not made. Some tests need it missing or put a plain file in
        // its place; the others make it through writeRaw() or by flushing a store.
        file = dir / "data" / "prefs.txt";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces the whole file. Binary mode keeps CR and LF as given, and the unnamed stream closes
    // at the end of the statement, so a store opened next sees every byte.
    void writeRaw(const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file. Where that
    // difference matters, the caller must check that the file exists first.
    static std::string readRaw(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The first kept copy of a damaged file.
    fs::path corrupt() const { return fs::path(file.string() + ".corrupt-1"); }
    // Every file beside the store's own, by name.
    std::vector<std::string> besides() const {
        // Directory order is unspecified, so the names are sorted and callers can compare whole
        // lists. The iterator throws if the parent folder does not exist.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path() != file) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir, file;
};

// A literal passed as a C string ends at its first NUL, so the NUL is appended here as a single
// character between the two parts.
std::string withNul(std::string_view a, std::string_view b) {
    std::string s(a);
    s += '\0';
    s += b;
    return s;
}

// The literal is split because a hex escape takes every hex digit that follows it, and E is one.
// The array holds NULs, so its length must come from sizeof minus one for the terminator, not from
// strlen.
const char kJunk[] = "\x7f" "ELF\x02\x01\x01\0\0\xff\xfe\n\x80";

// The counter is an int because a char could not reach 256 and the loop would not end. The result
// includes NUL, LF, CR, the backslash and the equals sign, so it meets every character the file
// format gives a meaning.
std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

// One key and value that could be confused with the file's own syntax; what only labels a failure.
struct AwkwardString {
    const char* what;
    std::string key;
    std::string value;
};

TEST_F(PrefFileTest, AwkwardKeysAndStringsReadBackUnchangedAfterARestart) {
    // Keys must differ from each other: a repeated one would overwrite the earlier value, and the
    // entry count at the end would no longer match.
    const std::vector<AwkwardString> cases = {
        {"plain", "Dress", "Dress3"},
        {"quotes", "say \"hi\"", "it's \"quoted\""},
        {"newlines", "two\nlines", "a\nb\r\nc\n"},
        {"backslashes", "back\\slash", "\\x41 is not A\\"},
        {"escape look-alikes", "\\n", "\\t\\\\"},
        {"separators", "a=b", "=x=y="},
        {"tabs and spaces", " lead\ttab ", "  "},
        {"NUL bytes", withNul("nul", "key"), withNul("", "after")},
        {"UTF-8", "clé-😀", "Привет, мир ✨"},
        {"every byte", allBytes(), allBytes()},
        {"empty key", "", "value of the empty key"},
        {"empty value", "emptyvalue", ""},
        {"very long", std::string(5000, 'k'), std::string(200000, 'v') + "end"},
        {"header look-alike", "vestalo-prefs 1", "s x=y\ni z=1"},
    };
    {
        // The inner block destroys this store before the next one opens, so what is read back can
        // only come from the file.
        PrefStore store(file);
        for (const auto& c : cases) store.setString(c.key, c.value);
        ASSERT_TRUE(store.flush());
    }
    PrefStore again(file);
    EXPECT_FALSE(fs::exists(corrupt()));
    // hasKey() is checked as well as the value because a missing key also reads as an empty
    // string; without it, losing the key "emptyvalue" would go unnoticed.
    for (const auto& c : cases) {
        EXPECT_TRUE(again.hasKey(c.key)) << c.what;
        EXPECT_EQ(again.getString(c.key), c.value) << c.what;
    }
    // Catches extra entries too, such as a key with a raw newline in it being read as two lines.
    EXPECT_EQ(again.entries().size(), cases.size());
}

// Covers the ends of the int range and the floats that text loses most easily: negative zero, the
// smallest denormal, values without a short decimal form, the infinities and NaN.
TEST_F(PrefFileTest, NumbersReadBackBitExact) {
    const std::vector<std::int32_t> ints = {0, 1, -1, 42, std::numeric_limits<std::int32_t>::max(),
                                            std::numeric_limits<std::int32_t>::min()};
    const std::vector<float> floats = {0.0f,
                                       -0.0f,
                                       5.4f,
                                       0.1f,
                                       1.0f / 3.0f,
                                       -123456.789f,
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity()};
    {
        PrefStore store(file);
        for (std::size_t i = 0; i < ints.size(); ++i) store.setInt("i" + std::to_string(i), ints[i]);
        for (std::size_t i = 0; i < floats.size(); ++i)
            store.setFloat("f" + std::to_string(i), floats[i]);
        store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(store.flush());
    }
    PrefStore again(file);
    for (std::size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(again.getInt("i" + std::to_string(i)), ints[i]) << ints[i];
    // Bits are compared because 0.0f == -0.0f is true: a lost sign would pass an ordinary
    // comparison, while the bit patterns 0x00000000 and 0x80000000 differ.
    for (std::size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(again.getFloat("f" + std::to_string(i))),
                  std::bit_cast<std::uint32_t>(floats[i]))
            << floats[i];
    // NaN is unequal even to itself, so only its being a NaN is checked, not its exact bits.
    EXPECT_TRUE(std::isnan(again.getFloat("nan")));
    EXPECT_FALSE(fs::exists(corrupt()));
}

// No conversion takes place between types: the string "12" reads as int 0, not 12. A set of
// another type replaces the entry, so after three sets the store still holds one key.
TEST(PrefStore, AKeyHoldsOneTypeAndReadingAnotherTypeGivesThatTypesDefault) {
    PrefStore store;
    store.setString("k", "12");
    EXPECT_EQ(store.getInt("k"), 0);
    EXPECT_EQ(store.getFloat("k"), 0.0f);
    EXPECT_EQ(store.getString("k"), "12");
    store.setInt("k", 7);  // the new type replaces the old one
    EXPECT_EQ(store.getString("k"), "");
    EXPECT_EQ(store.getFloat("k"), 0.0f);
    EXPECT_EQ(store.getInt("k"), 7);
    store.setFloat("k", 2.5f);
    EXPECT_EQ(store.getInt("k"), 0);
    EXPECT_EQ(store.getFloat("k"), 2.5f);
    EXPECT_TRUE(store.hasKey("k"));
    EXPECT_EQ(store.entries().size(), 1u);
}

TEST(PrefStore, MissingKeysReadAsDefaultsAndKeysAreCaseSensitive) {
    PrefStore store;
    EXPECT_FALSE(store.hasKey("FirstTime"));
    EXPECT_EQ(store.getInt("LastImage"), 0);
    EXPECT_EQ(store.getFloat("CameraSize"), 0.0f);
    EXPECT_EQ(store.getString("sound"), "");
    store.setString("sound", "yes");
    store.setInt("Sound", 3);
    EXPECT_EQ(store.getString("sound"), "yes");
    EXPECT_EQ(store.getString("Sound"), "");
    EXPECT_EQ(store.getInt("Sound"), 3);
    EXPECT_FALSE(store.hasKey("SOUND"));
}

// All three keys hold a five, so only the type letter in the file can tell them apart. Were it
// lost, the string "5" could come back as the int 5.
TEST_F(PrefFileTest, TheTypeOfEachKeySurvivesARestart) {
    {
        PrefStore store(file);
        store.setInt("n", 5);
        store.setFloat("x", 5.0f);
        store.setString("s", "5");
        ASSERT_TRUE(store.flush());
    }
    PrefStore again(file);
    EXPECT_EQ(again.getInt("n"), 5);
    EXPECT_EQ(again.getString("n"), "");
    EXPECT_EQ(again.getFloat("x"), 5.0f);
    EXPECT_EQ(again.getInt("x"), 0);
    EXPECT_EQ(again.getString("s"), "5");
    EXPECT_EQ(again.getInt("s"), 0);
}

TEST_F(PrefFileTest, AMissingFileIsAnEmptyStoreAndFlushCreatesTheDirectory) {
    PrefStore store(file);
    EXPECT_TRUE(store.entries().empty());
    EXPECT_FALSE(store.dirty());
    // Opening a store must not touch the disk; the folder appears only with the first write.
    EXPECT_FALSE(fs::exists(file.parent_path()));
    store.setString("FirstTime", "yes");
    EXPECT_TRUE(store.dirty());
    ASSERT_TRUE(store.flushIfDirty());
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(readRaw(file), "vestalo-prefs 1\ns FirstTime=yes\n");
    EXPECT_TRUE(besides().empty()) << "no temporary file is left";
}

TEST_F(PrefFileTest, AFailedWriteIsLoggedOnceAndStaysPendingUntilItWorks) {
    // A plain file where the directory should be makes every write fail.
    fs::create_directories(dir);
    // Unlike a missing permission, this obstacle stops root as well, so the test works under any
    // user.
    std::ofstream(dir / "data") << "in the way";
    PrefStore store(file);
    store.setInt("countop", 2);
    log::LogCapture capture;
    // Two attempts fail for the same reason, yet only one line may be logged: a loop that retries
    // every frame would otherwise fill the log.
    EXPECT_FALSE(store.flushIfDirty());
    EXPECT_FALSE(store.flushIfDirty());
    EXPECT_TRUE(store.dirty());
    int errors = 0;
    for (const auto& line : capture.lines())
        if (line.find("could not write") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);

    fs::remove(dir / "data");
    // No key is set again in between. The change from before the failures is still pending, and
    // this call writes it.
    EXPECT_TRUE(store.flushIfDirty());
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(PrefStore(file).getInt("countop"), 2);
}

// A file's raw bytes and the entries that must survive loading it.
struct Damage {
    const char* what;
    std::string bytes;
    std::map<std::string, PrefStore::Value> kept;
};

TEST_F(PrefFileTest, ADamagedFileStartsWithWhatParsedAndIsKeptAsACorruptCopy) {
    using V = PrefStore::Value;
    // Without a valid first line nothing is kept; after one, each bad line is dropped alone. A
    // last line without its newline counts as cut off even if it parses: "s Dress=Dre" may be the
    // start of a longer value, so it is dropped and only a=1 stays. 99999999999 is dropped rather
    // than clamped, being above the int32 maximum of 2147483647. The escape \x needs two hex
    // digits, so \x4 is bad and \x41 gives A.
    const std::vector<Damage> cases = {
        {"empty file", "", {}},
        {"garbage", "hello there, not a preference file\n", {}},
        {"binary junk", std::string(kJunk, sizeof kJunk - 1), {}},
        {"other version", "vestalo-prefs 2\ni a=1\n", {}},
        {"header without newline", "vestalo-prefs 1", {}},
        {"truncated line", "vestalo-prefs 1\ni a=1\ns Dress=Dre", {{"a", V{1}}}},
        {"truncated after the key", "vestalo-prefs 1\ns b=x\ni countop", {{"b", V{std::string("x")}}}},
        {"unknown type letter", "vestalo-prefs 1\nq a=1\ni b=2\n", {{"b", V{2}}}},
        {"integer holding text", "vestalo-prefs 1\ni a=yes\ns b=no\n", {{"b", V{std::string("no")}}}},
        {"integer out of range", "vestalo-prefs 1\ni a=99999999999\ni b=-3\n", {{"b", V{-3}}}},
        {"integer with junk", "vestalo-prefs 1\ni a=12x\nf c=1.5\n", {{"c", V{1.5f}}}},
        {"float holding text", "vestalo-prefs 1\nf CameraSize=big\ni a=1\n", {{"a", V{1}}}},
        {"empty number", "vestalo-prefs 1\ni a=\nf b=\ns c=\n", {{"c", V{std::string()}}}},
        {"no separator", "vestalo-prefs 1\ns nokey\ns ok=1\n", {{"ok", V{std::string("1")}}}},
        {"bad escape", "vestalo-prefs 1\ns a=\\q\ns b=\\x4\ns c=\\x41\n", {{"c", V{std::string("A")}}}},
        {"trailing backslash", "vestalo-prefs 1\ns a=end\\\ni b=0\n", {{"b", V{0}}}},
        // Line ends and blanks as an editor leaves them do not hide damage.
        {"windows line ends around a bad integer", "vestalo-prefs 1\r\ni a=1\r\ni b=x\r\n", {{"a", V{1}}}},
        {"byte-order mark and a cut-off line", "\xEF\xBB\xBFvestalo-prefs 1\ni a=1\ni b=2", {{"a", V{1}}}},
        {"a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBFvestalo-prefs 1\ni a=1\n", {}},
        {"a lone CR inside", "vestalo-prefs 1\ri a=1\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies are numbered upwards, so one left by the previous case would keep this case's
        // copy from being number 1.
        fs::remove_all(dir);
        writeRaw(c.bytes);
        log::LogCapture capture;
        PrefStore store(file);
        EXPECT_EQ(store.entries(), c.kept);
        // This has to stop the test before the bytes are compared: for the empty file, a missing
        // copy would read as the same empty string.
        ASSERT_TRUE(fs::exists(corrupt()));
        EXPECT_EQ(readRaw(corrupt()), c.bytes);
        bool logged = false;
        for (const auto& line : capture.lines())
            if (line.find("damaged") != std::string::npos) logged = true;
        EXPECT_TRUE(logged);
        // The next flush writes a clean file with what was kept.
        ASSERT_TRUE(store.flushIfDirty());
        // With the first copy gone, a corrupt file found after the reload can only mean that the
        // flushed file was itself judged damaged.
        fs::remove(corrupt());
        PrefStore again(file);
        EXPECT_EQ(again.entries(), c.kept);
        EXPECT_FALSE(fs::exists(corrupt()));
    }
}

// Whatever sits where the file should be, the game starts at once with what
// it could read, says why, and keeps the original aside; the next write
// puts a clean file in its place.
struct OddFile {
    const char* what;
    // Called with the parent folder in place and nothing at the path yet.
    std::function<void(const fs::path&)> make;
    bool needsNonRoot;  // root reads a file without read permission anyway
};

// Unlike a file with some bad lines, one that is refused as a whole yields no entries, even where
// its text would have parsed.
TEST_F(PrefFileTest, AnOddFileStartsEmptyAtOnceLogsAndIsKeptAside) {
    const std::string readable = "vestalo-prefs 1\ni LastImage=7\n";
    const std::vector<OddFile> cases = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false},
        {"a directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, false},
        {"a file without read permission",
         [&](const fs::path& p) {
             // The content is valid and written before the permissions go, so the missing
             // permission is the only reason left to refuse it.
             std::ofstream(p, std::ios::binary) << readable;
             fs::permissions(p, fs::perms::none);
         },
         true},
        {"a file far too big",
         [](const fs::path& p) {
             // Every line is well formed, so size alone must cause the refusal. A line has 4 +
             // 4096 + 1 = 4101 bytes, and the loop writes one more than the number that fits whole
             // under the limit, which always ends above it.
             std::ofstream out(p, std::ios::binary);
             out << "vestalo-prefs 1\n";
             const std::string line = "s k=" + std::string(4096, 'x') + "\n";
             for (std::size_t n = 0; n <= PrefStore::kMaxFileBytes / line.size(); ++n) out << line;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && ::geteuid() == 0) continue;
        fs::remove_all(dir);
        fs::create_directories(file.parent_path());
        c.make(file);
        ::alarm(30);  // a blocking open would hang here; the alarm ends the test instead
        log::LogCapture capture;
        PrefStore store(file);
        ::alarm(0);
        EXPECT_TRUE(store.entries().empty());
        bool logged = false;
        // Both phrases must be in the same line, so the reason and the place of the copy are
        // reported together.
        for (const auto& line : capture.lines())
            logged = logged || (line.find("cannot read") != std::string::npos &&
                                line.find("kept as " + corrupt().string()) != std::string::npos);
        EXPECT_TRUE(logged);
        // The original, moved aside as it was.
        std::error_code ec;
        // symlink_status() looks at the name itself. A plain exists() would follow the link to
        // /dev/zero and prove nothing about the link having been moved.
        EXPECT_TRUE(fs::exists(fs::symlink_status(corrupt(), ec)));
        EXPECT_EQ(besides(), std::vector<std::string>{corrupt().filename().string()});
        store.setInt("LastImage", 3);
        ASSERT_TRUE(store.flush());
        PrefStore again(file);
        EXPECT_EQ(again.getInt("LastImage"), 3);
        // Only the file made unreadable gets its permission back (a chmod
        // through the link would reach /dev/zero itself).
        if (c.needsNonRoot) fs::permissions(corrupt(), fs::perms::owner_all, ec);
    }
}

// Every odd thing where the preferences go: the store starts at once, says
// why in one line, writes its own file in the name's place afterwards, and
// the file a link points at keeps its bytes.
class OddPrefFiles : public PrefFileTest, public ::testing::WithParamInterface<odd::OddFile> {};

TEST_P(OddPrefFiles, StartAtOnceSayWhyOnceAndNeverChangeAnotherFile) {
    const odd::OddPlace place(dir, "data/prefs.txt");
    // The helper builds its path from dir on its own; if it differed from the fixture's, the store
    // would open a name where nothing odd sits and the checks would mean little.
    ASSERT_EQ(place.path, file);
    ASSERT_TRUE(GetParam().make(place, PrefStore::kMaxFileBytes));
    ::alarm(30);  // a blocking open would hang here
    log::LogCapture capture;
    PrefStore store(file);
    ::alarm(0);
    EXPECT_TRUE(store.entries().empty());
    int lines = 0;
    // rfind() with position 0 can match only at the start of the line, so this adds 1 for each
    // line with the store's prefix and 0 for others.
    for (const auto& line : capture.lines()) lines += line.rfind("preferences: ", 0) == 0;
    EXPECT_EQ(lines, 1) << ::testing::PrintToString(capture.lines());
    store.setInt("LastImage", 3);
    ASSERT_TRUE(store.flush());
    // The link is not followed, so a symbolic link still at this name would fail here even if it
    // led to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    // A count of 1 shows the store wrote a new file of its own; writing into a hard link would
    // leave the count higher and change the other name's bytes.
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    EXPECT_EQ(PrefStore(file).getInt("LastImage"), 3);
    EXPECT_EQ(odd::checksum(place.victim), place.victimSum);
}

INSTANTIATE_TEST_SUITE_P(EveryOddFile, OddPrefFiles, ::testing::ValuesIn(odd::oddFiles()), odd::OddFileName());

// Two more damages than copies allowed. The first expected number is (kKeptCopies + 2) -
// kKeptCopies + 1 = 3, so copies 1 and 2 must be gone, and numbers keep rising instead of being
// used again.
TEST_F(PrefFileTest, EachDamagedFileIsKeptAndOnlyTheNewestFewStay) {
    const int damages = PrefStore::kKeptCopies + 2;
    for (int n = 1; n <= damages; ++n) {
        // The round's number is in both the good and the bad line, so each copy can be told from
        // the others by its bytes.
        writeRaw("vestalo-prefs 1\ni kept=" + std::to_string(n) + "\ngarbage " + std::to_string(n) + "\n");
        PrefStore store(file);
        EXPECT_EQ(store.getInt("kept"), n) << "every readable entry is kept";
    }
    std::vector<std::string> expected;
    for (int n = damages - PrefStore::kKeptCopies + 1; n <= damages; ++n) {
        const fs::path copy = file.string() + ".corrupt-" + std::to_string(n);
        expected.push_back(copy.filename().string());
        EXPECT_EQ(readRaw(copy), "vestalo-prefs 1\ni kept=" + std::to_string(n) + "\ngarbage " +
                                     std::to_string(n) + "\n");
    }
    // besides() sorts names as text, where "corrupt-10" comes before "corrupt-9", so the list
    // built in number order must be sorted the same way.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(besides(), expected);
}

TEST_F(PrefFileTest, TemporaryFilesAreEachWritersOwnAndOrphansGoAtTheNextLoad) {
    writeRaw("vestalo-prefs 1\ni a=1\n");
    // One a killed writer left (no such process), one of a running process.
    const fs::path orphan = file.string() + ".tmp-999999999-3";
    // The first number in the name is the writer's process id. Process 1 exists for as long as the
    // system runs, which makes it a dependable live owner.
    const fs::path running = file.string() + ".tmp-1-0";
    std::ofstream(orphan) << "half";
    std::ofstream(running) << "busy";
    PrefStore store(file);
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(running)) << "a running writer's file is left alone";
    // Nothing else would remove this file, and the last check expects the folder to hold no other
    // file than the store's.
    fs::remove(running);
    // Two stores on one file write through temporaries of their own.
    PrefStore other(file);
    // Only the success of both writes and the absence of leftovers are checked, not whose values
    // end up in the file.
    store.setInt("a", 2);
    other.setInt("b", 3);
    ASSERT_TRUE(store.flush());
    ASSERT_TRUE(other.flush());
    EXPECT_TRUE(besides().empty());
}

// The frame loop's writes go to the worker pool one at a time: frames that
// change keys while one is under way are written together in the next, in
// the order they came; reads see every change at once; a failure is logged
// once and stays pending; a read-only store never writes.
TEST_F(PrefFileTest, FrameWritesGoToThePoolInOrderAndTogether) {
    struct Case {
        const char* what;
        int frames;
        bool waitEachFrame;  // the pool done before the next frame
    };
    for (const Case& c : {Case{"frames faster than the disk", 400, false}, Case{"one write a frame", 20, true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        PrefStore store(file);
        std::int32_t lastOnDisk = 0;
        for (int frame = 1; frame <= c.frames; ++frame) {
            store.setInt("counter", frame);
            // The large value makes each write take longer, so that frames can arrive while one is
            // under way.
            store.setString("text", std::string(20'000, static_cast<char>('a' + frame % 26)));
            ASSERT_EQ(store.getInt("counter"), frame) << "a read sees the change at once";
            store.flushInBackground();
            if (c.waitEachFrame) store.waitForWrites();
            // What the file holds never goes back to an older frame.
            const std::int32_t onDisk = fs::exists(file) ? PrefStore(file, PrefStore::Access::readOnly).getInt("counter") : 0;
            // Equal is allowed, since several frames may pass before a write ends; 0 stands for no
            // file yet. The read-only store used for this look does not remove the writer's
            // temporary file.
            ASSERT_GE(onDisk, lastOnDisk);
            lastOnDisk = onDisk;
        }
        store.waitForWrites();
        // A call made during a write hands nothing over. If frame 398 is still being written when
        // 399 and 400 come, their changes wait in memory, and this second call after the wait is
        // what puts them on disk.
        store.flushInBackground();  // what changed during the last write
        store.waitForWrites();
        const PrefStore again(file);
        EXPECT_EQ(again.getInt("counter"), c.frames);
        EXPECT_EQ(again.getString("text"), std::string(20'000, static_cast<char>('a' + c.frames % 26)));
        EXPECT_EQ(store.entries(), again.entries());
        if (c.waitEachFrame || !WorkerPool::available()) {
            // The extra flushInBackground() after the loop must not count as a write when nothing
            // has changed: 20 frames give exactly 20.
            EXPECT_EQ(store.writes(), c.frames);  // without threads each frame writes there and then
        } else {
            EXPECT_LT(store.writes(), c.frames) << "frames that came during a write went together";
        }
        EXPECT_TRUE(besides().empty()) << "no temporary file is left";
    }
}

TEST_F(PrefFileTest, AFailedFrameWriteIsLoggedOnceAndTriedAgain) {
    fs::create_directories(dir);
    std::ofstream(dir / "data") << "in the way";
    PrefStore store(file);
    log::LogCapture capture;
    for (int frame = 0; frame < 5; ++frame) {
        store.setInt("countop", frame % 3);
        store.flushInBackground();
        store.waitForWrites();
    }
    // A write on the calling thread fails for the same reason and must not add a second line to
    // the log either.
    EXPECT_FALSE(store.flushIfDirty());
    EXPECT_TRUE(store.dirty()) << "still pending";
    int errors = 0;
    for (const auto& line : capture.lines())
        if (line.find("could not write") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
    fs::remove(dir / "data");
    store.waitForWrites();
    store.flushInBackground();
    store.waitForWrites();
    store.flushInBackground();
    EXPECT_TRUE(capture.contains("preferences: written again to " + file.string()));
    // The five frames set 0, 1, 2, 0, 1, so the value still pending from the last of them is 1.
    EXPECT_EQ(PrefStore(file).getInt("countop"), 1);
}

TEST_F(PrefFileTest, AReadOnlyStoreReadsTheFileAndNeverWrites) {
    struct Case {
        const char* what;
        std::string bytes;
        std::map<std::string, PrefStore::Value> read;
    };
    const Case cases[] = {
        {"a clean file", "vestalo-prefs 1\ni LastImage=5\n", {{"LastImage", 5}}},
        {"a damaged file", "vestalo-prefs 1\ni LastImage=5\ni bad=x\n", {{"LastImage", 5}}},
        {"garbage", "not a preference file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        writeRaw(c.bytes);
        // The same kind of leftover that an ordinary store removes on loading; here it has to
        // stay.
        const fs::path orphan = file.string() + ".tmp-999999999-3";
        std::ofstream(orphan) << "half";
        PrefStore store(file, PrefStore::Access::readOnly);
        EXPECT_EQ(store.entries(), c.read);
        store.setInt("LastImage", 6);
        store.flushInBackground();
        store.waitForWrites();
        // For a read-only store true means only that nothing failed; it does not mean that the
        // file holds the change.
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(store.getInt("LastImage"), 6) << "kept in memory";
        // The damaged files must stay as they were too: no repair, and no copy set aside.
        EXPECT_EQ(readRaw(file), c.bytes);
        EXPECT_EQ(besides(), std::vector<std::string>{orphan.filename().string()}) << "nothing moved, kept or removed";
    }
}

TEST(PrefStoreText, TheFileReadsAsPlainLines) {
    std::map<std::string, PrefStore::Value> entries = {
        {"countop", 2}, {"CameraSize", 5.4f}, {"FirstTime", std::string("yes")},
        {"odd key=", std::string("two\nlines")}};
    // Entries come in the map's byte order, so capitals precede small letters. The equals sign in
    // a key is written as \x3d because an unescaped one ends the key, while a space can stay. A
    // newline in a value becomes \n, which keeps each entry on one line, and 5.4f is written in
    // its short form.
    EXPECT_EQ(PrefStore::serialize(entries),
              "vestalo-prefs 1\n"
              "f CameraSize=5.4\n"
              "s FirstTime=yes\n"
              "i countop=2\n"
              "s odd key\\x3d=two\\nlines\n");
}

}  // namespace
}  // namespace engine
