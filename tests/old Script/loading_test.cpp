// The loading screen: display settings once, the bar filled by frames, and
// the next scene asked for exactly once, on the 182nd frame.
#include <gtest/gtest.h>

#include "old Script/Game_level_menu_controller.h"
#include "old Script/first_screen_controller.h"
#include "platform/testing/harness.h"

namespace {

struct LoadingScreen : ::testing::Test {
    engine::Harness h;
    first_screen_controller* loading = nullptr;
    engine::ui::Slider* bar = nullptr;
    int nextSceneBuilds = 0;

    // keepLoader: the loading screen outlives the load, so it keeps running
    // its frame step after the request (a double request would show).
    void open(bool keepLoader) {
        h.world.registerScene(4, [this](engine::World& w) {
            ++nextSceneBuilds;
            w.createNode("Menu");
        });
        h.open([this, keepLoader](engine::World& w) {
            engine::Node& root = w.createNode("Loading");
            if (keepLoader) root.keepAcrossLoads();
            root.add<engine::ui::Canvas>();
            bar = &root.createChild("Bar").add<engine::ui::Slider>();
            bar->setValue(0.7f);  // whatever the scene left in it
            loading = &root.add<first_screen_controller>();
            loading->bar = bar;
            loading->load = 4;
            loading->check_load_is_done = true;
        });
    }
};

TEST_F(LoadingScreen, SetsTheDisplayOnceAndClearsThePauseFlag) {
    Game_level_menu_controller::check_pause_is_true = true;
    h.device.multiTouch = true;
    open(false);
    h.frame();
    EXPECT_FALSE(Game_level_menu_controller::check_pause_is_true);
    EXPECT_TRUE(h.device.screenSleepNever);
    EXPECT_FALSE(h.device.multiTouch);
    EXPECT_EQ(h.device.targetFrameRate(), 140);
    EXPECT_FALSE(loading->check_load_is_done);
    // Scene start zeroed the bar; the first frame step added one increment.
    EXPECT_FLOAT_EQ(bar->value(), 0.0055f);
}

TEST_F(LoadingScreen, AsksForTheNextSceneOnThe182ndFrameOnly) {
    open(true);
    int requestFrame = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        h.frame();
        if (h.world.loadPending() && requestFrame == 0) requestFrame = frame;
        if (frame == 181) {
            EXPECT_LT(bar->value(), 1.0f);
            EXPECT_FALSE(h.world.loadPending());
        }
    }
    EXPECT_EQ(requestFrame, 182);
    EXPECT_TRUE(loading->check_load_is_done);
    EXPECT_EQ(bar->value(), 1.0f);
    // The loader went on running after the load: still only one load.
    EXPECT_EQ(nextSceneBuilds, 1);
    EXPECT_EQ(h.world.sceneIndex(), 4);
}

TEST_F(LoadingScreen, FillCountsFramesNotTime) {
    open(false);
    // Slow frames: the bar still needs 182 of them.
    for (int frame = 1; frame <= 181; ++frame) h.frame(0.25);
    EXPECT_FALSE(h.world.loadPending());
    h.frame(0.25);
    EXPECT_TRUE(h.world.loadPending());
}

}  // namespace
