// The girl's clothes stay on her limbs in every pose her clips reach: for
// every dress and every pose, each sleeve piece is drawn on its arm segment
// (its drawn pixels against the arm's, rendered alone through a camera), and
// while she dances her raised arms come in front of her hair with their
// sleeves still on top of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Scriptes/StartUpDressController.h"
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
// How far a sleeve may stand off its arm's outline: a puff is a little
// wider than the arm, two thirds of the arm's half-width at most.
constexpr float kPuffFrameUnits = 12;
const engine::Color kKey{0, 1, 0, 1};

struct Pose {
    const char* name;
    std::function<void(engine::AnimController&)> start;
    double at;  // seconds into it
};

const std::vector<Pose>& poses() {
    static const std::vector<Pose> all{
        {"rest", [](engine::AnimController&) {}, 1.2},
        {"points right", [](engine::AnimController& a) { a.setTrigger("right"); }, 0.35},
        {"points left", [](engine::AnimController& a) { a.setTrigger("left"); }, 0.35},
        {"dance, arms low", [](engine::AnimController& a) { a.setBool("dance", true); }, 0.5},
        {"dance, arms high", [](engine::AnimController& a) { a.setBool("dance", true); }, 0.25},
    };
    return all;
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
    static Node* worn(const std::vector<Node*>& pieces) {
        for (Node* n : pieces)
            if (n->activeSelf()) return n;
        return nullptr;
    }

    void strike(const Pose& pose) {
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
        girl.anim->setBool("dance", false);
        h.advance(1.0);  // back to the idle loop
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

}  // namespace
