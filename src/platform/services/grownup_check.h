// The grown-ups' check that stands before anything leaves the game (the
// privacy policy, the store page, the share sheet): a small sum written in
// words ("What is sixty-five plus eighty?"), answered on ten number buttons
// and confirmed with "OK". For the child it says "Ask a grown-up!", written
// and spoken (the look's voice), in the game's own glossy look. A grown-up reads it and types the three digits and OK at once.
// A wrong digit, a digit too many or an early OK closes the check with
// nothing opened, so random tapping passes about once in 20,000 openings
// (four right buttons in a row out of twelve); "Not now" closes it too.
//
// Platform-neutral: drawn with the ui widgets on a canvas of its own above
// the game (and above the share sheet), so every platform's link opener can
// put it in front of its own. No SDL here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "overlay.h"
#include "platform/core/lifetime.h"
#include "platform/core/node.h"
#include "platform/core/random.h"

namespace engine {

class World;

// The sum and the digits typed so far, apart from any drawing.
class GrownUpSum {
public:
    // Two round numbers from 50 to 95 (a three-digit sum).
    explicit GrownUpSum(Random& random);
    GrownUpSum(int first, int second);
    // 0 to 9 and 50 to 99 in words, other numbers in digits.
    static std::string inWords(int n);

    enum class Outcome { waiting, passed, failed };
    // One digit of the answer, the tens first: waiting while it could still
    // be right, failed at once when not. After passed or failed every further
    // press answers the same.
    Outcome press(int digit);
    // OK: passed when the whole answer is typed, failed otherwise.
    Outcome confirm();

    const std::string& question() const { return question_; }
    int answer() const { return first_ + second_; }
    const std::string& typed() const { return typed_; }
    Outcome outcome() const { return outcome_; }

private:
    int first_, second_;
    std::string question_;
    std::string typed_;
    Outcome outcome_ = Outcome::waiting;
};

class GrownUpCheck {
public:
    // Canvas order: above the share sheet, below the device's own cues.
    static constexpr int kOrder = 30500;

    explicit GrownUpCheck(World& world, overlay::Look look = {});
    ~GrownUpCheck();
    GrownUpCheck(const GrownUpCheck&) = delete;
    GrownUpCheck& operator=(const GrownUpCheck&) = delete;

    // Shows a new sum (replacing a check already open). `passed` runs once,
    // after the check has closed, when the answer is right.
    void open(std::function<void()> passed);
    // Asks the renderer now for the pictures a check draws (a button that
    // opens one shows), so the frame that opens it makes none. Nothing shows.
    void makeAhead();
    void close();
    bool isOpen() const;
    // The look of the next check opened.
    void setLook(overlay::Look look) { look_ = std::move(look); }

    // The sum on screen (null while closed), and a press of one of its
    // buttons ("0" .. "9", "OK", "Not now") as a tap would (tests, the demo).
    const GrownUpSum* sum() const { return sum_.get(); }
    bool press(const std::string& label);

private:
    Node& build(const GrownUpSum& sum);  // the canvas, its panel and keys
    void digit(int d);
    void confirm();
    void finish(GrownUpSum::Outcome outcome);
    void refreshTyped();

    World& world_;
    overlay::Look look_;
    Random random_;
    std::unique_ptr<GrownUpSum> sum_;
    std::function<void()> passed_;
    Weak<Node> canvas_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace engine
