// The device bridge (share sheet, torch blinks) and the torch wrapper of the
// show, against the recording phone double.
#include <gtest/gtest.h>

#include <memory>

#include "Flashlight/FlashlightPlugin.h"
#include "device/Android.h"
#include "platform/core/log.h"
#include "platform/testing/harness.h"

namespace {

using engine::Harness;

struct BridgeTest : ::testing::Test {
    Harness h;
    Android* bridge = nullptr;
    FlashlightPlugin* torch = nullptr;
    const engine::RecordingDevice::Torch& lamp() const { return h.device.torchHandle; }

    void SetUp() override {
        h.open([&](engine::World& w) {
            bridge = &w.createNode("Bridge").add<Android>();
            torch = &w.createNode("Torch").add<FlashlightPlugin>();
        });
        h.frame();
    }
};

TEST_F(BridgeTest, RegistersItselfAndTakesTheDevicesTorch) {
    EXPECT_TRUE(Android::instacne.holds(bridge));
    EXPECT_EQ(bridge->flash, &h.device.torch());
}

TEST(Bridge, TheRegistryEmptiesWhenTheBridgeIsGone) {
    {
        Harness h;
        h.open([](engine::World& w) { w.createNode("Bridge").add<Android>(); });
        h.frame();
        EXPECT_TRUE(Android::instacne);
    }
    EXPECT_FALSE(Android::instacne);
}

TEST_F(BridgeTest, OverlappingBlinksEachSwitchTheTorchOffAtTheirOwnEnd) {
    // Both the bridge's blink and the show's (through the torch wrapper) wait
    // in real time, so an advert holding the time scale at 0 does not keep
    // the torch lit.
    h.world.setTimeScale(0);
    bridge->ClickFlash(0.2f);
    EXPECT_TRUE(lamp().lit);
    h.advance(0.1);
    bridge->ClickFlash(0.2f);  // ends 0.1 s after the first
    h.advance(0.05);
    EXPECT_TRUE(lamp().lit);
    h.advance(0.1);  // 0.25 s: the first has ended
    EXPECT_FALSE(lamp().lit);
    EXPECT_EQ(lamp().offs, 1);
    h.advance(0.1);  // 0.35 s: the second has ended too
    EXPECT_EQ(lamp().ons, 2);
    EXPECT_EQ(lamp().offs, 2);
    EXPECT_FALSE(lamp().lit);
}

TEST_F(BridgeTest, SharePassesTheTextAndTheImageToTheShareSheet) {
    auto photo = std::make_shared<engine::Image>(8, 4);
    photo->setPixel(3, 2, {200, 10, 30, 255});
    bridge->share("In Vestalo I Achieve  5 Views", photo);
    ASSERT_EQ(h.device.shares.size(), 1u);
    EXPECT_EQ(h.device.shares[0].text, "In Vestalo I Achieve  5 Views");
    ASSERT_TRUE(h.device.shares[0].png);
    const auto decoded = engine::decodePng(*h.device.shares[0].png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixel(3, 2), (engine::Rgba8{200, 10, 30, 255}));

    // A photo whose PNG is already made goes out as it is.
    auto png = std::make_shared<const std::vector<std::uint8_t>>(engine::encodePng(*photo));
    bridge->share("again", photo, png);
    ASSERT_EQ(h.device.shares.size(), 2u);
    EXPECT_EQ(h.device.shares[1].png, png);
}

TEST_F(BridgeTest, ShareWithoutAnImageSendsTheTextAlone) {
    engine::log::LogCapture log;
    bridge->share("just words", nullptr);
    ASSERT_EQ(h.device.shares.size(), 1u);
    EXPECT_EQ(h.device.shares[0].text, "just words");
    EXPECT_FALSE(h.device.shares[0].png);
}

TEST_F(BridgeTest, TheTorchWrapperSwitchesTheTorchThroughTheTorchClass) {
    ASSERT_TRUE(torch->javaObject);
    EXPECT_TRUE(torch->javaObject->bound());
    torch->TurnOn();
    EXPECT_TRUE(lamp().lit);
    torch->TurnOff();
    EXPECT_FALSE(lamp().lit);
    EXPECT_EQ(lamp().ons, 1);
    EXPECT_EQ(lamp().offs, 1);
}

TEST(TorchWrapper, BeforeSceneStartItIsNotBoundAndDoesNothing) {
    Harness h;
    FlashlightPlugin* torch = nullptr;
    h.open([&](engine::World& w) {
        engine::Node& node = w.createNode("Torch");
        node.setActive(false);  // never started
        torch = &node.add<FlashlightPlugin>();
    });
    h.frame();
    engine::log::LogCapture log;
    torch->TurnOn();
    EXPECT_FALSE(h.device.torchHandle.lit);
    EXPECT_TRUE(log.contains("torch on: the torch class is not bound yet"));
}

}  // namespace
