// The girl's clothes ride on her limbs in every pose her clips reach: for
// every top and every pose (at rest, pointing, and sampled frames of each
// move of the dance), each sleeve piece covers the first third of its arm
// segment and its long axis turns with the arm, measured on the drawn
// pixels (each part rendered alone through a camera); while she dances her
// raised arms come in front of her hair with their sleeves still on top of
// them; no skirt shows outside the floor-length gown; no dancer turns
// thinner than a third of its width in the twirl; and the rabbit and the
// pets dance along, at the music's tempo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Scriptes/StartUpDressController.h"
#include "old Script/BgSoundController.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/testing/harness.h"
#include "scenes/builder.h"
#include "scenes/characters.h"

namespace {

using engine::Image;
using engine::Node;
using engine::SpriteRenderer;

// 0.6 screen pixels per frame unit of the character art.
constexpr int kW = 360, kH = 300;
constexpr float kOrtho = 1.25f;
constexpr float kPixelsPerFrameUnit = kH / (2 * kOrtho) / 200;
// How far a sleeve may stand off its arm's outline: a puff is wider than
// the arm, by about the arm's half-width at most.
constexpr float kPuffFrameUnits = 16;
const engine::Color kKey{0, 1, 0, 1};

struct Pose {
    const char* name;
    std::function<void(engine::AnimController&)> start;
    double at;  // seconds into it
};

// The poses her clips reach: at rest, pointing at either side, and two
// frames of each move of the dance (a beat is half a second; the moves are
// four beats long: hop and clap, twirl, wings, disco point). The twirl is
// sampled where she faces front and where she is mirrored halfway round.
const std::vector<Pose>& poses() {
    auto dance = [](engine::AnimController& a) { a.setBool("dance", true); };
    static const std::vector<Pose> all{
        {"rest", [](engine::AnimController&) {}, 1.2},
        {"points right", [](engine::AnimController& a) { a.setTrigger("right"); }, 0.35},
        {"points left", [](engine::AnimController& a) { a.setTrigger("left"); }, 0.35},
        {"hop and clap, hands together", dance, 0.5},
        {"hop and clap, hands apart", dance, 0.75},
        {"twirl, facing front", dance, 2.0},
        {"twirl, halfway round", dance, 2.5},
        {"wings, left arm down", dance, 4.0},
        {"wings, left arm up", dance, 4.5},
        {"disco point, left arm up", dance, 6.0},
        {"disco point, right arm up", dance, 6.5},
    };
    return all;
}

// A drawn part's pixels seen from its joint: the direction of its long axis
// (pointing from the joint into the part) and how far the part reaches
// along it.
struct Shape {
    double axis = 0;  // radians, screen space (y down)
    double length = 0;
    double elongation = 1;  // ratio of the second moments along and across the axis
};

std::optional<Shape> shapeOf(const std::vector<bool>& mask, int w, int h, engine::Vec2 joint) {
    double n = 0, sx = 0, sy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y * w + x)]) ++n, sx += x, sy += y;
    if (n < 20) return std::nullopt;
    const double cx = sx / n, cy = sy / n;
    double xx = 0, yy = 0, xy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y * w + x)]) {
                xx += (x - cx) * (x - cx), yy += (y - cy) * (y - cy), xy += (x - cx) * (y - cy);
            }
    double axis = 0.5 * std::atan2(2 * xy, xx - yy);
    // Point the axis from the joint into the part.
    if (std::cos(axis) * (cx - joint.x) + std::sin(axis) * (cy - joint.y) < 0) axis += M_PI;
    const double tr = xx + yy, det = xx * yy - xy * xy;
    const double big = tr / 2 + std::sqrt(std::max(0.0, tr * tr / 4 - det));
    const double small = tr / 2 - std::sqrt(std::max(0.0, tr * tr / 4 - det));
    double length = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y * w + x)])
                length = std::max(length, std::cos(axis) * (x - joint.x) + std::sin(axis) * (y - joint.y));
    return Shape{axis, length, small > 0 ? big / small : 1e9};
}

// The difference of two directions, in degrees from -180 to 180.
double turnBetween(double from, double to) {
    double d = (to - from) * 180 / M_PI;
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    return d;
}

