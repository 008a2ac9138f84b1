/*
 * Shows a sum written in words on a canvas above the game and runs a callback only when it is
 * answered right. GrownUpSum judges digits and OK without any drawing; GrownUpCheck builds the
 * keys, hands each tap to the sum and redraws the slots. Once the outcome is passed or failed,
 * finish() closes the canvas, then runs the callback or prepares the pictures for another try.
 * open() sets the sum and the canvas, and close() drops both.
 */
#include "grownup_check.h"

#include <algorithm>
#include <array>

#include "overlay.h"
#include "platform/core/log.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

constexpr std::array<const char*, 10> kWords{"zero", "one", "two",   "three", "four",
                                             "five", "six", "seven", "eight", "nine"};
// Starts at fifty, so the index is n / 10 - 5: 65 gives 1, "sixty".
constexpr std::array<const char*, 5> kTens{"fifty", "sixty", "seventy", "eighty", "ninety"};
const Color kPlum{0.29f, 0.17f, 0.25f, 1};
const Color kKey{0.55f, 0.33f, 0.62f, 1};
const Color kQuiet{0.62f, 0.58f, 0.64f, 1};
const Color kPink{1.0f, 0.37f, 0.64f, 1};

// One slot a digit of the answer, typed digits in front: "1 4 _".
std::string answerSlots(const GrownUpSum& sum) {
    const std::size_t digits = std::to_string(sum.answer()).size();
    std::string shown;
    // Runs to the longer of the two, so a digit too many still shows: 1452 typed for 145 gives "1
    // 4 5 2".
    for (std::size_t i = 0; i < std::max(digits, sum.typed().size()); ++i) {
        if (i > 0) shown += ' ';
        shown += i < sum.typed().size() ? sum.typed()[i] : '_';
    }
    return shown;
}

}  // namespace

GrownUpSum::GrownUpSum(Random& random)
    // Two round numbers from fifty to ninety-five: a sum from 100 to 190,
    // which a grown-up adds at a glance and a child cannot read.
    : GrownUpSum(5 * random.randomInt(10, 20), 5 * random.randomInt(10, 20)) {}

GrownUpSum::GrownUpSum(int first, int second) : first_(first), second_(second) {
    question_ = "What is " + inWords(first) + " plus " + inWords(second) + "?";
}

// 65 joins kTens[1] and kWords[5] to "sixty-five"; 80 has no ones and stays "eighty". Numbers with
// no words here, such as 30 or 100, fall through to digits.
std::string GrownUpSum::inWords(int n) {
    if (n >= 0 && n <= 9) return kWords[static_cast<std::size_t>(n)];
    if (n >= 50 && n <= 99) {
        std::string tens = kTens[static_cast<std::size_t>(n / 10 - 5)];
        return n % 10 == 0 ? tens : tens + "-" + kWords[static_cast<std::size_t>(n % 10)];
    }
    return std::to_string(n);
}

// The digit is added before it is judged, so typed_ keeps a wrong one too. For 145, typing 1, 4
// and 5 leaves the outcome waiting even when complete, as passing takes confirm(). A 2 at the
// start or a fourth digit fails.
GrownUpSum::Outcome GrownUpSum::press(int digit) {
    if (outcome_ != Outcome::waiting) return outcome_;
    const std::string answerText = std::to_string(answer());
    typed_ += static_cast<char>('0' + digit);
    if (digit < 0 || digit > 9 || typed_.size() > answerText.size() ||
        answerText.compare(0, typed_.size(), typed_) != 0)
        outcome_ = Outcome::failed;
    return outcome_;
}

// Never returns waiting, so a caller can finish on whatever comes back. With nothing typed it
// fails.
GrownUpSum::Outcome GrownUpSum::confirm() {
    if (outcome_ != Outcome::waiting) return outcome_;
    outcome_ = typed_ == std::to_string(answer()) ? Outcome::passed : Outcome::failed;
    return outcome_;
}

GrownUpCheck::GrownUpCheck(World& world, overlay::Look look)
    : world_(world), look_(std::move(look)), random_(static_cast<std::uint64_t>(world.time().realTime * 1000) + 17) {}

GrownUpCheck::~GrownUpCheck() { close(); }

// A canvas already marked destroyed counts as closed, even if the handle still reaches it.
bool GrownUpCheck::isOpen() const {
    Node* node = canvas_.get();
    return node && !node->destroyed();
}

// Does no harm when nothing is open, so open() and the destructor call it without asking. It
// leaves passed_ alone: finish() takes that out, and open() replaces it.
void GrownUpCheck::close() {
    if (Node* node = canvas_.get()) node->destroy();
    canvas_ = {};
    sum_.reset();
}

void GrownUpCheck::open(std::function<void()> passed) {
    close();
    sum_ = std::make_unique<GrownUpSum>(random_);
    passed_ = std::move(passed);
    log::info("Grown-ups' check: ", sum_->question());
    Node& canvasNode = build(*sum_);
    // The voice sits on the check's own canvas node; a look without the sound gives a silent
    // check.
    if (look_.askGrownUp.data()) {
        auto& voice = canvasNode.add<AudioCue>(look_.askGrownUp);
        voice.play();
    }
    canvas_ = canvasNode.weak();
}

