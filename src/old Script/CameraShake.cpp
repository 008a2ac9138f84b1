/*
 * Drives the noise gain of the virtual camera on its own node. A call to ShakeCamera sets the full
 * gain and the timer, and each update lowers the gain until the timer runs out. A new call during
 * a shake starts over with its own strength and time.
 */
#include "CameraShake.h"

#include <algorithm>

#include "platform/core/log.h"

engine::Registry<CameraShake> CameraShake::registry_;
const engine::Registry<CameraShake>& CameraShake::Instance = CameraShake::registry_;

void CameraShake::onCreate() {
    // A later shake replaces the registration.
    registry_.set(this);
    virtualCamera = node().get<engine::VirtualCamera>();
    if (!virtualCamera) engine::log::warning("camera shake: no virtual camera on its node");
}

void CameraShake::ShakeCamera(float intensity, float time) {
    if (virtualCamera) virtualCamera->noise.amplitudeGain = intensity;
    shakeTimer = time;
    shakeTimerTotal = time;
    startingIntensity = intensity;
}

void CameraShake::onUpdate() {
    // Also keeps the division below from a zero total, as both times are set to the same value.
    if (shakeTimer <= 0) return;
    shakeTimer -= this->time().deltaTime;
    // With intensity 2 over 0.5 s, 0.25 s in gives t = 0.5 and gain 1. The clamp makes the last
    // update, which may overshoot, end at exactly 0.
    const float t = std::clamp(1.0f - shakeTimer / shakeTimerTotal, 0.0f, 1.0f);
    if (virtualCamera) virtualCamera->noise.amplitudeGain = startingIntensity * (1.0f - t);
}

void shakeCamera(float intensity, float time) {
    CameraShake::Instance.call("ShakeCamera",
                               [&](CameraShake& shake) { shake.ShakeCamera(intensity, time); });
}