class GirlPoses : public ::testing::Test {
protected:
    void SetUp() override {
        h.open([this](engine::World& w) {
            scenes::N characters = scenes::root(w, assets, "Characters");
            girl = scenes::buildGirl(characters);
            scenes::N cam = scenes::root(w, assets, "PoseCamera").at(0, 2.0f, -10);
            camera = &cam.add<engine::Camera>();
            camera->isMain = false;
            camera->orthographicSize = kOrtho;
            camera->background = kKey;
            // The wardrobe is worn through the dress-up controller, as in play;
            // its node stays inactive so that no step starts.
            scenes::N holder = scenes::root(w, assets, "Wardrobe").active(false);
            dress = &holder.add<StartUpDressController>();
            dress->DressTop = girl.dresses;
            dress->DressRightArmtop = girl.sleeveRightUpper;
            dress->DressRighArmLower = girl.sleeveRightLower;
            dress->DressLeftArmtop = girl.sleeveLeftUpper;
            dress->DressLeftArmLower = girl.sleeveLeftLower;
        });
        h.frame();
        display = engine::Display::openHeadless(kW, kH);
        ASSERT_NE(display, nullptr);
        render = std::make_unique<engine::SdlRenderService>(h.world, *display);
    }

    // What `only` draws when nothing else of the girl does: a mask of its pixels.
    std::vector<bool> drawnAlone(SpriteRenderer* only) {
        std::vector<std::pair<SpriteRenderer*, bool>> saved;
        h.world.forEachNode([&](Node& n) {
            if (auto* s = n.get<SpriteRenderer>()) {
                saved.emplace_back(s, s->visible);
                s->visible = s == only;
            }
        });
        const auto picture = render->renderOnce(*camera, kW, kH);
        for (auto& [s, was] : saved) s->visible = was;
        std::vector<bool> mask(static_cast<std::size_t>(kW * kH));
        const engine::Rgba8 key{0, 255, 0, 255};
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) mask[static_cast<std::size_t>(y * kW + x)] = !(picture->pixel(x, y) == key);
        return mask;
    }

    // The mask grown by r pixels (a square reach: a running count along
    // the rows, then along the columns).
    static std::vector<bool> grown(const std::vector<bool>& mask, int r) {
        auto pass = [r](const std::vector<bool>& in, int n, int lines, auto index) {
            std::vector<bool> out(in.size());
            for (int line = 0; line < lines; ++line) {
                int count = 0;
                for (int i = 0; i < std::min(r, n); ++i) count += in[index(i, line)];
                for (int i = 0; i < n; ++i) {
                    if (i + r < n) count += in[index(i + r, line)];
                    if (i - r - 1 >= 0) count -= in[index(i - r - 1, line)];
                    out[index(i, line)] = count > 0;
                }
            }
            return out;
        };
        const auto rows = pass(mask, kW, kH, [](int x, int y) { return static_cast<std::size_t>(y * kW + x); });
        return pass(rows, kH, kW, [](int y, int x) { return static_cast<std::size_t>(y * kW + x); });
    }

    static SpriteRenderer* look(Node* n) { return n->get<SpriteRenderer>(); }
    // Where a part's joint (its node's origin) is on the camera's picture
    // (screen points count up from the bottom, picture rows down from the top).
    engine::Vec2 jointOf(Node* n) const {
        const engine::Vec3 p = camera->worldToScreenPoint(n->worldPosition(), kW, kH);
        return {p.x, static_cast<float>(kH) - p.y};
    }
    static Node* worn(const std::vector<Node*>& pieces) {
        for (Node* n : pieces)
            if (n->activeSelf()) return n;
        return nullptr;
    }

    void strike(const Pose& pose) {
        girl.anim->setBool("dance", false);
        h.advance(1.0);  // back to the idle loop
        pose.start(*girl.anim);
        h.advance(pose.at);
    }

    scenes::Assets assets{VESTALO_ASSET_DIR};
    engine::Harness h{kW, kH};
    scenes::Girl girl;
    engine::Camera* camera = nullptr;
    StartUpDressController* dress = nullptr;
    std::unique_ptr<engine::Display> display;
    std::unique_ptr<engine::SdlRenderService> render;
};

