// The pair draw: two different names, never the worn one where it is
// stored, exactly the two picks visible, uniform over acceptable nodes, and
// never a hang on a catalogue too small for a pair.
#include <set>

#include "dressup_fixture.h"

namespace dressup_test {
namespace {

// Checks the random draw that puts two differently named items into the two bubbles of a category.
// Some tests call the draw directly, with offall before each round, and read the result from the
// nodes left visible; others play the steps with taps. Since the outcome is random, they repeat it
// many times or run several seeds. Catalogues with too few names for a pair must be reported at
// the start and must still let the game move on.
struct DrawCase {
    const char* name;
    Names catalogue;
    std::string worn;  // "" with excludeWorn false: the variant without a worn item
    // Chooses the draw: true passes worn to PickSelected, where an empty string excludes nothing,
    // and false uses PicknoSelected.
    bool excludeWorn;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class PairDraws : public DressUpTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(PairDraws, TwoDifferentAcceptableNamesAndNothingElseShows) {
    const DrawCase& c = GetParam();
    Catalogue cat;
    cat.hair = c.catalogue;
    DressStage s(cat);
    s.open();
    auto& d = *s.dress;
    std::set<std::pair<std::string, std::string>> pairs;
    // The largest case has 12 ordered pairs, so 300 draws make it practically certain that each
    // one turns up.
    for (int i = 0; i < 300; ++i) {
        // Items from the previous round would otherwise still be visible and be read as part of
        // this draw.
        d.offall();
        if (c.excludeWorn)
            d.PickSelected(c.worn, d.UIHair, d.UIHair2);
        else
            d.PicknoSelected(d.UIHair, d.UIHair2);
        const Names first = DressStage::shown(d.UIHair);
        const Names second = DressStage::shown(d.UIHair2);
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        for (const auto& n : first) EXPECT_EQ(n, first[0]);
        for (const auto& n : second) EXPECT_EQ(n, second[0]);
        EXPECT_NE(first[0], second[0]);
        if (c.excludeWorn) {
            EXPECT_NE(first[0], c.worn);
            EXPECT_NE(second[0], c.worn);
        }
        // Every node of a picked name shows (a name carried twice shows twice).
        const auto carried = [&](const std::string& n) {
            return static_cast<std::size_t>(std::count(c.catalogue.begin(), c.catalogue.end(), n));
        };
        // With a, b, b, c in the catalogue, drawing b must show two nodes and drawing a only one.
        EXPECT_EQ(first.size(), carried(first[0]));
        EXPECT_EQ(second.size(), carried(second[0]));
        pairs.insert({first[0], second[0]});
    }
    // Every acceptable ordered pair comes up.
    std::set<std::string> names(c.catalogue.begin(), c.catalogue.end());
    // Erasing a name that is not in the set changes nothing, so "zz" and the empty name leave the
    // full catalogue acceptable.
    if (c.excludeWorn) names.erase(c.worn);
    // With n acceptable names there are n * (n - 1) ordered pairs: five names with one worn leave
    // 4 * 3 = 12.
    EXPECT_EQ(pairs.size(), names.size() * (names.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Dressup, PairDraws,
    ::testing::Values(DrawCase{"ThreeNamesOneWorn", {"hair1", "hair2", "hair3"}, "hair2", true},
                      DrawCase{"FiveNamesOneWorn", {"a", "b", "c", "d", "e"}, "e", true},
                      DrawCase{"WornNotInTheCatalogue", {"a", "b", "c"}, "zz", true},
                      DrawCase{"MissingWornExcludesNothing", {"a", "b", "c"}, "", true},
                      DrawCase{"DuplicateNames", {"a", "b", "b", "c"}, "c", true},
                      DrawCase{"TwoNamesNoWornItem", {"a", "b"}, "", false},
                      DrawCase{"DuplicatesNoWornItem", {"a", "a", "b", "c"}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DressUpTest, ANameCarriedByMoreNodesIsDrawnInProportion) {
    Catalogue cat;
    cat.hair = {"a", "b", "b", "c"};
    DressStage s(cat);
    s.open();
    auto& d = *s.dress;
    int b = 0;
    const int draws = 3000;
    for (int i = 0; i < draws; ++i) {
        d.offall();
        d.PickSelected("c", d.UIHair, d.UIHair2);  // first bubble: a, b, b
        if (DressStage::shown(d.UIHair)[0] == "b") ++b;
    }
    // With c excluded the nodes are a, b and b, so b should come first in two thirds of the draws.
    // Drawing by distinct name would give one half, which is below the lower bound. Over 3000
    // draws the bounds lie about seven standard deviations from 0.667, so chance will not fail the
    // test.
    const double share = static_cast<double>(b) / draws;
    EXPECT_GT(share, 0.6);
    EXPECT_LT(share, 0.73);
}

TEST_F(DressUpTest, TheStepsNeverOfferTheWornHairDressOrSkirt) {
    // Each seed plays a new stage through three steps. Odd seeds take the right bubble and even
    // ones the left, so both sides are covered.
    for (std::uint64_t seed = 1; seed <= 15; ++seed) {
        DressStage s;
        s.h.prefs.setString("FirstTime", "yes");
        s.h.prefs.setString("Hairs", "hair2");
        s.h.prefs.setString("Dress", "dress3");
        s.h.prefs.setString("Skirt", "skirt1");
        s.open(seed);
        auto& d = *s.dress;
        struct Step {
            const StartUpDressController::Nodes* a;
            const StartUpDressController::Nodes* b;
            const char* worn;
        };
        // Listed in the order of State: 1 is hair, 2 dress and 3 skirt, so a step finds its row at
        // step - 1.
        const Step steps[] = {{&d.UIHair, &d.UIHair2, "hair2"},
                              {&d.UIDress, &d.UIDress2, "dress3"},
                              {&d.UISkirt, &d.UISkirt2, "skirt1"}};
        for (int step = 1; step <= 3; ++step) {
            ASSERT_TRUE(s.waitForChoice());
            ASSERT_EQ(d.State, step);
            const Step& st = steps[step - 1];
            const Names right = DressStage::shown(*st.a), left = DressStage::shown(*st.b);
            ASSERT_EQ(right.size(), 1u);
            ASSERT_EQ(left.size(), 1u);
            EXPECT_NE(right[0], st.worn);
            EXPECT_NE(left[0], st.worn);
            EXPECT_NE(right[0], left[0]);
            (seed % 2 ? s.tapRight() : s.tapLeft());
            // The next round reads the new step's bubbles, so the state must have moved on first;
            // the wait is bounded so that a stuck step fails instead of hanging.
            ASSERT_TRUE(s.runUntil([&] { return d.State == step + 1; }, 3));
        }
    }
}

struct SmallCase {
    const char* name;
    Names hair;
    Names accessory;
    std::string worn;
    const char* category;        // the category the start must name
    std::size_t firstOffers;     // items the right bubble shows after a draw
    // Zero in each row, because a second, different name is just what these catalogues lack.
    std::size_t secondOffers;
};
void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.name; }

class SmallCatalogues : public DressUpTest, public ::testing::WithParamInterface<SmallCase> {};

TEST_P(SmallCatalogues, AreNamedAtTheStartAndOfferWhatTheyCanWithoutHanging) {
    const SmallCase& c = GetParam();
    Catalogue cat;
    cat.hair = c.hair;
    cat.accessory = c.accessory;
    DressStage s(cat);
    s.h.prefs.setString("FirstTime", "yes");
    // Stored before the scene opens, because the catalogue check at the start has to know which
    // items are worn.
    s.h.prefs.setString("Hairs", c.worn);
    s.h.prefs.setString("Dress", "dress1");
    s.h.prefs.setString("Skirt", "skirt1");
    engine::log::LogCapture log;
    s.open();
    bool named = false;
    for (const auto& line : log.lines())
        if (line.find(std::string("\"") + c.category + "\"") != std::string::npos &&
            line.find("too small") != std::string::npos)
            named = true;
    EXPECT_TRUE(named) << c.category;

    auto& d = *s.dress;
    // Repeated because the draw is random: the counts must hold on each round, and a draw that
    // kept looking for a second name would never return.
    for (int i = 0; i < 50; ++i) {
        d.offall();
        // Hair is drawn around the worn item, while accessories have no worn one to exclude and go
        // through the other draw.
        if (std::string(c.category) == "hair")
            d.PickSelected(c.worn, d.UIHair, d.UIHair2);
        else
            d.PicknoSelected(d.UIAccories, d.UIAccories2);
        const auto& a = std::string(c.category) == "hair" ? d.UIHair : d.UIAccories;
        const auto& b = std::string(c.category) == "hair" ? d.UIHair2 : d.UIAccories2;
        EXPECT_EQ(DressStage::shown(a).size(), c.firstOffers);
        EXPECT_EQ(DressStage::shown(b).size(), c.secondOffers);
        if (!DressStage::shown(a).empty() && !DressStage::shown(b).empty()) {
            EXPECT_NE(DressStage::shown(a)[0], DressStage::shown(b)[0]);
        }
    }
}

// With hair1 worn, a catalogue of hair1 and hair2 still offers hair2 on the right. Two nodes that
// both carry hair1 offer nothing, the same as an empty catalogue. A single accessory fills only
// the right bubble.
INSTANTIATE_TEST_SUITE_P(
    Dressup, SmallCatalogues,
    ::testing::Values(
        SmallCase{"TwoHairsOneWorn", {"hair1", "hair2"}, {"acc1", "acc2"}, "hair1", "hair", 1, 0},
        SmallCase{"OnlyTheWornHair", {"hair1", "hair1"}, {"acc1", "acc2"}, "hair1", "hair", 0, 0},
        SmallCase{"NoHairs", {}, {"acc1", "acc2"}, "hair1", "hair", 0, 0},
        SmallCase{"OneAccessory", {"hair1", "hair2", "hair3"}, {"acc1"}, "hair1", "accessory", 1,
                  0},
        SmallCase{"NoAccessories", {"hair1", "hair2", "hair3"}, {}, "hair1", "accessory", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DressUpTest, AFullCatalogueLogsNoCatalogueError) {
    DressStage s;
    engine::log::LogCapture log;
    s.open();
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("too small"), std::string::npos) << line;
    EXPECT_TRUE(s.dress->checkCatalogues());
}

TEST_F(DressUpTest, AStepWithAnEmptyBubbleStillMovesOnFromTheOtherSide) {
    Catalogue cat;
    cat.hair = {"hair1", "hair2"};  // hair1 is worn: only one hair to offer
    DressStage s(cat);
    s.open();
    auto& d = *s.dress;
    ASSERT_TRUE(s.waitForChoice());
    ASSERT_EQ(DressStage::shown(d.UIHair), Names{"hair2"});
    ASSERT_TRUE(DressStage::shown(d.UIHair2).empty());
    // A tap on the empty left side does nothing and the taps stay open.
    s.tapLeft();
    // Long enough for a wrongly accepted tap to show itself before the state is checked.
    s.h.advance(1.5);
    EXPECT_EQ(d.State, 1);
    EXPECT_TRUE(d.ClickAbles);
    // The reshuffle is still taken, and after it the right side answers.
    const int clicks = s.plays("uinormalsound");
    s.tapWidget(s.reshuffle);
    s.h.frame();
    // An accepted reshuffle closes the taps until the next choice is ready, unlike the tap on the
    // empty side.
    EXPECT_FALSE(d.ClickAbles);
    EXPECT_GT(s.plays("uinormalsound"), clicks);
    ASSERT_TRUE(s.waitForChoice());
    // The redraw has the same single name to offer, so the left side is empty again and this tap
    // must leave the taps open.
    s.tapLeft();
    s.h.frame();
    EXPECT_TRUE(d.ClickAbles);
    s.tapRight();
    ASSERT_TRUE(s.runUntil([&] { return d.State == 2; }, 3));
    // The pick ends up on the girl: of her hair nodes only hair2 shows.
    EXPECT_EQ(DressStage::shown(d.Hairs), Names{"hair2"});
}

}  // namespace
}  // namespace dressup_test
