// The grown-ups' check before a link leaves the game: the sum's rules, a
// grown-up's path through the buttons on screen, "Not now", and a child
// tapping anywhere at random, which never gets through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/services/grownup_check.h"
#include "platform/ui/ui.h"

namespace engine {
namespace {

using Outcome = GrownUpSum::Outcome;

struct SumCase {
    const char* name;
    std::string presses;  // digits, and 'k' for OK
    Outcome outcome;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }

class SumRules : public ::testing::TestWithParam<SumCase> {};

TEST_P(SumRules, OnlyTheWholeAnswerThenOkPasses) {
    GrownUpSum sum(7, 6);  // 13
    EXPECT_EQ(sum.question(), "What is seven plus six?");
    Outcome last = Outcome::waiting;
    for (char c : GetParam().presses) last = c == 'k' ? sum.confirm() : sum.press(c - '0');
    EXPECT_EQ(last, GetParam().outcome);
    // A finished check stays finished whatever comes next.
    if (last != Outcome::waiting) {
        EXPECT_EQ(sum.press(1), last);
        EXPECT_EQ(sum.confirm(), last);
    }
}

INSTANTIATE_TEST_SUITE_P(
    GrownUps, SumRules,
    ::testing::Values(SumCase{"RightAnswer", "13k", Outcome::passed},
                      SumCase{"RightDigitsNoOkYet", "13", Outcome::waiting},
                      SumCase{"WrongFirstDigit", "3", Outcome::failed},
                      SumCase{"WrongSecondDigit", "14", Outcome::failed},
                      SumCase{"ADigitTooMany", "131", Outcome::failed},
                      SumCase{"OkTooEarly", "1k", Outcome::failed},
                      SumCase{"OkAlone", "k", Outcome::failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GrownUpSums, AreThreeDigitSumsOfRoundNumbersInWords) {
    Random random(5);
    for (int i = 0; i < 200; ++i) {
        GrownUpSum sum(random);
        EXPECT_GE(sum.answer(), 100);
        EXPECT_LE(sum.answer(), 190);
        EXPECT_EQ(sum.question().find_first_of("0123456789"), std::string::npos) << sum.question();
    }
    EXPECT_EQ(GrownUpSum(65, 80).question(), "What is sixty-five plus eighty?");
    EXPECT_EQ(GrownUpSum::inWords(95), "ninety-five");
    EXPECT_EQ(GrownUpSum::inWords(50), "fifty");
}

struct CheckStage {
    CheckStage() {
        world.drawEnabled = false;
        ui::installPointerDispatch(world);
        world.frame(1.0 / 60, {});
    }
    void tapAt(Vec2 p) {
        Input in;
        in.pointerDown = true;
        in.pointerPosition = p;
        world.frame(1.0 / 60, in);
    }
    // Taps the centre of one of the check's buttons, as a finger would.
    void tapButton(const std::string& label) {
        Node* canvas = world.find("Grown-ups check");
        ASSERT_NE(canvas, nullptr);
        Node* key = canvas->find("Panel/" + label);
        ASSERT_NE(key, nullptr) << label;
        const auto r = key->get<ui::Button>()->screenRect();
        tapAt({r.x + r.width / 2, r.y + r.height / 2});
    }
    World world;
};

TEST(GrownUpCheckOnScreen, AGrownUpPassesAtOnceAndTheCheckCloses) {
    CheckStage stage;
    GrownUpCheck check(stage.world);
    int opened = 0;
    check.open([&] { ++opened; });
    ASSERT_TRUE(check.isOpen());
    // One slot a digit of the answer, filled as the grown-up types.
    const auto shown = [&] {
        return stage.world.find("Grown-ups check")->find("Panel/Answer/Typed")->get<ui::Text>()->text;
    };
    const std::string answer = std::to_string(check.sum()->answer());
    EXPECT_EQ(shown(), "_ _ _");
    stage.tapButton(answer.substr(0, 1));
    EXPECT_EQ(shown(), answer.substr(0, 1) + " _ _");
    for (char digit : answer.substr(1)) stage.tapButton(std::string(1, digit));
    EXPECT_EQ(opened, 0);
    stage.tapButton("OK");
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(check.isOpen());
    stage.world.frame(1.0 / 60, {});
    EXPECT_EQ(stage.world.find("Grown-ups check"), nullptr);
}

TEST(GrownUpCheckOnScreen, NotNowAndAWrongDigitCloseItWithNothingOpened) {
    CheckStage stage;
    GrownUpCheck check(stage.world);
    int opened = 0;
    check.open([&] { ++opened; });
    stage.tapButton("Not now");
    EXPECT_FALSE(check.isOpen());

    check.open([&] { ++opened; });
    const int wrong = (std::to_string(check.sum()->answer())[0] - '0' + 1) % 10;  // not its first digit
    stage.tapButton(std::to_string(wrong));
    EXPECT_FALSE(check.isOpen());
    EXPECT_EQ(opened, 0);
}

TEST(GrownUpCheckOnScreen, TheBackdropKeepsTapsFromTheGameBehind) {
    CheckStage stage;
    Node& canvasNode = stage.world.createNode("Game");
    canvasNode.add<ui::Canvas>();
    Node& under = canvasNode.createChild("Play");
    auto& button = under.add<ui::Button>();
    button.size = {4000, 4000};
    int pressed = 0;
    button.onClick(button, [&] { ++pressed; });
    GrownUpCheck check(stage.world);
    check.open([] {});
    stage.tapAt({20, 20});  // a corner: only the backdrop is there
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(check.isOpen());
}

TEST(GrownUpCheckOnScreen, RandomTapsAlmostNeverGetThrough) {
    // Four right buttons in a row out of twelve: about one opening in 20,000
    // lets a tapping child through. Over these 600 openings one pass could
    // still be bad luck (a different standard library draws other taps); two
    // would mean the check is far weaker than that.
    int passes = 0, openings = 0, taps = 0;
    for (const auto& [width, height] : {std::pair{2400, 1080}, std::pair{1024, 768}}) {
        CheckStage stage;
        stage.world.setScreenSize(width, height);
        GrownUpCheck check(stage.world);
        Random finger(99);
        for (int n = 0; n < 300; ++n, ++openings) {
            check.open([&] { ++passes; });
            // A child taps anywhere until the check goes away (or gets bored).
            for (int t = 0; t < 60 && check.isOpen(); ++t, ++taps)
                stage.tapAt({finger.range(0, static_cast<float>(width)),
                             finger.range(0, static_cast<float>(height))});
        }
    }
    EXPECT_LE(passes, 1) << taps << " taps";
    EXPECT_GT(taps, openings) << "the taps reached the check";
}

}  // namespace
}  // namespace engine