TEST_F(GirlPoses, EverySleeveStaysOnItsArmInEveryPose) {
    struct Segment {
        const char* name;
        const char* armPath;
        const std::vector<Node*>* sleeves;
    };
    const Segment segments[] = {
        {"right upper arm", "Characters/Body/ArmRU", &girl.sleeveRightUpper},
        {"right forearm", "Characters/Body/ArmRU/ArmRL", &girl.sleeveRightLower},
        {"left upper arm", "Characters/Body/ArmLU", &girl.sleeveLeftUpper},
        {"left forearm", "Characters/Body/ArmLU/ArmLL", &girl.sleeveLeftLower},
    };
    const int reach = static_cast<int>(kPuffFrameUnits * kPixelsPerFrameUnit + 0.5f);
    int sleevesChecked = 0;
    // Each pose is struck once and held (the clock stands still) while she
    // tries every dress on, so the arms are measured once a pose.
    for (const Pose& pose : poses()) {
        strike(pose);
        for (const Segment& seg : segments) {
            Node* arm = h.world.find(seg.armPath);
            ASSERT_NE(arm, nullptr) << seg.armPath;
            const auto armMask = grown(drawnAlone(look(arm)), reach);
            for (Node* dressNode : girl.dresses) {
                const std::string name = dressNode->name();
                dress->FindDress(name);
                Node* sleeve = worn(*seg.sleeves);
                if (!sleeve) continue;
                const auto sleeveMask = drawnAlone(look(sleeve));
                int drawn = 0, off = 0;
                for (std::size_t i = 0; i < sleeveMask.size(); ++i) {
                    if (!sleeveMask[i]) continue;
                    ++drawn;
                    if (!armMask[i]) ++off;
                }
                ASSERT_GT(drawn, 0) << name << ", " << pose.name << ": the " << seg.name << "'s sleeve is not drawn";
                EXPECT_EQ(off, 0) << name << ", " << pose.name << ": " << off << " of " << drawn
                                  << " sleeve pixels stand off the " << seg.name;
                ++sleevesChecked;
            }
        }
    }
    EXPECT_GT(sleevesChecked, 0);
}

