// The stored counts of the adverts' rules ("countop": reshuffles modulo 3,
// "countch": pet picks modulo 2) at and around every limit a damaged or
// edited file can hold: each comes back into its rule's range as the count
// modulo the rule (said once), never overflows, and the adverts it counts
// keep coming.
#include <climits>
#include <cstdint>
#include <ostream>

#include "dressup_fixture.h"

namespace dressup_test {
namespace {

int interstitials(const DressStage& s) {
    int n = 0;
    for (const auto& call : s.h.ads.calls)
        if (call == "show:Interstitial_Android") ++n;
    return n;
}

struct Stored {
    const char* name;
    std::int32_t value;
};

void PrintTo(const Stored& s, std::ostream* out) { *out << s.name << " (" << s.value << ")"; }

const Stored kStored[] = {
    {"IntMin", INT_MIN}, {"IntMinPlusOne", INT_MIN + 1}, {"MinusThree", -3}, {"MinusOne", -1},
    {"Zero", 0},         {"One", 1},                     {"Two", 2},         {"Three", 3},
    {"Seven", 7},        {"IntMaxMinusOne", INT_MAX - 1}, {"IntMax", INT_MAX},
};

// What the rule makes of a stored count: the count modulo the rule.
int modulo(std::int64_t value, int every) { return static_cast<int>((value % every + every) % every); }

int linesAbout(const engine::log::LogCapture& log, const std::string& key) {
    int n = 0;
    for (const auto& line : log.lines()) n += line.rfind("dress-up: the stored " + key + " was ", 0) == 0;
    return n;
}

class StoredCounts : public DressUpTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(StoredCounts, EveryThirdReshuffleStillAsksForAnAdvert) {
    const Stored stored = GetParam();
    const int start = modulo(stored.value, 3);
    DressStage s;
    s.h.prefs.setInt("countop", stored.value);
    engine::log::LogCapture log;
    s.open();
    EXPECT_EQ(s.h.prefs.getInt("countop"), start);
    const int reshuffles = 7;
    for (int i = 0; i < reshuffles; ++i) {
        ASSERT_TRUE(s.waitForChoice());
        s.dress->ReShafulStateChange();
        const int count = s.h.prefs.getInt("countop");
        EXPECT_TRUE(count >= 0 && count <= 2) << count;
    }
    EXPECT_EQ(interstitials(s), (start + reshuffles) / 3);
    EXPECT_EQ(s.h.prefs.getInt("countop"), (start + reshuffles) % 3);
    const bool outside = stored.value < 0 || stored.value > 2;
    EXPECT_EQ(linesAbout(log, "countop"), outside ? 1 : 0);
}

TEST_P(StoredCounts, EverySecondPetPickStillAsksForAnAdvert) {
    const Stored stored = GetParam();
    const int start = modulo(stored.value, 2);
    DressStage s;
    s.h.prefs.setInt("countch", stored.value);
    engine::log::LogCapture log;
    s.open();
    EXPECT_EQ(s.h.prefs.getInt("countch"), start);
    const int picks = 5;
    for (int i = 0; i < picks; ++i) {
        s.dress->ClickPet(1 + i % 6);
        const int count = s.h.prefs.getInt("countch");
        EXPECT_TRUE(count == 0 || count == 1) << count;
    }
    EXPECT_EQ(interstitials(s), (start + picks) / 2);
    const bool outside = stored.value < 0 || stored.value > 1;
    EXPECT_EQ(linesAbout(log, "countch"), outside ? 1 : 0);
}

// A count damaged while the scene runs is brought back at its next use.
TEST_F(DressUpTest, ACountDamagedDuringTheSceneIsBroughtBackAtItsNextUse) {
    DressStage s;
    s.open();
    s.h.prefs.setInt("countch", INT_MAX);
    engine::log::LogCapture log;
    s.dress->ClickPet(3);
    EXPECT_EQ(interstitials(s), 1);  // INT_MAX is odd: one pick past it is the second
    EXPECT_EQ(s.h.prefs.getInt("countch"), 0);
    EXPECT_EQ(linesAbout(log, "countch"), 1);
}

INSTANTIATE_TEST_SUITE_P(AtTheLimits, StoredCounts, ::testing::ValuesIn(kStored),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dressup_test
