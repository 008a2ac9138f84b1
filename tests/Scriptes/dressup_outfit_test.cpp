// The outfit at dress-up start: restored or drawn by the progress keys,
// the tint, the sleeves of a dress, the background, the first step's timing.
#include <functional>

#include "dressup_fixture.h"

namespace dressup_test {
namespace {

using engine::Color;

// The fixture adds the body sprites without setting a colour, so a part that still compares equal
// to this has had no tint applied.
const Color kAuthored{1, 1, 1, 1};

// Reads only the first body part and needs a non-empty list, which the fixture's build provides.
// The first-launch test checks that the parts share one colour.
Color tintOf(const DressStage& s) { return s.dress->PArts.front()->color; }

// The store starts empty here, and open() runs the single frame that creates and starts the
// controller, so these are the results of its start alone.
TEST_F(DressUpTest, FirstLaunchWearsTheFirstItemsAndColourAndLeavesTheRestAsAuthored) {
    DressStage s;
    s.open();
    auto& d = *s.dress;
    EXPECT_TRUE(d.DressTop[0]->activeSelf());
    EXPECT_TRUE(d.Skirt[0]->activeSelf());
    EXPECT_TRUE(d.Hairs[0]->activeSelf());
    EXPECT_FALSE(d.DressTop[1]->activeSelf());  // authored inactive, untouched
    EXPECT_FALSE(d.Skirt[2]->activeSelf());
    EXPECT_EQ(s.h.prefs.getString("FirstTime"), "yes");
    EXPECT_EQ(s.h.prefs.getString("Dress"), "dress1");
    EXPECT_EQ(s.h.prefs.getString("Skirt"), "skirt1");
    EXPECT_EQ(s.h.prefs.getString("Hairs"), "hair1");
    EXPECT_EQ(s.h.prefs.getString("Color"), "col1");
    for (auto* part : d.PArts) EXPECT_EQ(part->color, s.cat.colours[0]);
    EXPECT_EQ(s.h.prefs.getInt("countop"), 0);
    // The value 0 alone could also come from an absent key, so the key's presence is checked
    // separately.
    EXPECT_TRUE(s.h.prefs.hasKey("countop"));
    EXPECT_TRUE(s.h.prefs.hasKey("countch"));
    EXPECT_EQ(d.State, 1);
    // The step number is already set while taps stay closed; they open later, from an event in the
    // companion's clip.
    EXPECT_FALSE(d.ClickAbles);
}

// One row of the progress table: string keys put into the store before the scene starts, and a
// check run after its first frame.
struct RuleCase {
    const char* name;
    std::map<std::string, std::string> stored;
    // What the girl shows and the store holds afterwards.
    std::function<void(DressStage&)> expect;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class ProgressRules : public DressUpTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ProgressRules, SceneStartFollowsTheProgressKeys) {
    DressStage s;
    // The keys must be in place before open(), because the start that reads them happens inside
    // it.
    for (const auto& [k, v] : GetParam().stored) s.h.prefs.setString(k, v);
    s.open();
    GetParam().expect(s);
}

// The outfit shown is the stored one (exactly the named nodes).
void expectWorn(DressStage& s, const char* dressName, const char* skirt, const char* hair) {
    // The whole list of active nodes is compared, so a second visible dress fails just as a
    // missing one does.
    EXPECT_EQ(DressStage::shown(s.dress->DressTop), Names{dressName});
    EXPECT_EQ(DressStage::shown(s.dress->Skirt), Names{skirt});
    EXPECT_EQ(DressStage::shown(s.dress->Hairs), Names{hair});
}

// A drawn outfit is stored under its names, with a stored colour that tints.
void expectDrawnAndStored(DressStage& s) {
    auto& p = s.h.prefs;
    expectWorn(s, p.getString("Dress").c_str(), p.getString("Skirt").c_str(),
               p.getString("Hairs").c_str());
    const std::string colour = p.getString("Color");
    // Guards the index below. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    ASSERT_EQ(colour.size(), 4u);
    // The digit after "col" counts from 1 and the list from 0: "col3" gives '3' - '1' = 2, the
    // third colour.
    const int index = colour[3] - '1';
    EXPECT_EQ(tintOf(s), s.cat.colours[static_cast<std::size_t>(index)]);
    // A stored "no" makes the next start restore this outfit instead of drawing another. For the
    // row that begins with "yes", it also proves the reset.
    EXPECT_EQ(p.getString("complete"), "no");
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Dressup, ProgressRules,
    ::testing::Values(
        RuleCase{"FirstTimeYesRestoresWithoutTint",
                 {{"FirstTime", "yes"}, {"Dress", "dress4"}, {"Skirt", "skirt2"},
                  {"Hairs", "hair3"}, {"Color", "col3"}},
                 [](DressStage& s) {
                     expectWorn(s, "dress4", "skirt2", "hair3");
                     // "col3" is stored, yet the parts keep their authored colour: while FirstTime
                     // is "yes" the clothes are restored but the tint is not.
                     EXPECT_EQ(tintOf(s), kAuthored);
                     EXPECT_FALSE(s.h.prefs.hasKey("complete"));
                 }},
        RuleCase{"CompleteMissingDrawsAndStores",
                 {{"FirstTime", "no"}, {"new", "no"}, {"Color", "col1"}},
                 [](DressStage& s) { expectDrawnAndStored(s); }},
        RuleCase{"CompleteNoRestoresWithTint",
                 {{"FirstTime", "no"}, {"complete", "no"}, {"Dress", "dress5"},
                  {"Skirt", "skirt3"}, {"Hairs", "hair2"}, {"Color", "col3"}},
                 [](DressStage& s) {
                     expectWorn(s, "dress5", "skirt3", "hair2");
                     EXPECT_EQ(tintOf(s), s.cat.colours[2]);
                 }},
        RuleCase{"UnknownColourAppliesNoTint",
                 {{"FirstTime", "no"}, {"complete", "no"}, {"Dress", "dress1"},
                  {"Skirt", "skirt1"}, {"Hairs", "hair1"}, {"Color", "purple"}},
                 [](DressStage& s) { EXPECT_EQ(tintOf(s), kAuthored); }},
        RuleCase{"MissingNamesHideTheWholeCategory",
                 {{"FirstTime", "yes"}},
                 [](DressStage& s) {
                     // With no stored name nothing matches, so even the first item, which a first
                     // launch would show, stays hidden.
                     EXPECT_TRUE(DressStage::shown(s.dress->DressTop).empty());
                     EXPECT_TRUE(DressStage::shown(s.dress->DressRightArmtop).empty());
                     EXPECT_TRUE(DressStage::shown(s.dress->Hairs).empty());
                 }},
        RuleCase{"CompleteYesDrawsAgainAndResetsComplete",
                 {{"FirstTime", "no"}, {"complete", "yes"}, {"Color", "col2"}},
                 [](DressStage& s) { expectDrawnAndStored(s); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Five launches share one store: first outfit, restore without tint, draw, restore with tint, draw
// again. Each launch depends on the keys left by the one before.
TEST_F(DressUpTest, ProgressKeysCarryTheOutfitAcrossLaunches) {
    engine::PrefStore store;
    auto launch = [&store](std::uint64_t seed) {
        // The stage lives on the heap because its hooks and button actions capture its address, so
        // it must not move after open().
        auto s = std::make_unique<DressStage>();
        copyPrefs(store, s->h.prefs);
        s->open(seed);
        return s;
    };
    auto keep = [&store](DressStage& s) {
        // copyPrefs only adds or overwrites keys, so the store is emptied first to keep stale ones
        // from surviving.
        store = engine::PrefStore();
        copyPrefs(s.h.prefs, store);
    };

    auto first = launch(1);
    // A pick changes what she wears, not the store.
    first->dress->FindHair("hair3");
    keep(*first);
    EXPECT_EQ(store.getString("Hairs"), "hair1");

    auto second = launch(2);
    expectWorn(*second, "dress1", "skirt1", "hair1");
    EXPECT_EQ(tintOf(*second), kAuthored);
    // The first play-through is finished.
    second->h.prefs.setString("FirstTime", "no");
    second->h.prefs.setString("new", "no");
    keep(*second);

    auto third = launch(3);
    expectDrawnAndStored(*third);
    keep(*third);

    auto fourth = launch(4);
    expectWorn(*fourth, third->h.prefs.getString("Dress").c_str(),
               third->h.prefs.getString("Skirt").c_str(), third->h.prefs.getString("Hairs").c_str());
    EXPECT_EQ(tintOf(*fourth), tintOf(*third));
    fourth->h.prefs.setString("complete", "yes");
    keep(*fourth);

    auto fifth = launch(5);
    expectDrawnAndStored(*fifth);
}

// Only the first four colours have a stored name. A draw of the fifth or sixth tints the girl but
// leaves "Color" as it was, so the next start shows a different tint.
TEST_F(DressUpTest, AColourPastTheFourthTintsButKeepsTheStoredColour) {
    Catalogue wide;
    wide.colours.push_back(Color::hex(0x123456));
    wide.colours.push_back(Color::hex(0x654321));
    bool seen = false;
    // The draw depends on the seed, so seeds are tried until one lands on index 4 or 5; the final
    // check on seen stops the test passing without such a draw.
    for (std::uint64_t seed = 1; seed < 200 && !seen; ++seed) {
        DressStage s(wide);
        s.h.prefs.setString("FirstTime", "no");
        s.h.prefs.setString("complete", "yes");
        s.h.prefs.setString("Color", "col2");
        s.open(seed);
        const Color tint = tintOf(s);
        if (tint != wide.colours[4] && tint != wide.colours[5]) continue;
        seen = true;
        EXPECT_EQ(s.h.prefs.getString("Color"), "col2");
        // The next entry restores with the earlier colour.
        DressStage next(wide);
        copyPrefs(s.h.prefs, next.h.prefs);
        next.open(seed + 1000);
        // The stored "col2" maps to index 1, not to the late colour the girl wore before.
        EXPECT_EQ(tintOf(next), wide.colours[1]);
    }
    EXPECT_TRUE(seen);
}

// Indices into the sleeve arrays, the same for both arms: "dress4" with 1 and 0 expects RightTop1,
// LeftTop1, RightLow0 and LeftLow0.
struct SleeveCase {
    const char* dress;
    int upper;  // -1: none
    int lower;
};
// This suite has no name generator, so its tests are numbered and the printed dress name is what
// identifies a failing row.
void PrintTo(const SleeveCase& c, std::ostream* os) { *os << c.dress; }

class Sleeves : public DressUpTest, public ::testing::WithParamInterface<SleeveCase> {};

TEST_P(Sleeves, ADressShowsItsSleevesAndHidesEveryOtherPiece) {
    Catalogue c;
    c.dress = {"dress1", "dress3", "dress4", "dress5", "dress6", "dress7", "dress8", "dress9"};
    DressStage s(c);
    s.open();
    auto& d = *s.dress;
    // Some pieces are switched on beforehand, since sleeves that were already hidden could not
    // show that FindDress hides them.
    for (auto* piece : d.DressRightArmtop) piece->setActive(true);
    for (auto* piece : d.DressLeftArmLower) piece->setActive(true);
    d.FindDress(GetParam().dress);

    const std::string name = GetParam().dress;
    EXPECT_EQ(DressStage::shown(d.DressTop), name == "nothing" ? Names{} : Names{name});
    // An index of -1 equals no position, so every piece is then expected to be hidden.
    auto expectOnly = [](const StartUpDressController::Nodes& pieces, int index) {
        for (int i = 0; i < static_cast<int>(pieces.size()); ++i)
            EXPECT_EQ(pieces[static_cast<std::size_t>(i)]->activeSelf(), i == index) << i;
    };
    expectOnly(d.DressRightArmtop, GetParam().upper);
    expectOnly(d.DressLeftArmtop, GetParam().upper);
    expectOnly(d.DressRighArmLower, GetParam().lower);
    expectOnly(d.DressLeftArmLower, GetParam().lower);
}

INSTANTIATE_TEST_SUITE_P(Dressup, Sleeves,
                         ::testing::Values(SleeveCase{"dress3", 0, -1}, SleeveCase{"dress4", 1, 0},
                                           SleeveCase{"dress5", 2, 1}, SleeveCase{"dress6", 3, -1},
                                           SleeveCase{"dress7", 4, -1}, SleeveCase{"dress8", 5, -1},
                                           SleeveCase{"dress9", 6, -1}, SleeveCase{"dress1", -1, -1},
                                           SleeveCase{"nothing", -1, -1}));

TEST_F(DressUpTest, WearByNameShowsEveryNodeOfThatNameAndHidesTheRest) {
    Catalogue c;
    c.skirt = {"skirt1", "skirt2", "skirt1", "skirt3"};
    DressStage s(c);
    s.open();
    s.dress->FindSKirt("skirt1");
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(DressStage::shown(s.dress->Skirt), (Names{"skirt1", "skirt1"}));
    s.dress->FindSKirt("Skirt1");  // names are case-sensitive
    EXPECT_TRUE(DressStage::shown(s.dress->Skirt).empty());
}

TEST_F(DressUpTest, ExactlyOneBackgroundShowsAndBothComeUp) {
    int first = 0, second = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        DressStage s;
        s.open(seed);
        const bool one = s.dress->bg1->activeSelf();
        // Two flags that differ mean exactly one background is active.
        EXPECT_NE(one, s.dress->bg2->activeSelf());
        (one ? first : second)++;
    }
    // The seeds are fixed, so the split between the two backgrounds repeats from run to run.
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
}

TEST_F(DressUpTest, TheFirstStepBeginsOnceOneSecondAfterTheStart) {
    DressStage s;
    s.open();
    // Child 1 of a step icon is authored inactive, so its turning on marks the start of that step.
    engine::Node* mark = s.dress->UIbuttons[0]->child(1);
    // open() has already run one frame, about 0.017 s at 60 frames a second, so this stops near
    // 0.97 s, just short of the step.
    s.h.advance(0.95);
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_TRUE(DressStage::shown(s.dress->UIHair).empty());
    int presentations = 0;
    std::string last;
    for (int i = 0; i < 300; ++i) {
        s.h.frame();
        const std::string now = s.rabbit->currentClip();
        // The clip stays current for many frames, so only the change into it is counted. The 300
        // frames, about 5 s, leave time for a second start to show up.
        if (now == "present2" && last != "present2") ++presentations;
        last = now;
    }
    EXPECT_TRUE(mark->activeSelf());
    EXPECT_EQ(presentations, 1);
    EXPECT_EQ(DressStage::shown(s.dress->UIHair).size(), 1u);
}

}  // namespace
}  // namespace dressup_test