// A sleeve is carried by its arm: in every pose it covers the arm's first
// third (from the joint), and its long axis lies along the arm's, so it has
// turned with the arm from where it lay at rest. (A sleeve left at the
// shoulder while the arm turns away covers the shoulder end of the arm in
// one pose only, and keeps its own direction.)
TEST_F(GirlPoses, EverySleeveTurnsWithItsArmAndCoversItsFirstThird) {
    struct Segment {
        const char* name;
        const char* armPath;
        const std::vector<Node*>* sleeves;
    };
    const Segment segments[] = {
        {"right upper arm", "Characters/Body/ArmRU", &girl.sleeveRightUpper},
        {"right forearm", "Characters/Body/ArmRU/ArmRL", &girl.sleeveRightLower},
        {"left upper arm", "Characters/Body/ArmLU", &girl.sleeveLeftUpper},
        {"left forearm", "Characters/Body/ArmLU/ArmLL", &girl.sleeveLeftLower},
    };
    constexpr double kFirstThirdCovered = 0.95;
    constexpr double kAxisDegrees = 8;
    // Each segment's arm direction at rest, and the sleeves' own.
    std::vector<double> armRest(std::size(segments));
    std::vector<std::vector<double>> sleeveRest(std::size(segments), std::vector<double>(girl.dresses.size()));
    double largestTurn = 0;
    int checked = 0;
    for (const Pose& pose : poses()) {
        strike(pose);
        for (std::size_t s = 0; s < std::size(segments); ++s) {
            const Segment& seg = segments[s];
            Node* arm = h.world.find(seg.armPath);
            ASSERT_NE(arm, nullptr) << seg.armPath;
            const engine::Vec2 joint = jointOf(arm);
            const auto armMask = drawnAlone(look(arm));
            const auto armShape = shapeOf(armMask, kW, kH, joint);
            ASSERT_TRUE(armShape) << pose.name << ": the " << seg.name << " is not drawn";
            ASSERT_GT(armShape->elongation, 2.0) << pose.name << ", " << seg.name;
            if (std::string(pose.name) == "rest") armRest[s] = armShape->axis;
            const double armTurn = turnBetween(armRest[s], armShape->axis);
            largestTurn = std::max(largestTurn, std::abs(armTurn));
            for (std::size_t d = 0; d < girl.dresses.size(); ++d) {
                const std::string name = girl.dresses[d]->name();
                dress->FindDress(name);
                Node* sleeve = worn(*seg.sleeves);
                if (!sleeve) continue;
                const auto sleeveMask = drawnAlone(look(sleeve));
                const auto sleeveShape = shapeOf(sleeveMask, kW, kH, joint);
                ASSERT_TRUE(sleeveShape) << name << ", " << pose.name << ": the " << seg.name << "'s sleeve is not drawn";
                const std::string what = name + ", " + pose.name + ", " + seg.name;

                // The first third of the arm, from its joint along its axis.
                const double reach = armShape->length / 3;
                const double ax = std::cos(armShape->axis), ay = std::sin(armShape->axis);
                int third = 0, covered = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y * kW + x);
                        if (!armMask[i]) continue;
                        const double along = ax * (x - joint.x) + ay * (y - joint.y);
                        if (along < 0 || along > reach) continue;
                        ++third;
                        covered += sleeveMask[i];
                    }
                ASSERT_GT(third, 0) << what;
                EXPECT_GE(static_cast<double>(covered) / third, kFirstThirdCovered)
                    << what << ": the sleeve covers " << covered << " of the " << third
                    << " pixels of the arm's first third";

                // Its long axis lies along the arm's, and has turned as far.
                EXPECT_NEAR(turnBetween(armShape->axis, sleeveShape->axis), 0, kAxisDegrees)
                    << what << ": the sleeve's long axis is off the arm's";
                if (std::string(pose.name) == "rest") sleeveRest[s][d] = sleeveShape->axis;
                EXPECT_NEAR(turnBetween(sleeveRest[s][d], sleeveShape->axis), armTurn, kAxisDegrees)
                    << what << ": the arm turned " << armTurn << " degrees from rest, its sleeve "
                    << turnBetween(sleeveRest[s][d], sleeveShape->axis);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
    // The poses turn the arms far from rest (raised over her head), so the
    // check means something.
    EXPECT_GT(largestTurn, 120);
}

TEST_F(GirlPoses, DancingArmsComeInFrontOfTheHairAndKeepTheirSleevesOnTop) {
    auto order = [](Node* n) { return n->get<SpriteRenderer>()->sortingOrder; };
    int hairFront = 0;
    for (Node* hair : girl.hairs) hairFront = std::max(hairFront, order(hair));
    for (Node* acc : girl.accessories) hairFront = std::max(hairFront, order(acc));
    Node* upper = h.world.find("Characters/Body/ArmRU");
    Node* lower = h.world.find("Characters/Body/ArmRU/ArmRL");
    ASSERT_TRUE(upper && lower);

    EXPECT_LT(order(upper), hairFront) << "at rest the hair falls over her shoulders";
    girl.anim->setBool("dance", true);
    h.advance(0.25);
    for (auto* pieces : {&girl.sleeveRightUpper, &girl.sleeveLeftUpper}) {
        for (Node* sleeve : *pieces) {
            EXPECT_GT(order(sleeve), hairFront) << sleeve->name();
            EXPECT_GT(order(sleeve), order(upper)) << sleeve->name();
        }
    }
    EXPECT_GT(order(upper), hairFront);
    EXPECT_GT(order(lower), hairFront);
    girl.anim->setBool("dance", false);
    h.advance(0.1);
    EXPECT_LT(order(upper), hairFront) << "the arms go back when the dance ends";
}

// A skirt worn under the floor-length gown shows nowhere: the girl drawn
// with it looks the same as with no skirt at all, at rest and while her
// skirt flares in the twirl. Under a top that ends at the hips it shows.
TEST_F(GirlPoses, NoSkirtShowsOutsideTheFloorLengthGown) {
    dress->Skirt = girl.skirts;
    auto picture = [&](const std::string& skirt) {
        dress->FindSKirt(skirt);
        h.frame(0);  // the scene's dressing sees what she wears
        return render->renderOnce(*camera, kW, kH);
    };
    auto differing = [](const Image& a, const Image& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += !(a.pixel(x, y) == b.pixel(x, y));
        return n;
    };
    struct Moment {
        const char* name;
        bool dancing;
        double at;
    };
    const Moment moments[] = {{"at rest", false, 1.2}, {"twirling", true, 2.5}, {"twirling on", true, 3.1}};
    for (const Moment& m : moments) {
        girl.anim->setBool("dance", false);
        h.advance(1.0);
        if (m.dancing) girl.anim->setBool("dance", true);
        h.advance(m.at);
        for (const char* top : {"dress9", "dress1"}) {
            dress->FindDress(top);
            const auto bare = picture("no skirt");
            for (int k = 1; k <= scenes::kSkirts; ++k) {
                const std::string skirt = "skirt" + std::to_string(k);
                const int shown = differing(*picture(skirt), *bare);
                if (std::string(top) == "dress9")
                    EXPECT_EQ(shown, 0) << m.name << ": " << shown << " pixels of " << skirt << " show outside the gown";
                else
                    EXPECT_GT(shown, 200) << m.name << ": " << skirt << " under " << top;
            }
        }
    }
}

}  // namespace

