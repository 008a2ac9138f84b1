// The keepsake photo's own helpers: the girl's face kept clear of heart
// bursts and praise words for the shot, the photo's nearer framing, and the
// share panel's card, there with the photo in the panel's first frame.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>

#include "platform/anim/anim.h"
#include "platform/render/sprite.h"
#include "platform/testing/harness.h"
#include "scenes/photo_card.h"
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

// The share panel's card is laid out for the photo to come while the panel
// is shut (so the pictures made ahead for the panel are the sizes it will
// draw: the browser makes pictures away from the frame, and a size not made
// is not drawn), and the panel's first frame shows the photo at its size.
TEST(SharePanelCard, ThePhotoIsThereInThePanelsFirstFrameAtTheSizeMadeAhead) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}, std::pair{2560, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Harness harness(w, h);
        scenes::PhotoCard* card = nullptr;
        engine::Node* panel = nullptr;
        engine::Node* frame = nullptr;
        harness.open([&](engine::World& world) {
            auto& camera = world.createNode("PhotoCamera").add<engine::Camera>();
            panel = &world.createNode("SharePanel");
            frame = &panel->createChild("Photo");
            frame->setLocalScale({0.88f, 0.88f, 1});
            auto& print = frame->add<scenes::PrintIn>();
            print.restScale = 0.88f;
            print.shownAtOnce = true;
            engine::Node& cardNode = frame->createChild("Card");
            card = &cardNode.add<scenes::PhotoCard>();
            auto part = [&](const char* name) { return &cardNode.createChild(name).add<engine::ui::Image>(); };
            card->picture = part("Picture");
            card->middle = part("FrameMiddle");
            card->left = part("FrameLeft");
            card->right = part("FrameRight");
            panel->setActive(false);
            auto& framing = world.createNode("PhotoFrame").add<scenes::PhotoFraming>();
            framing.photoCamera = &camera;
            framing.until = panel;
            framing.card = card;
        });
        harness.frame();
        harness.frame();
        const engine::Vec2 middleShut = card->middle->size, pictureShut = card->picture->size;
        // The photo: one and a half screens wide, as the photo camera takes it.
        const int photoW = (w / 2) * 3;
        card->picture->sprite = engine::Sprite::fromImage(std::make_shared<engine::Image>(photoW, h), 100);
        panel->setActive(true);
        harness.frame();
        EXPECT_EQ(frame->localScale(), (engine::Vec3{0.88f, 0.88f, 1})) << "shown at its size from the first frame";
        EXPECT_NEAR(card->middle->size.x, middleShut.x, 0.01f);
        EXPECT_NEAR(card->middle->size.y, middleShut.y, 0.01f);
        EXPECT_NEAR(card->picture->size.x, pictureShut.x, 0.01f);
        EXPECT_NEAR(card->picture->size.x / card->picture->size.y, static_cast<float>(photoW) / h, 1e-3f);
    }
}

}  // namespace
