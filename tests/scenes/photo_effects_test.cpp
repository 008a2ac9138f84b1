// The keepsake photo's own helpers: the girl's face kept clear of heart
// bursts and praise words for the shot, and the photo's nearer framing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/anim/anim.h"
#include "platform/render/sprite.h"
#include "platform/testing/harness.h"
#include "scenes/photo_effects.h"

namespace {

// A 1 x 1 world-unit face at (0, 1), a burst on it and one beside the girl,
// a praise word showing and one already hidden, and the photo rig (off).
struct FaceStage {
    engine::Node* face = nullptr;
    engine::Particles* onFace = nullptr;
    engine::Particles* beside = nullptr;
    engine::Node* word = nullptr;
    engine::Node* hiddenWord = nullptr;
    engine::Node* rig = nullptr;

    void build(engine::World& w) {
        face = &w.createNode("Head");
        face->setLocalPosition({0, 1, 0});
        face->add<engine::SpriteRenderer>(
            engine::Sprite::fromImage(std::make_shared<engine::Image>(100, 100), 100));
        onFace = &burst(w, "OnFace", {0.1f, 1.2f, 0});
        beside = &burst(w, "Beside", {3, 1, 0});
        word = &w.createNode("Praise");
        hiddenWord = &w.createNode("OldPraise");
        hiddenWord->setActive(false);
        rig = &w.createNode("PhotoCamera");
        auto& clear = rig->add<scenes::KeepFaceClear>();
        clear.face = face;
        clear.bursts = {onFace, beside};
        clear.words = {word, hiddenWord};
        rig->setActive(false);
    }
    static engine::Particles& burst(engine::World& w, const char* name, engine::Vec3 at) {
        engine::Node& n = w.createNode(name);
        n.setLocalPosition(at);
        auto& p = n.add<engine::Particles>();
        p.settings.speedMin = p.settings.speedMax = 0;
        p.settings.gravity = 0;
        p.settings.count = 6;
        return p;
    }
};

TEST(KeepFaceClear, TheShotDropsHeartsOverTheFaceAndHidesPraiseWordsForItsMoment) {
    engine::Harness h;
    FaceStage stage;
    h.open([&](engine::World& w) { stage.build(w); });
    h.frame();
    stage.onFace->play();
    stage.beside->play();
    ASSERT_EQ(stage.onFace->particles().size(), 6u);

    stage.rig->setActive(true);  // the shot
    EXPECT_TRUE(stage.onFace->particles().empty());
    EXPECT_EQ(stage.beside->particles().size(), 6u);  // hearts elsewhere stay in the photo
    EXPECT_FALSE(stage.word->activeSelf());

    stage.rig->setActive(false);  // after it
    EXPECT_TRUE(stage.word->activeSelf());
    EXPECT_FALSE(stage.hiddenWord->activeSelf());  // what was hidden before stays hidden
}

// The photo's view is the same in world units on every screen shape (the
// girl as large in it at 4:3 as at 21:9), and never too narrow for the
// rabbit and the pet.
TEST(PhotoFraming, TheNearerViewHoldsOnEveryScreenShape) {
    struct Case {
        int w, h;
        float halfHeight;
    };
    for (const Case c : {Case{1024, 768, 2.0f}, Case{1280, 720, 2.0f}, Case{2560, 1080, 2.0f}, Case{800, 800, 2.2667f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::Harness h(c.w, c.h);
        engine::Camera* camera = nullptr;
        h.open([&](engine::World& w) {
            camera = &w.createNode("PhotoCamera").add<engine::Camera>();
            auto& framing = w.createNode("PhotoFrame").add<scenes::PhotoFraming>();
            framing.photoCamera = camera;
            framing.halfHeight = 2.0f;
            framing.halfWidthAtLeast = 3.4f;
        });
        h.frame();
        h.frame();
        EXPECT_NEAR(camera->orthographicSize, c.halfHeight, 1e-3);
    }
}

}  // namespace
