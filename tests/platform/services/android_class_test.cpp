// The torch library's class switches the torch of the device it is bound to.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/services/android_class.h"
#include "platform/services/recording_device.h"

namespace engine {
namespace {

TEST(AndroidJavaClass, FlashlightOnAndOffSwitchTheBoundTorch) {
    RecordingDevice device;
    // The full name with its package binds here, and the next test binds with the bare class name.
    AndroidJavaClass torch("com.vestalo.torch.Flashlight", device);
    ASSERT_TRUE(torch.bound());
    EXPECT_TRUE(torch.callStatic("on", currentActivity()));
    EXPECT_TRUE(device.torchHandle.isOn());
    EXPECT_TRUE(torch.callStatic("off", currentActivity()));
    EXPECT_FALSE(device.torchHandle.isOn());
    // The counts catch a doubled switch, which isOn alone would not show.
    EXPECT_EQ(device.torchHandle.ons, 1);
    EXPECT_EQ(device.torchHandle.offs, 1);
}

TEST(AndroidJavaClass, UnknownClassesMethodsAndUnboundCallsAreLoggedAndIgnored) {
    RecordingDevice device;
    // The capture starts before the classes are made, so a line logged while making one would also
    // break the count of three below, which allows one line for each refused call.
    log::LogCapture capture;
    AndroidJavaClass other("com.example.NotFlashlight", device);
    AndroidJavaClass unbound("Flashlight");
    AndroidJavaClass torch("Flashlight", device);
    EXPECT_FALSE(other.callStatic("on", currentActivity()));
    EXPECT_FALSE(unbound.callStatic("on", currentActivity()));
    EXPECT_FALSE(torch.callStatic("blink", currentActivity()));
    // None of the refused calls may have touched the torch in either direction.
    EXPECT_EQ(device.torchHandle.ons + device.torchHandle.offs, 0);
    EXPECT_EQ(capture.lines().size(), 3u);
}

}  // namespace
}  // namespace engine