void GrownUpCheck::makeAhead() {
    if (!world_.services().render || isOpen()) return;
    // Every check looks the same but for its sum: one built hidden and gone
    // at once asks for the pictures the next will draw.
    const GrownUpSum sample(50, 50);
    // build() stores nothing, so sum_ and canvas_ stay as they are and the sample never counts as
    // an open check. Its answer, 100, has three digits and so three blank slots.
    Node& node = build(sample);
    node.setActive(false);
    overlay::makePicturesAhead(world_, node);
    node.destroy();
}

// The node names are used as paths: refreshTyped() looks up Panel/Answer/Typed, and press() finds
// a key by its label under Panel. Renaming a node here breaks those lookups.
Node& GrownUpCheck::build(const GrownUpSum& sum) {
    Node& canvasNode = overlay::makeCanvas(world_, "Grown-ups check", kOrder);
    auto& canvas = *canvasNode.get<ui::Canvas>();
    // The backdrop takes every tap, so nothing behind the check is pressed.
    overlay::addPanel(canvasNode, "Backdrop", overlay::screenSize(world_, canvas) * 1.05f,
                      {0.18f, 0.08f, 0.16f, 0.6f}, true).fillsScreen = true;
    auto& card = overlay::addPicture(canvasNode, "Panel", look_.panel, {1300, 980},
                                     {0.98f, 0.95f, 0.9f, 1});
    card.raycastTarget = true;
    Node& panel = card.node();
    overlay::fitToScreen(panel, card.size, world_, canvas);
    // The child cannot read the sum: the rabbit says who to fetch.
    overlay::addText(panel, "Title", "Ask a grown-up!", 72, kPink, {1200, 100})
        .node()
        .setLocalPosition({0, 360, 0});
    auto& question = overlay::addText(panel, "Question", sum.question(), 54, kPlum, {1180, 90});
    question.outline.a = 0;
    question.node().setLocalPosition({0, 255, 0});
    Node& typedBox = overlay::addPanel(panel, "Answer", {300, 100}, Color::white(), false).node();
    typedBox.setLocalPosition({-130, 135, 0});
    overlay::addText(typedBox, "Typed", answerSlots(sum), 70, kPlum, {300, 100}).outline.a = 0;

    // The key actions use this, so each click first tests a weak token that expires with the
    // check; a click that comes later does nothing.
    const std::weak_ptr<char> token = alive_;
    auto addKey = [&](const std::string& label, Vec2 at, const Sprite& art, Vec2 size, Color color,
                      Color labelColor, std::function<void()> action) {
        auto& button = overlay::addButton(panel, label, art, size, color, label, 64, labelColor);
        button.node().setLocalPosition({at.x, at.y, 0});
        button.onClick(button, [token, action] {
            if (!token.expired()) action();
        });
    };
    const int order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    for (int k = 0; k < 10; ++k) {
        const int d = order[k];
        // Two rows of five, 220 apart: 7 is k = 6, so column 1 of the lower row at (-220, -160),
        // and 0 comes last at (440, -160).
        const Vec2 at{-440.0f + 220.0f * static_cast<float>(k % 5), k < 5 ? -5.0f : -160.0f};
        addKey(std::to_string(d), at, look_.key, {180, 140}, kKey, Color::white(), [this, d] { digit(d); });
    }
    addKey("OK", {200, 130}, look_.pill, {260, 120}, kKey, Color::white(), [this] { confirm(); });
    // Above the panel's bottom band, as everything on it.
    addKey("Not now", {0, -292}, look_.quietPill, {440, 96}, kQuiet,
           look_.quietPill.valid() ? kPlum : Color::white(), [this] {
               log::info("Grown-ups' check: closed, nothing opened");
               close();
               makeAhead();  // the grown-up may come back to it
           });
    return canvasNode;
}

void GrownUpCheck::digit(int d) {
    if (!sum_) return;
    const GrownUpSum::Outcome outcome = sum_->press(d);
    // Redrawn before finish(), which drops the sum and the canvas this needs.
    refreshTyped();
    if (outcome != GrownUpSum::Outcome::waiting) finish(outcome);
}

void GrownUpCheck::confirm() {
    if (sum_) finish(sum_->confirm());
}

void GrownUpCheck::finish(GrownUpSum::Outcome outcome) {
    // Moved out before close() and called last, so the callback may open another check: the
    // passed_ it sets is not wiped afterwards, and no member is touched once it returns.
    std::function<void()> passed = std::move(passed_);
    // A moved-from std::function has no promised state, so it is emptied outright.
    passed_ = {};
    close();
    if (outcome == GrownUpSum::Outcome::passed) {
        log::info("Grown-ups' check: passed");
        if (passed) passed();
    } else {
        log::info("Grown-ups' check: not passed, nothing opened");
        makeAhead();  // a grown-up may try again
    }
}

void GrownUpCheck::refreshTyped() {
    Node* node = canvas_.get();
    if (!node || !sum_) return;
    Node* typed = node->find("Panel/Answer/Typed");
    auto* label = typed ? typed->get<ui::Text>() : nullptr;
    if (!label) return;
    label->text = answerSlots(*sum_);
}

// Goes through the real button, so the sum's rules apply as for a tap. False when the check is
// closed or no such key shows.
bool GrownUpCheck::press(const std::string& label) {
    return overlay::pressPanelButton(canvas_.get(), label);
}

}  // namespace engine
