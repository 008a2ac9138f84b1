// No touch goes unanswered and no tap on the interface is a pick: the step
// icons and the empty pet frame answer with a wobble or a wiggle, the menu's
// and the collection's rooms with the ripple; the bubble left over pops at
// the end of the picks; and nothing is shared before a grown-up lets it
// through.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "Scriptes/StartUpDressController.h"
#include "old Script/PrefKeys.h"
#include "platform/core/log.h"
#include "platform/services/desktop_device.h"
#include "platform/testing/harness.h"
#include "scenes/autoplay.h"
#include "scenes/common.h"
#include "scenes/scenes.h"
#include "scenes/touch_answer.h"

namespace {

std::shared_ptr<scenes::SceneContext> context() {
    return std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, std::filesystem::path{},
                                                  GameSettings::parse(""));
}

struct Stage {
    explicit Stage(int scene) {
        h.prefs.setInt(PrefKeys::FirstTermPolicy, 1);  // no consent popup in the way
        scenes::registerGameScenes(h.world, context());
        h.loadScene(scene);
        h.frame();
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < seconds * 60 && !done(); ++i) h.frame();
        return done();
    }
    // A quick tap at a screen point; returns its frame.
    long long tap(float x, float y) {
        h.tapAt(x, y);
        h.frame();
        return h.world.time().frameCount;
    }
    int plays(const std::string& node) const {
        int n = 0;
        for (const auto& p : h.audio.plays()) n += p.node == node;
        return n;
    }
    engine::Harness h;
};

TEST(TouchMarks, ATapOnTheStepIconsIsNoPickAndTheIconWobbles) {
    Stage s(scenes::kDressUpScene);
    StartUpDressController* dress = StartUpDressController::instance.get();
    ASSERT_TRUE(s.runUntil([&] { return dress->ClickAbles; }, 5));
    engine::log::LogCapture log;
    const auto* cover = s.h.world.find("Canvas/DressUpHud/StepIconsCover")->get<engine::ui::Widget>();
    ASSERT_NE(cover, nullptr);
    const auto r = cover->screenRect();
    const int touches = s.plays("TouchAnswer");
    // The fourth icon of six, a little right of the middle: a right pick, if it were one.
    s.tap(r.x + r.width * 0.58f, r.y + r.height / 2);
    EXPECT_FALSE(log.contains("Right Click"));
    EXPECT_FALSE(log.contains("Left Click"));
    EXPECT_TRUE(dress->ClickAbles);
    s.h.advance(0.15);
    EXPECT_EQ(s.plays("TouchAnswer"), touches + 1);
    EXPECT_NE(dress->UIbuttons[3]->rotationZ(), 0.0f) << "the icon under the finger wobbles";
    EXPECT_EQ(dress->UIbuttons[0]->rotationZ(), 0.0f);
    s.h.advance(0.5);
    EXPECT_EQ(dress->UIbuttons[3]->rotationZ(), 0.0f) << "and settles";
    EXPECT_EQ(dress->State, 1);
}

TEST(TouchMarks, TheEmptyPetFrameWigglesAndIsNoPick) {
    Stage s(scenes::kDressUpScene);
    StartUpDressController* dress = StartUpDressController::instance.get();
    ASSERT_TRUE(s.runUntil([&] { return dress->ClickAbles; }, 5));
    engine::log::LogCapture log;
    engine::Node* frame = s.h.world.find("Canvas/DressUpHud/PetPanel");
    const auto r = frame->get<engine::ui::Widget>()->screenRect();
    s.tap(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_TRUE(dress->ClickAbles);
    EXPECT_FALSE(log.contains("Left Click"));
    float widest = 1;
    for (int i = 0; i < 40; ++i) {
        s.h.frame();
        widest = std::max(widest, frame->localScale().x);
    }
    EXPECT_GT(widest, 1.04f);
    EXPECT_FLOAT_EQ(frame->localScale().x, 1.0f) << "at rest again";
}

TEST(TouchMarks, TheMenuAndTheCollectionAnswerATouchOnTheirRoom) {
    for (const int scene : {scenes::kMenuScene, scenes::kCollectionScene}) {
        SCOPED_TRACE(scene);
        Stage s(scene);
        s.h.advance(0.5);
        auto* touch = s.h.world.find("TouchAnswer")->get<scenes::TouchAnswer>();
        ASSERT_NE(touch, nullptr);
        // High on the left: the room, no button, no figure.
        const long long frame = s.tap(400, 960);
        EXPECT_EQ(touch->answeredFrame(), frame);
        EXPECT_TRUE(s.h.world.find("TouchAnswer/Ripple")->activeInHierarchy());
        EXPECT_EQ(s.plays("TouchAnswer"), 1);
    }
}

TEST(TouchMarks, AfterTheLastPickTheBubbleLeftOverPops) {
    engine::Harness h(1280, 720);
    scenes::registerGameScenes(h.world, context());
    h.loadScene(scenes::kDressUpScene);
    scenes::Autoplay autoplay(h.world, 5);
    StartUpDressController* dress = nullptr;
    int popsBefore = 0;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        dress = StartUpDressController::instance.get();
        if (dress && dress->State == 7) break;
        popsBefore = h.audio.playCount("pop");
        engine::Input in = autoplay.nextInput();
        if (in.pointerDown) h.tapAt(in.pointerPosition.x, in.pointerPosition.y);
        h.frame();
    }
    ASSERT_TRUE(dress && dress->State == 7);
    h.advance(0.2);
    EXPECT_EQ(h.audio.playCount("pop"), popsBefore + 1);
    EXPECT_EQ(dress->LeftBubble->localScale().x, 0.0f);
    EXPECT_EQ(dress->RightBubble->localScale().x, 0.0f);
    h.advance(0.5);
    EXPECT_EQ(h.audio.playCount("pop"), popsBefore + 1) << "once";
}

