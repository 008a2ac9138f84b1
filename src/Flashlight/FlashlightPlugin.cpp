/*
 * Binds the torch class at scene start, then routes both switches through one static Java call.
 */
#include "Flashlight/FlashlightPlugin.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {
constexpr const char* kTorchClass = "com.kelvaro.vestalo.torch.Flashlight";
}

void FlashlightPlugin::onStart() {
    if (engine::DeviceServices* device = world().services().device) {
        // The device services are handed over when present; otherwise the class is bound by name
        // alone.
        javaObject.emplace(kTorchClass, *device);
    } else {
        javaObject.emplace(kTorchClass);
    }
}

void FlashlightPlugin::TurnOn() {
    callTorch("on");
}
void FlashlightPlugin::TurnOff() {
    callTorch("off");
}

void FlashlightPlugin::callTorch(const char* method) {
    // A call before onStart is dropped with a warning, not queued for later.
    if (!javaObject) {
        engine::log::warning("torch ", method, ": the torch class is not bound yet");
        return;
    }
    // The activity is read afresh for every call, as it can change.
    const engine::AndroidActivity activity = engine::currentActivity();
    javaObject->callStatic(method, activity);
}
