// The share panel's actions: the share message with the photo through the
// device bridge, and the per-network handlers.
#include <gtest/gtest.h>

#include <string>

#include "fake_render.h"
#include "old Script/PrefKeys.h"
#include "photo_stage.h"
#include "platform/core/log.h"
#include "platform/testing/harness.h"

namespace {

using engine::Harness;

// Checks what the share actions pass to the device and what they leave alone. The fixture's open
// plugs in the fake renderer, builds the stage with or without the share bridge, and takes one
// photo, so ShareImage has a picture to send. The last test needs no photo and builds a plain
// stage for each case.
struct ShareTest : ::testing::Test {
    Harness h;
    vestalo_test::FakeRender render{h.world};
    vestalo_test::PhotoStage stage;

    void open(bool withBridge) {
        h.world.services().render = &render;
        h.open([&](engine::World& w) { stage.build(w, withBridge); });
        h.frame();
        stage.shot->takeScreenShot();
    }
};

TEST_F(ShareTest, SendsTheLabelsTextAsTheViewsWithThePhoto) {
    struct Case {
        const char* label;
        const char* message;
    };
    // The label goes in untrimmed between "Achieve" with two spaces and " Views". An empty label
    // therefore leaves three spaces in a row, and " 7 " keeps its own spaces as well.
    const Case cases[] = {
        {"42.17 M", "In Vestalo I Achieve  42.17 M Views"},
        {"", "In Vestalo I Achieve   Views"},
        {" 7 ", "In Vestalo I Achieve   7  Views"},
    };
    open(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        h.device.shares.clear();
        stage.tx->text = c.label;
        stage.shot->ShareImage();
        ASSERT_EQ(h.device.shares.size(), 1u);
        EXPECT_EQ(h.device.shares[0].text, c.message);
        // The very PNG that went to the gallery, not encoded again.
        ASSERT_EQ(h.device.saved.size(), 1u);
        // Compares the shared pointers, not the bytes, so an equal PNG encoded a second time would
        // fail.
        EXPECT_EQ(h.device.shares[0].png, h.device.saved[0].png);
        EXPECT_EQ(h.device.shares[0].png, stage.shot->photoPng());
    }
}

TEST_F(ShareTest, WithoutABridgeNothingIsSharedAndThatIsLogged) {
    open(false);
    engine::log::LogCapture log;
    stage.shot->ShareImage();
    EXPECT_TRUE(h.device.shares.empty());
    EXPECT_TRUE(log.contains("skipped share: nothing registered"));
}

TEST(Share, ShareOnTwitterOnlyVibratesAndOnlyWhenVibrationIsOne) {
    struct Case {
        const char* name;
        bool store;
        int value;
        int vibrations;
    };
    const Case cases[] = {
        {"missing", false, 0, 0}, {"0", true, 0, 0}, {"1", true, 1, 1}, {"2", true, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps the "missing" setting truly unwritten and starts the
        // vibration count at zero.
        Harness fresh;
        vestalo_test::PhotoStage s;
        fresh.open([&](engine::World& w) { s.build(w); });
        fresh.frame();
        if (c.store) fresh.prefs.setInt(PrefKeys::Vibration, c.value);
        const bool panelBefore = s.panel->activeSelf();
        s.sharing->ShareOnTwitter();
        EXPECT_EQ(fresh.device.vibrations, c.vibrations);
        EXPECT_TRUE(fresh.device.shares.empty());
        EXPECT_EQ(fresh.audio.playCount("camera"), 0);
        EXPECT_EQ(s.panel->activeSelf(), panelBefore);
    }
}

}  // namespace
