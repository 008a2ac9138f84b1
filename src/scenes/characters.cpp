#include "characters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "old Script/BgSoundController.h"
#include "platform/core/controller.h"

namespace scenes {

using engine::AnimClip;
using engine::AnimProperty;
using engine::Keyframe;
using engine::Vec2;
using engine::Vec3;

namespace {

// Character art shares one frame per figure (y down, in SVG units); a part
// is placed by the frame point it pivots about.
struct Frame {
    Vec2 soles;  // the frame point that sits at the figure's origin
    Vec3 local(Vec2 p) const { return {(p.x - soles.x) / 200.0f, (soles.y - p.y) / 200.0f, 0}; }
};

constexpr Frame kGirlFrame{{350, 790}};
constexpr Frame kRabbitFrame{{200, 490}};

// Adds `file` as a sprite on a new child of `parent` pivoting about the frame
// point `pivot`; `parentPivot` is where the parent itself sits in the frame.
N part(const N& parent, const Frame& frame, Vec2 parentPivot, const std::string& name,
       const std::string& file, int order, const Vec2* pivot = nullptr) {
    Assets& assets = parent.assets();
    const engine::Sprite probe = assets.sprite(file);
    const auto box = probe.viewBox();
    const Vec2 p = pivot ? *pivot : Vec2{box.x + box.width / 2, box.y + box.height / 2};
    Vec2 fraction{0.5f, 0.5f};
    if (box.width > 0 && box.height > 0)
        fraction = {(p.x - box.x) / box.width, 1.0f - (p.y - box.y) / box.height};
    N n = parent.child(name);
    const Vec3 at = frame.local(p) - frame.local(parentPivot);
    n.at(at.x, at.y);
    n.sprite(file, "Character", order, fraction);
    return n;
}

// The girl's draw order, back to front. The arms lie over the torso, whose
// shoulders are rounds about the shoulder joints, so an arm grows out of its
// shoulder at any angle with no seam; what she wears lies over the arms.
enum Order {
    oHairBack = 1, oShadow, oLegs, oShoes, oTorso, oArmUpper, oArmLower, oSkirt, oDress,
    oSleeveUpper, oSleeveLower, oHead, oFace, oHair, oAccessory
};

// While she dances her arms come in front of her hair and what she wears on
// her head, and with them her top (so the arms still go into its armholes)
// and the necklace on it; her forearms come in front of her top too, so her
// hands can clap in front of her.
enum DanceOrder { dArmUpper = 101, dDress, dSleeveUpper, dArmLower, dSleeveLower, dNecklace };

// Brings the arms, their sleeves and the top forward while the "dance" flag
// is up, and back when the flag drops. Scene dressing only: it reads the
// flag, never sets it.
class ArmsInFront : public engine::Controller {
public:
    struct Piece {
        engine::SpriteRenderer* sprite;
        int rest, dance;
    };
    engine::AnimController* anim = nullptr;
    std::vector<Piece> pieces;

    void onUpdate() override {
        const bool dancing = anim && anim->getBool("dance");
        if (dancing == forward_) return;
        forward_ = dancing;
        for (const Piece& p : pieces) p.sprite->sortingOrder = dancing ? p.dance : p.rest;
    }

private:
    bool forward_ = false;
};

// A floor-length gown hides the skirt under it wholly: a full skirt (the
// tutu) would poke out at its hips, and further as it flares in the twirl.
// Scene dressing only: what she wears (the nodes' active flags) stays as the
// game set it; only the drawing of the skirts follows the gown.
class SkirtsUnderGown : public engine::Controller {
public:
    std::vector<engine::Node*> gowns;
    std::vector<engine::SpriteRenderer*> skirts;

