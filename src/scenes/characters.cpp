#include "characters.h"

#include <string>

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

// The girl's draw order, back to front. While she dances her raised arms
// come forward, in front of her hair and what she wears on her head, in the
// same order among themselves (oArmFront + their resting order).
enum Order {
    oHairBack = 1, oShadow, oLegs, oShoes, oArmUpper, oArmLower, oTorso, oSkirt, oDress,
    oSleeveUpper, oSleeveLower, oHead, oFace, oHair, oAccessory, oArmFront = 100
};

// Brings the arms and their sleeves in front of the hair while the "dance"
// flag is up (the dance raises them over her head), and back behind it when
// the flag drops. Scene dressing only: it reads the flag, never sets it.
class ArmsInFront : public engine::Controller {
public:
    engine::AnimController* anim = nullptr;
    std::vector<engine::SpriteRenderer*> arms;  // arms and sleeves, at their resting order

    void onUpdate() override {
        const bool dancing = anim && anim->getBool("dance");
        if (dancing == forward_) return;
        forward_ = dancing;
        for (auto* r : arms) r->sortingOrder += dancing ? oArmFront : -oArmFront;
    }

private:
    bool forward_ = false;
};

constexpr Vec2 kNeck{350, 322};
constexpr Vec2 kShoulderRight{295.9f, 384.5f}, kElbowRight{256.4f, 472.6f};
constexpr Vec2 kShoulderLeft{404.1f, 384.5f}, kElbowLeft{443.6f, 472.6f};
constexpr Vec2 kSoles{350, 790};

std::string num(const char* prefix, int n) { return prefix + std::to_string(n); }

AnimClip girlIdle() {
    AnimClip c{"idle", 2.4f, true, {}, {}};
    c.key("", AnimProperty::positionY, {{0, 0}, {1.2f, 0.025f}, {2.4f, 0}});
    c.key("Head", AnimProperty::rotation, {{0, -2}, {1.2f, 2}, {2.4f, -2}});
    c.key("ArmRU", AnimProperty::rotation, {{0, -2}, {1.2f, 2}, {2.4f, -2}});
    c.key("ArmLU", AnimProperty::rotation, {{0, 2}, {1.2f, -2}, {2.4f, 2}});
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

// Two beats at about 120 beats per minute.
AnimClip girlDance() {
    AnimClip c{"dance", 1.0f, true, {}, {}};
    c.key("", AnimProperty::positionY, {{0, 0}, {0.25f, 0.14f}, {0.5f, 0}, {0.75f, 0.14f}, {1.0f, 0}});
    c.key("", AnimProperty::rotation, {{0, -5}, {0.5f, 5}, {1.0f, -5}});
    c.key("Head", AnimProperty::rotation, {{0, 6}, {0.5f, -6}, {1.0f, 6}});
    // Arms out and up in a V, waving on every beat: the upper arms rise to
    // just above the shoulders (so a puff sleeve stays beside her, off her
    // chest) and the forearms bend up from the elbows.
    c.key("ArmRU", AnimProperty::rotation, {{0, -85}, {0.25f, -105}, {0.5f, -85}, {0.75f, -105}, {1.0f, -85}});
    c.key("ArmLU", AnimProperty::rotation, {{0, 85}, {0.25f, 105}, {0.5f, 85}, {0.75f, 105}, {1.0f, 85}});
    c.key("ArmRU/ArmRL", AnimProperty::rotation, {{0, -30}, {0.5f, -45}, {1.0f, -30}});
    c.key("ArmLU/ArmLL", AnimProperty::rotation, {{0, 30}, {0.5f, 45}, {1.0f, 30}});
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
    std::vector<engine::SpriteRenderer*> arms;
    auto armPart = [&](const N& n) {
        arms.push_back(n.node().get<engine::SpriteRenderer>());
        return n;
    };

    part(body, f, kSoles, "Shadow", "girl/shadow.svg", oShadow);
    tinted(part(body, f, kSoles, "Legs", "girl/body_legs.svg", oLegs));
    for (int i = 1; i <= kShoes; ++i)
        g.shoes.push_back(part(body, f, kSoles, num("shoes", i), num("girl/shoes", i) + ".svg", oShoes).active(i == 1));

    // Arms: upper arm about the shoulder, forearm about the elbow, each with
    // the sleeve pieces of the dresses that have them.
    auto arm = [&](const char* upperName, const char* lowerName, const char* side, Vec2 shoulder,
                   Vec2 elbow, std::vector<engine::Node*>& upperSleeves,
                   std::vector<engine::Node*>& lowerSleeves) {
        N upper = armPart(part(body, f, kSoles, upperName,
                               std::string("girl/body_arm_") + side + "_upper.svg", oArmUpper, &shoulder));
        tinted(upper);
        for (int k = 0; k <= 6; ++k)
            upperSleeves.push_back(armPart(part(upper, f, shoulder, num("sleeve_upper_", k),
                                                std::string("girl/sleeve_") + side + "_upper_" + std::to_string(k) + ".svg",
                                                oSleeveUpper, &shoulder)).active(false));
        N lower = armPart(part(upper, f, shoulder, lowerName,
                               std::string("girl/body_arm_") + side + "_lower.svg", oArmLower, &elbow));
        tinted(lower);
        for (int k = 0; k <= 1; ++k)
            lowerSleeves.push_back(armPart(part(lower, f, elbow, num("sleeve_lower_", k),
                                                std::string("girl/sleeve_") + side + "_lower_" + std::to_string(k) + ".svg",
                                                oSleeveLower, &elbow)).active(false));
    };
    arm("ArmRU", "ArmRL", "right", kShoulderRight, kElbowRight, g.sleeveRightUpper, g.sleeveRightLower);
    arm("ArmLU", "ArmLL", "left", kShoulderLeft, kElbowLeft, g.sleeveLeftUpper, g.sleeveLeftLower);

    N torso = part(body, f, kSoles, "Torso", "girl/body_torso.svg", oTorso);
    tinted(torso);
    for (int i = 1; i <= kSkirts; ++i)
        g.skirts.push_back(part(body, f, kSoles, num("skirt", i), num("girl/skirt", i) + ".svg", oSkirt).active(i == 1));
    for (int i = 1; i <= kDresses; ++i)
        g.dresses.push_back(part(body, f, kSoles, num("dress", i), num("girl/dress", i) + ".svg", oDress).active(i == 1));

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
    g.accessories.push_back(part(body, f, kSoles, "acc3", "girl/acc3.svg", oAccessory).active(false));

    auto& anim = body.add<engine::AnimController>();
    anim.setIdle(girlIdle());
    anim.addTriggerState("right", girlPoint("right", true));
    anim.addTriggerState("left", girlPoint("left", false));
    anim.addBoolState("dance", girlDance());
    g.anim = &anim;
    auto& front = body.add<ArmsInFront>();
    front.anim = &anim;
    front.arms = std::move(arms);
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
    anim.setIdle(bounce);
    return pet;
}

}  // namespace scenes