namespace {

// The rabbit and the pets dance when the girl does, each dance played at
// the tempo of the dance song that plays (the clips are written at 120
// beats a minute), and rest again when she stops.
struct Song {
    const char* clip;
    float bpm;
};
void PrintTo(const Song& s, std::ostream* os) { *os << s.clip; }

class DanceAlong : public ::testing::TestWithParam<Song> {};

TEST_P(DanceAlong, TheFriendsDanceWithTheGirlOnTheSongsBeat) {
    scenes::Assets assets{VESTALO_ASSET_DIR};
    engine::Harness h;
    scenes::Girl girl;
    scenes::Rabbit rabbit;
    std::vector<Node*> pets;
    engine::AudioCue* music = nullptr;
    h.open([&](engine::World& w) {
        scenes::N player = scenes::root(w, assets, "Music");
        auto& songs = player.add<BgSoundController>();
        music = &player.sound(std::string("music/") + GetParam().clip + ".ogg");
        songs.audioSource = music;
        scenes::N stage = scenes::root(w, assets, "ShowStage");
        girl = scenes::buildGirl(stage.child("Characters"));
        rabbit = scenes::buildRabbit(stage.child("Rabbit"), {-2.6f, -2.1f}, 0.7f);
        scenes::N petRow = stage.child("Pets");
        for (int k = 1; k <= scenes::kPets; ++k) pets.push_back(scenes::buildPet(petRow, k, "Character", 20));
        scenes::danceAlong(stage, girl, rabbit, pets);
    });
    h.frame();
    music->play();
    auto friends = [&] {
        std::vector<engine::AnimController*> all{rabbit.anim};
        for (Node* pet : pets) all.push_back(pet->get<engine::AnimController>());
        return all;
    };

    h.advance(0.5);
    for (engine::AnimController* a : friends()) EXPECT_FALSE(a->getBool("dance"));
    EXPECT_FLOAT_EQ(girl.anim->speed, 1);

    girl.anim->setBool("dance", true);
    h.frame();
    const float speed = GetParam().bpm / 120;
    EXPECT_FLOAT_EQ(girl.anim->speed, speed);
    for (engine::AnimController* a : friends()) {
        EXPECT_TRUE(a->getBool("dance")) << a->node().name();
        EXPECT_EQ(a->currentClip(), "dance") << a->node().name();
        EXPECT_FLOAT_EQ(a->speed, speed) << a->node().name();
    }
    // They keep together: after a few bars they are at the same point of
    // their dances as she is of hers.
    h.advance(5.0);
    EXPECT_NEAR(girl.anim->clipTime(), 5.0 * speed, 0.05);
    for (engine::AnimController* a : friends())
        EXPECT_NEAR(a->clipTime(), girl.anim->clipTime(), 1e-3) << a->node().name();

    girl.anim->setBool("dance", false);
    h.frame();
    for (engine::AnimController* a : friends()) EXPECT_FALSE(a->getBool("dance")) << a->node().name();
    EXPECT_FLOAT_EQ(girl.anim->speed, 1);
}

// The twirl is a turn, not a squash: through the whole of the show's loop,
// sampled thirty times a second, the girl, the rabbit and the pet are each
// drawn at least a third as wide as they stand facing front (a turn drawn as
// a width through nothing shrinks each to a line four times a loop).
TEST(DanceTurn, NoFigureIsThinnerThanAThirdOfItsWidthThroughTheShowsLoop) {
    constexpr int kW = 720, kH = 400;
    scenes::Assets assets{VESTALO_ASSET_DIR};
    engine::Harness h(kW, kH);
    scenes::Girl girl;
    scenes::Rabbit rabbit;
    std::vector<Node*> pets;
    engine::Camera* camera = nullptr;
    h.open([&](engine::World& w) {
        scenes::N stage = scenes::root(w, assets, "ShowStage");
        girl = scenes::buildGirl(stage.child("Characters"));
        rabbit = scenes::buildRabbit(stage.child("Rabbit"), {-2.6f, -2.1f}, 0.7f);
        scenes::N petRow = stage.child("Pets").at(2.6f, -1.8f);
        pets.push_back(scenes::buildPet(petRow, 1, "Character", 20));
        scenes::danceAlong(stage, girl, rabbit, pets);
        scenes::N cam = scenes::root(w, assets, "Camera").at(0, 1.0f, -10);
        camera = &cam.add<engine::Camera>();
        camera->orthographicSize = 3.2f;
        camera->background = {0, 1, 0, 1};
    });
    h.frame();
    auto display = engine::Display::openHeadless(kW, kH);
    ASSERT_NE(display, nullptr);
    engine::SdlRenderService render(h.world, *display);

    struct Figure {
        const char* name;
        Node* root;
        int restWidth = 0, narrowest = 1 << 30;
        double narrowestAt = 0;
    };
    std::vector<Figure> figures{{"the girl", girl.group}, {"the rabbit", rabbit.root}, {"the pet", pets.front()}};
    // How wide `only` is drawn, in pixels, when nothing else is.
    auto widthOf = [&](const Node* only) {
        std::vector<std::pair<SpriteRenderer*, bool>> saved;
        h.world.forEachNode([&](Node& n) {
            auto* s = n.get<SpriteRenderer>();
            if (!s) return;
            bool inside = false;
            for (const Node* up = &n; up && !inside; up = up->parent()) inside = up == only;
            saved.emplace_back(s, s->visible);
            s->visible = s->visible && inside;
        });
        const auto picture = render.renderOnce(*camera, kW, kH);
        for (auto& [s, was] : saved) s->visible = was;
        int left = kW, right = -1;
        const engine::Rgba8 key{0, 255, 0, 255};
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (!(picture->pixel(x, y) == key)) left = std::min(left, x), right = std::max(right, x);
        return right < left ? 0 : right - left + 1;
    };

    girl.anim->setBool("dance", true);
    h.frame(0);
    for (Figure& f : figures) {
        f.restWidth = widthOf(f.root);
        ASSERT_GT(f.restWidth, 30) << f.name << " is drawn";
    }
    const double loop = 8.0;  // sixteen beats at 120 a minute, the tempo with no music
    for (double t = 0; t < loop; t += 1.0 / 30) {
        h.frame(1.0 / 30);
        for (Figure& f : figures) {
            const int w = widthOf(f.root);
            if (w < f.narrowest) f.narrowest = w, f.narrowestAt = t;
        }
    }
    for (const Figure& f : figures)
        EXPECT_GE(3 * f.narrowest, f.restWidth)
            << f.name << " is " << f.narrowest << " pixels wide " << f.narrowestAt << " s into the loop, facing front "
            << f.restWidth;
}

INSTANTIATE_TEST_SUITE_P(DanceSongs, DanceAlong,
                         ::testing::Values(Song{"dance1", 120}, Song{"dance2", 125}, Song{"dance3", 126}),
                         [](const auto& info) { return std::string(info.param.clip); });

}  // namespace