    void onUpdate() override {
        bool covered = false;
        for (const engine::Node* gown : gowns) covered = covered || gown->activeSelf();
        for (engine::SpriteRenderer* skirt : skirts) skirt->visible = !covered;
    }
};
// The dresses that reach the floor.
constexpr int kGowns[] = {9};

constexpr Vec2 kNeck{350, 322};
// The joints of the arm art (tools/art/girl_arms.py draws the arms about them).
constexpr Vec2 kShoulderRight{292, 390}, kElbowRight{256.83f, 472.85f};
constexpr Vec2 kShoulderLeft{408, 390}, kElbowLeft{443.17f, 472.85f};
constexpr Vec2 kSoles{350, 790};
// Where the shadow sits under her (the centre of its art, in world units above the soles).
constexpr float kShadowY = (790 - (763 + 37 / 2.0f)) / 200.0f;

std::string num(const char* prefix, int n) { return prefix + std::to_string(n); }

AnimClip girlIdle(const std::vector<float>& faceX) {
    AnimClip c{"idle", 2.4f, true, {}, {}};
    c.key("", AnimProperty::positionY, {{0, 0}, {1.2f, 0.025f}, {2.4f, 0}});
    c.key("Head", AnimProperty::rotation, {{0, -2}, {1.2f, 2}, {2.4f, -2}});
    c.key("ArmRU", AnimProperty::rotation, {{0, -2}, {1.2f, 2}, {2.4f, -2}});
    c.key("ArmLU", AnimProperty::rotation, {{0, 2}, {1.2f, -2}, {2.4f, 2}});
    // At rest whatever the dance moved is back in place.
    c.key("", AnimProperty::rotation, {{0, 0}});
    c.key("", AnimProperty::scaleX, {{0, 1}});
    c.key("", AnimProperty::scaleY, {{0, 1}});
    c.key("ArmRU/ArmRL", AnimProperty::rotation, {{0, 0}});
    c.key("ArmLU/ArmLL", AnimProperty::rotation, {{0, 0}});
    c.key("Shadow", AnimProperty::positionY, {{0, kShadowY}});
    c.key("Shadow", AnimProperty::scaleXY, {{0, 1}});
    for (int i = 1; i <= kSkirts; ++i) c.key(num("skirt", i), AnimProperty::scaleX, {{0, 1}});
    for (int i = 1; i <= kHairs; ++i) c.key("Head/" + num("hair", i) + "/Back", AnimProperty::scaleX, {{0, 1}});
    for (std::size_t i = 0; i < faceX.size(); ++i)
        c.key("Head/" + num("face", static_cast<int>(i) + 1), AnimProperty::positionX, {{0, faceX[i]}});
    return c;
}

// The reaction to a chosen side: she leans and points, and the pick starts
// (PassFunc2) as her arm comes up, so the chosen item answers the tap at once.
AnimClip girlPoint(const char* name, bool right) {
    const float s = right ? 1.0f : -1.0f;  // right = towards the viewer's right
    AnimClip c{name, 0.75f, false, {}, {}};
    c.key("", AnimProperty::rotation, {{0, 0}, {0.12f, -4 * s}, {0.55f, -4 * s}, {0.75f, 0}});
    c.key("", AnimProperty::positionY, {{0, 0}, {0.1f, 0.08f}, {0.25f, 0}, {0.75f, 0}});
    c.key("Head", AnimProperty::rotation, {{0, 0}, {0.12f, -8 * s}, {0.55f, -8 * s}, {0.75f, 0}});
    const char* arm = right ? "ArmLU" : "ArmRU";
    const char* forearm = right ? "ArmLU/ArmLL" : "ArmRU/ArmRL";
    c.key(arm, AnimProperty::rotation, {{0, 0}, {0.12f, 75 * s}, {0.55f, 75 * s}, {0.75f, 0}});
    c.key(forearm, AnimProperty::rotation, {{0, 0}, {0.12f, 20 * s}, {0.55f, 20 * s}, {0.75f, 0}});
    c.event(kPickHandOff, "PassFunc2");
    return c;
}

// The show's dance: four moves of four beats each, written at 120 beats a
// minute (a beat every half second) and played faster or slower to the
// dance music's own tempo (see DanceAlong). Every move lands on the beats:
//   beats  1-4   hop and clap: up between the beats, a clap on each beat;
//   beats  5-8   twirl: two turns, arms flung out, skirt and hair flaring;
//   beats  9-12  wings: arms out, see-sawing and waving, swaying on each beat;
//   beats 13-16  disco point: one hand points up, the other on her hip,
//                changing sides on each beat, with a knee bounce.
constexpr float kBeat = 0.5f;
constexpr float kDanceLength = 16 * kBeat;

// The twirl's two turns, two beats each, from beat 5. A figure is flat art,
// so a turn is its width: it narrows as she turns side-on and widens again
// mirrored, her back half of the turn seen as her front in the mirror. Side-on
// she stays well over a third of her width (kTurnNarrowest), and the mirror
// flips there at once, between two frames, where the figure is narrowest and
// the flip is least seen; a sliver of a girl never shows.
constexpr int kTurnFirstBeat = 4, kTurnBeats = 2, kTurns = 2;
constexpr float kTurnNarrowest = 0.45f;
constexpr float kSkirtFlare = 1.22f, kHairFlare = 1.15f;  // how much wider while she turns

// The width keys of the turns (scale x: 1 facing front, -1 mirrored), a key
// every twelfth of a turn along the turn's cosine.
std::vector<Keyframe> turnWidth() {
    std::vector<Keyframe> keys{{0, 1}};
    constexpr int kSteps = 12;
    for (int turn = 0; turn < kTurns; ++turn) {
        const float from = static_cast<float>(kTurnFirstBeat + turn * kTurnBeats) * kBeat;
        for (int k = 0; k <= kSteps; ++k) {
            const float t = from + static_cast<float>(kTurnBeats) * kBeat * static_cast<float>(k) / kSteps;
            if (k == kSteps / 4 || k == 3 * kSteps / 4) {
                // Side-on: the mirror flips.
                const float before = k == kSteps / 4 ? 1.0f : -1.0f;
                keys.push_back({t, before * kTurnNarrowest});
                keys.push_back({t, -before * kTurnNarrowest});
                continue;
            }
            const float c = std::cos(2 * std::numbers::pi_v<float> * static_cast<float>(k) / kSteps);
            keys.push_back({t, c < 0 ? std::min(c, -kTurnNarrowest) : std::max(c, kTurnNarrowest)});
        }
    }
    keys.push_back({kDanceLength, 1});
    return keys;
}

// Where her face sits on her head while she turns (base: its place facing
// front): it slides towards the side she turns to and comes round from the
// other after the mirror's flip, as a face does on a turning head.
constexpr float kFaceSlide = 0.11f;  // world units, at its furthest (side-on)
std::vector<Keyframe> turnFaceX(float base) {
    std::vector<Keyframe> keys{{0, base}};
    constexpr int kSteps = 12;
    for (int turn = 0; turn < kTurns; ++turn) {
        const float from = static_cast<float>(kTurnFirstBeat + turn * kTurnBeats) * kBeat;
        for (int k = 0; k <= kSteps; ++k) {
            const float t = from + static_cast<float>(kTurnBeats) * kBeat * static_cast<float>(k) / kSteps;
            keys.push_back({t, base - kFaceSlide * std::sin(2 * std::numbers::pi_v<float> * static_cast<float>(k) / kSteps)});
        }
    }
    keys.push_back({kDanceLength, base});
    return keys;
}

// How far things fly out while she turns: up over the first beat of the
// twirl, held through both turns, down again as she faces front.
std::vector<Keyframe> flare(float rest, float out) {
    const float start = static_cast<float>(kTurnFirstBeat) * kBeat;
    const float end = static_cast<float>(kTurnFirstBeat + kTurns * kTurnBeats) * kBeat;
    return {{0, rest}, {start, rest}, {start + kBeat * 0.5f, out}, {end - kBeat * 0.5f, out}, {end, rest}, {kDanceLength, rest}};
}

// One arm's pose: how far the upper arm is raised out from hanging, and how
// far the forearm turns from the upper arm's line (towards her head when
// positive), in degrees. Written for her left arm; the right one mirrors.
struct ArmPose {
    float upper = 0, lower = 0;
};
constexpr ArmPose kArmsDown{0, 0};
constexpr ArmPose kTurnArms{28, 12};  // flung a little out by the turn
constexpr ArmPose kClap{9, -105};      // both hands meet in front of her tummy
constexpr ArmPose kClapOpen{38, -40};  // hands apart between the claps
constexpr ArmPose kWingUp{88, 28};     // out to the side, a little up, the hand waved up
constexpr ArmPose kWingDown{48, -22};  // out to the side, a little down, the hand waved down
constexpr ArmPose kPointUp{115, -10};  // pointing up and out
constexpr ArmPose kHandOnHip{40, -113};

struct DanceKey {
    float time;
    ArmPose left, right;
};

AnimClip girlDance(const std::vector<float>& faceX) {
    AnimClip c{"dance", kDanceLength, true, {}, {}};
    std::vector<DanceKey> arms;
    std::vector<Keyframe> hop, squash, spin, sway, head;
    auto at = [](int beat, float fraction = 0) { return (static_cast<float>(beat) + fraction) * kBeat; };

    // Hop and clap.
    for (int b = 0; b < 4; ++b) {
        arms.push_back({at(b), kClap, kClap});
        arms.push_back({at(b, 0.5f), kClapOpen, kClapOpen});
        hop.insert(hop.end(), {{at(b), 0}, {at(b, 0.5f), 0.16f}});
        squash.insert(squash.end(), {{at(b), 0.94f}, {at(b, 0.15f), 1}, {at(b, 0.5f), 1.03f}});
        head.push_back({at(b), b % 2 ? -5.0f : 5.0f});
    }
    // Twirl: two turns of two beats each (turnWidth), a lift on each beat;
    // her arms fly a little out and her skirt and hair flare while she turns.
    for (int b = 4; b < 8; ++b) {
        arms.push_back({at(b), b == 4 ? kArmsDown : kTurnArms, b == 4 ? kArmsDown : kTurnArms});
        if (b == 7) arms.push_back({at(b, 0.5f), kArmsDown, kArmsDown});  // till she faces front again
        hop.insert(hop.end(), {{at(b), 0}, {at(b, 0.5f), 0.06f}});
        squash.push_back({at(b), 1});
        head.push_back({at(b), 0});
    }
    spin = turnWidth();
    // Wings: the arms see-saw, the body sways with them.
    for (int b = 8; b < 12; ++b) {
        const bool even = b % 2 == 0;
        arms.push_back({at(b), even ? kWingDown : kWingUp, even ? kWingUp : kWingDown});
        hop.insert(hop.end(), {{at(b), 0}, {at(b, 0.5f), 0.05f}});
        squash.push_back({at(b), 1});
        sway.push_back({at(b), even ? -6.0f : 6.0f});
        head.push_back({at(b), even ? -8.0f : 8.0f});
    }
    // Disco point: the pointing arm changes on each beat.
    for (int b = 12; b < 16; ++b) {
        const bool even = b % 2 == 0;
        arms.push_back({at(b), even ? kPointUp : kHandOnHip, even ? kHandOnHip : kPointUp});
        hop.push_back({at(b), 0});
        squash.insert(squash.end(), {{at(b), 0.93f}, {at(b, 0.5f), 1}});
        sway.push_back({at(b), even ? -4.0f : 4.0f});
        head.push_back({at(b), even ? -6.0f : 6.0f});
    }
    // Back round to the first clap.
    arms.push_back({kDanceLength, kClap, kClap});
    hop.push_back({kDanceLength, 0});
    squash.push_back({kDanceLength, 0.94f});
    head.push_back({kDanceLength, 5});
    // The sway only in its moves: upright through the hops and the twirl.
    sway.insert(sway.begin(), {{0, 0}, {at(7, 0.5f), 0}});
    sway.push_back({kDanceLength, 0});

    std::vector<Keyframe> lu, ll, ru, rl;
    for (const DanceKey& k : arms) {
        lu.push_back({k.time, k.left.upper});
        ll.push_back({k.time, k.left.lower});
        ru.push_back({k.time, -k.right.upper});
        rl.push_back({k.time, -k.right.lower});
    }
    c.key("ArmLU", AnimProperty::rotation, lu);
    c.key("ArmLU/ArmLL", AnimProperty::rotation, ll);
    c.key("ArmRU", AnimProperty::rotation, ru);
    c.key("ArmRU/ArmRL", AnimProperty::rotation, rl);
    c.key("", AnimProperty::positionY, hop);
    c.key("", AnimProperty::scaleY, squash);
    c.key("", AnimProperty::scaleX, spin);
    c.key("", AnimProperty::rotation, sway);
    c.key("Head", AnimProperty::rotation, head);
    for (int i = 1; i <= kSkirts; ++i) c.key(num("skirt", i), AnimProperty::scaleX, flare(1, kSkirtFlare));
    for (int i = 1; i <= kHairs; ++i) c.key("Head/" + num("hair", i) + "/Back", AnimProperty::scaleX, flare(1, kHairFlare));
    for (std::size_t i = 0; i < faceX.size(); ++i)
        c.key("Head/" + num("face", static_cast<int>(i) + 1), AnimProperty::positionX, turnFaceX(faceX[i]));
    // The shadow stays on the floor while she hops, and shrinks a little.
    std::vector<Keyframe> shadowY, shadowScale;
    for (const Keyframe& k : hop) {
        shadowY.push_back({k.time, kShadowY - k.value});
        shadowScale.push_back({k.time, 1 - 1.5f * k.value});
    }
    c.key("Shadow", AnimProperty::positionY, shadowY);
    c.key("Shadow", AnimProperty::scaleXY, shadowScale);
    return c;
}

// The rabbit dances the girl's four moves with her, on the same beats:
// hops with paw claps, two turns, arms up swaying, and
// pointing up by turns.
AnimClip rabbitDance() {
    AnimClip c{"dance", kDanceLength, true, {}, {}};
    auto at = [](int beat, float fraction = 0) { return (static_cast<float>(beat) + fraction) * kBeat; };
    std::vector<Keyframe> hop, spin, sway, head, left, right;
    for (int b = 0; b < 16; ++b) {
        const bool even = b % 2 == 0;
        const int move = b / 4;
        const float lift = move == 0 ? 0.26f : move == 1 ? 0.08f : move == 2 ? 0.04f : 0.12f;
        hop.insert(hop.end(), {{at(b), 0}, {at(b, 0.5f), lift}});
        switch (move) {
            case 0:  // paws together on the beat, apart between
                left.insert(left.end(), {{at(b), -30}, {at(b, 0.5f), 70}});
                right.insert(right.end(), {{at(b), 30}, {at(b, 0.5f), -70}});
                head.push_back({at(b), even ? 6.0f : -6.0f});
                break;
            case 1:  // turning, arms flung out (see the girl's twirl)
                left.push_back({at(b), b == 4 ? 0.0f : 35.0f});
                right.push_back({at(b), b == 4 ? 0.0f : -35.0f});
                head.push_back({at(b), 0});
                break;
            case 2:  // arms up, swaying
                left.push_back({at(b), even ? 160.0f : 135.0f});
                right.push_back({at(b), even ? -135.0f : -160.0f});
                sway.push_back({at(b), even ? 8.0f : -8.0f});
                head.push_back({at(b), even ? 10.0f : -10.0f});
                break;
            default:  // pointing up by turns
                left.push_back({at(b), even ? 160.0f : 10.0f});
                right.push_back({at(b), even ? -10.0f : -160.0f});
                sway.push_back({at(b), even ? -5.0f : 5.0f});
                head.push_back({at(b), even ? -8.0f : 8.0f});
                break;
        }
    }
    spin = turnWidth();
    sway.insert(sway.begin(), {{0, 0}, {at(7, 0.5f), 0}});
    sway.push_back({kDanceLength, 0});
    hop.push_back({kDanceLength, 0});
    left.push_back({kDanceLength, -30});
    right.push_back({kDanceLength, 30});
    head.push_back({kDanceLength, 6});
    c.key("Figure/Hop", AnimProperty::positionY, hop);
    c.key("Figure/Hop", AnimProperty::scaleX, spin);
    c.key("Figure/Hop", AnimProperty::scaleY, {{0, 1}});
    c.key("Figure/Hop", AnimProperty::rotation, sway);
    c.key("Figure/Hop/ArmL", AnimProperty::rotation, left);
    c.key("Figure/Hop/ArmR", AnimProperty::rotation, right);
    c.key("Figure/Hop/Head", AnimProperty::rotation, head);
    return c;
}

// A pet dances along: a bounce on every beat, two turns, a sway, then
// little hops with a wiggle.
AnimClip petDance() {
    AnimClip c{"dance", kDanceLength, true, {}, {}};
    auto at = [](int beat, float fraction = 0) { return (static_cast<float>(beat) + fraction) * kBeat; };
    std::vector<Keyframe> hop, squash, spin, tilt;
    for (int b = 0; b < 16; ++b) {
        const bool even = b % 2 == 0;
        const int move = b / 4;
        const float lift = move == 0 ? 0.22f : move == 1 ? 0.1f : move == 2 ? 0.05f : 0.16f;
        hop.insert(hop.end(), {{at(b), 0}, {at(b, 0.5f), lift}});
        squash.insert(squash.end(), {{at(b), move == 1 ? 1.0f : 0.9f}, {at(b, 0.2f), 1}});
        tilt.push_back({at(b), move == 2 ? (even ? 12.0f : -12.0f) : move == 3 ? (even ? -8.0f : 8.0f) : 0.0f});
    }
    spin = turnWidth();
    hop.push_back({kDanceLength, 0});
    squash.push_back({kDanceLength, 0.9f});
    tilt.push_back({kDanceLength, 0});
    c.key("Figure", AnimProperty::positionY, hop);
    c.key("Figure", AnimProperty::scaleY, squash);
    c.key("Figure", AnimProperty::scaleX, spin);
    c.key("Figure", AnimProperty::rotation, tilt);
    return c;
}

}  // namespace

std::vector<engine::Color> skinPalette() {
    return {engine::Color::hex(0xffe2cf), engine::Color::hex(0xf2c29b),
            engine::Color::hex(0xc98e63), engine::Color::hex(0x8d5a3c),
            engine::Color::hex(0xffd0b8)};
}

Girl buildGirl(const N& parent) {
    Girl g;
    g.group = parent;
    N body = parent.child("Body");
    g.body = body;
    const Frame& f = kGirlFrame;
    auto tinted = [&](const N& n) { g.skin.push_back(n.node().get<engine::SpriteRenderer>()); };
    std::vector<ArmsInFront::Piece> forward;
    auto comesForward = [&](const N& n, int rest, int dance) {
        forward.push_back({n.node().get<engine::SpriteRenderer>(), rest, dance});
        return n;
    };

    part(body, f, kSoles, "Shadow", "girl/shadow.svg", oShadow);
    tinted(part(body, f, kSoles, "Legs", "girl/body_legs.svg", oLegs));
    for (int i = 1; i <= kShoes; ++i)
        g.shoes.push_back(part(body, f, kSoles, num("shoes", i), num("girl/shoes", i) + ".svg", oShoes).active(i == 1));
    // The torso goes first: the arms lie over its shoulders.
    N torso = part(body, f, kSoles, "Torso", "girl/body_torso.svg", oTorso);
    tinted(torso);

    // Arms: upper arm about the shoulder, forearm (with its mitten hand)
    // about the elbow, each with the sleeve pieces of the dresses that have
    // them; a sleeve piece turns about the same joint as its arm.
    auto arm = [&](const char* upperName, const char* lowerName, const char* side, Vec2 shoulder,
                   Vec2 elbow, std::vector<engine::Node*>& upperSleeves,
                   std::vector<engine::Node*>& lowerSleeves) {
        N upper = comesForward(part(body, f, kSoles, upperName,
                                    std::string("girl/body_arm_") + side + "_upper.svg", oArmUpper, &shoulder),
                               oArmUpper, dArmUpper);
        tinted(upper);
        for (int k = 0; k <= 6; ++k)
            upperSleeves.push_back(comesForward(part(upper, f, shoulder, num("sleeve_upper_", k),
                                                     std::string("girl/sleeve_") + side + "_upper_" + std::to_string(k) + ".svg",
                                                     oSleeveUpper, &shoulder),
                                                oSleeveUpper, dSleeveUpper).active(false));
        N lower = comesForward(part(upper, f, shoulder, lowerName,
                                    std::string("girl/body_arm_") + side + "_lower.svg", oArmLower, &elbow),
                               oArmLower, dArmLower);
        tinted(lower);
        for (int k = 0; k <= 1; ++k)
            lowerSleeves.push_back(comesForward(part(lower, f, elbow, num("sleeve_lower_", k),
                                                     std::string("girl/sleeve_") + side + "_lower_" + std::to_string(k) + ".svg",
                                                     oSleeveLower, &elbow),
                                                oSleeveLower, dSleeveLower).active(false));
    };
    arm("ArmRU", "ArmRL", "right", kShoulderRight, kElbowRight, g.sleeveRightUpper, g.sleeveRightLower);
    arm("ArmLU", "ArmLL", "left", kShoulderLeft, kElbowLeft, g.sleeveLeftUpper, g.sleeveLeftLower);

    for (int i = 1; i <= kSkirts; ++i)
        g.skirts.push_back(part(body, f, kSoles, num("skirt", i), num("girl/skirt", i) + ".svg", oSkirt).active(i == 1));
    for (int i = 1; i <= kDresses; ++i)
        g.dresses.push_back(comesForward(part(body, f, kSoles, num("dress", i), num("girl/dress", i) + ".svg", oDress),
                                         oDress, dDress).active(i == 1));

    N head = part(body, f, kSoles, "Head", "girl/body_head.svg", oHead, &kNeck);
    tinted(head);
    for (int i = 1; i <= kFaces; ++i)
        g.faces.push_back(part(head, f, kNeck, num("face", i), num("girl/face", i) + ".svg", oFace).active(i == 1));
    for (int i = 1; i <= kHairs; ++i) {
        N hair = part(head, f, kNeck, num("hair", i), num("girl/hair", i) + ".svg", oHair);
        const auto box = hair.node().get<engine::SpriteRenderer>()->sprite.viewBox();
        const Vec2 centre{box.x + box.width / 2, box.y + box.height / 2};
        part(hair, f, centre, "Back", num("girl/hair", i) + "_back.svg", oHairBack);
        g.hairs.push_back(hair.active(i == 1));
    }
    // The tiara and the hair clip move with the head; the necklace sits on the torso.
    g.accessories.push_back(part(head, f, kNeck, "acc1", "girl/acc1.svg", oAccessory).active(false));
    g.accessories.push_back(part(head, f, kNeck, "acc2", "girl/acc2.svg", oAccessory).active(false));
    g.accessories.push_back(
        comesForward(part(body, f, kSoles, "acc3", "girl/acc3.svg", oAccessory), oAccessory, dNecklace).active(false));

    // Each face's place on the head facing front (the dance slides it as she turns).
    std::vector<float> faceX;
    for (engine::Node* face : g.faces) faceX.push_back(face->localPosition().x);
    auto& anim = body.add<engine::AnimController>();
    anim.setIdle(girlIdle(faceX));
    anim.addTriggerState("right", girlPoint("right", true));
    anim.addTriggerState("left", girlPoint("left", false));
    anim.addBoolState("dance", girlDance(faceX));
    g.anim = &anim;
    auto& under = body.add<SkirtsUnderGown>();
    for (int gown : kGowns) under.gowns.push_back(g.dresses[static_cast<std::size_t>(gown - 1)]);
    for (engine::Node* skirt : g.skirts) under.skirts.push_back(skirt->get<engine::SpriteRenderer>());
    auto& front = body.add<ArmsInFront>();
    front.anim = &anim;
    front.pieces = std::move(forward);
    return g;
}

Rabbit buildRabbit(const N& root, Vec2 at, float scale) {
    Rabbit r;
    r.root = root;
    N figure = root.child("Figure").at(at.x, at.y).scale(scale);
    N hop = figure.child("Hop");
    const Frame& f = kRabbitFrame;
    constexpr Vec2 soles{200, 490}, neck{200, 272}, shoulderL{252, 302}, shoulderR{148, 302};
    auto rabbitPart = [&](const char* name, const char* file, int order, const Vec2* pivot) {
        N n = part(hop, f, soles, name, file, order, pivot);
        n.node().get<engine::SpriteRenderer>()->sortingLayer = "Character";
        return n;
    };
    rabbitPart("Body", "rabbit/body.svg", 1, &soles);
    rabbitPart("ArmL", "rabbit/arm_left.svg", 2, &shoulderL);
    rabbitPart("ArmR", "rabbit/arm_right.svg", 3, &shoulderR);
    rabbitPart("Head", "rabbit/head.svg", 4, &neck);
    auto& anim = root.add<engine::AnimController>();
    AnimClip idle{"idle", 2.0f, true, {}, {}};
    idle.key("Figure/Hop/Head", AnimProperty::rotation, {{0, -3}, {1, 3}, {2, -3}});
    idle.key("Figure/Hop", AnimProperty::scaleY, {{0, 1}, {1, 1.03f}, {2, 1}});
    anim.setIdle(idle);
    r.anim = &anim;
    return r;
}

engine::Node* buildPet(const N& parent, int number, const std::string& layer, int order) {
    N pet = parent.child(num("pet", number));
    N figure = pet.child("Figure");
    figure.sprite(num("pets/pet", number) + ".svg", layer, order, {0.5f, 10.0f / 260.0f});
    auto& anim = pet.add<engine::AnimController>();
    AnimClip bounce{"idle", 0.5f, true, {}, {}};
    bounce.key("Figure", AnimProperty::positionY, {{0, 0}, {0.25f, 0.12f}, {0.5f, 0}});
    bounce.key("Figure", AnimProperty::rotation, {{0, -4}, {0.25f, 4}, {0.5f, -4}});
    bounce.key("Figure", AnimProperty::scaleX, {{0, 1}});
    bounce.key("Figure", AnimProperty::scaleY, {{0, 1}});
    anim.setIdle(bounce);
    anim.addBoolState("dance", petDance());
    return pet;
}

namespace {

// Keeps the rabbit and the pets dancing with the girl, on the music's beat.
class DanceAlong : public engine::Controller {
public:
    engine::AnimController* lead = nullptr;
    std::vector<engine::AnimController*> friends;

    void onUpdate() override {
        if (!lead) return;
        const bool dancing = lead->getBool("dance");
        float speed = 1;
        if (dancing) {
            BgSoundController* music = BgSoundController::Instance();
            if (music && music->audioSource) speed = danceTempo(music->audioSource->clip().name()) / 120.0f;
        }
        lead->speed = speed;
        for (engine::AnimController* a : friends) {
            a->setBool("dance", dancing);
            a->speed = speed;
        }
    }
};

}  // namespace

float danceTempo(const std::string& clip) {
    // The dance songs' tempi (assets/audio/AUDIO.md).
    if (clip == "dance2") return 125;
    if (clip == "dance3") return 126;
    return 120;
}

void danceAlong(const N& stage, const Girl& girl, const Rabbit& rabbit, const std::vector<engine::Node*>& pets) {
    rabbit.anim->addBoolState("dance", rabbitDance());
    auto& along = stage.node().add<DanceAlong>();
    along.lead = girl.anim;
    along.friends.push_back(rabbit.anim);
    for (engine::Node* pet : pets)
        if (auto* a = pet->get<engine::AnimController>()) along.friends.push_back(a);
}

}  // namespace scenes