// The share panel's Share, as the autoplay plays it on the desktop: the
// check stands in front, says "Ask a grown-up!", and only the grown-up's
// right answer opens the sheet; "Not now" and a wrong answer share nothing.
TEST(ShareNeedsAGrownUp, TheCheckStandsBeforeTheSheetAndOnlyTheRightAnswerOpensIt) {
    engine::Harness h(1280, 720);
    engine::DesktopDeviceConfig config;
    config.world = &h.world;
    config.clipboard = [](const std::string&) { return true; };
    engine::DesktopDevice device(std::move(config));
    h.world.services().device = &device;
    auto ctx = context();
    device.setLook(scenes::overlayLook(ctx->assets));
    scenes::registerGameScenes(h.world, ctx);
    h.loadScene(scenes::kDressUpScene);

    scenes::Autoplay autoplay(h.world, 7);
    autoplay.shareSheetOpen = [&] { return device.shareSheetOpen(); };
    autoplay.closeShareSheet = [&] { return device.pressShareButton("Close"); };
    autoplay.grownUpCheckOpen = [&] { return device.grownUpCheck() && device.grownUpCheck()->isOpen(); };
    autoplay.closeGrownUpCheck = [&] { return device.grownUpCheck()->press("Not now"); };
    autoplay.answerGrownUpCheck = [&](bool right) {
        const std::string digits = std::to_string(device.grownUpCheck()->sum()->answer());
        if (!right) return device.grownUpCheck()->press(digits[0] == '1' ? "2" : "1");
        for (const char d : digits) device.grownUpCheck()->press(std::string(1, d));
        return device.grownUpCheck()->press("OK");
    };
    engine::log::LogCapture log;
    const auto count = [&](const std::string& part) {
        int n = 0;
        for (const auto& line : log.lines()) n += line.find(part) != std::string::npos;
        return n;
    };
    int checksSeen = 0, sheetsSeen = 0, sharedBeforeThePass = -1;
    bool voiced = false;
    for (int frame = 0; frame < 60 * 120 && !autoplay.finished(); ++frame) {
        const bool checkOpen = device.grownUpCheck() && device.grownUpCheck()->isOpen();
        if (checkOpen) {
            // In front of everything the game shows, and no sheet behind it yet.
            EXPECT_FALSE(device.shareSheetOpen());
            EXPECT_EQ(engine::ui::widgetAt(h.world, {640, 700})->canvas()->sortingOrder,
                      engine::GrownUpCheck::kOrder);
            voiced = voiced || h.audio.playCount("grownup") > 0;
        }
        if (device.shareSheetOpen() && sharedBeforeThePass < 0) {
            sharedBeforeThePass = count("Share sheet: \"") - 1;
            ++sheetsSeen;
        }
        checksSeen += checkOpen && frame % 60 == 0;
        engine::Input in = autoplay.nextInput();
        if (in.pointerDown) h.tapAt(in.pointerPosition.x, in.pointerPosition.y);
        h.frame();
        if (h.world.sceneIndex() == scenes::kCollectionScene) break;
    }
    EXPECT_TRUE(voiced) << "the rabbit says who to fetch";
    EXPECT_GT(checksSeen, 0);
    EXPECT_EQ(count("Grown-ups' check: closed, nothing opened"), 1) << "not now";
    EXPECT_EQ(count("Grown-ups' check: not passed, nothing opened"), 1) << "a wrong answer";
    EXPECT_EQ(count("Grown-ups' check: passed"), 1);
    EXPECT_EQ(sheetsSeen, 1);
    EXPECT_EQ(sharedBeforeThePass, 0) << "nothing shared before the grown-up's answer";
    EXPECT_EQ(count("Share sheet: \"In Vestalo I Achieve  "), 1);
}

}  // namespace
