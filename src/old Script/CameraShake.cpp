#include "CameraShake.h"

#include <algorithm>

engine::Registry<CameraShake> CameraShake::Instance;

void CameraShake::onCreate() {
    Instance.set(this);
    virtualCamera = node().get<engine::VirtualCamera>();
}

void CameraShake::ShakeCamera(float intensity, float time) {
    if (virtualCamera) virtualCamera->noise.amplitudeGain = intensity;
    shakeTimer = time;
    shakeTimerTotal = time;
    startingIntensity = intensity;
}

void CameraShake::onUpdate() {
    if (shakeTimer <= 0) return;
    shakeTimer -= this->time().deltaTime;
    const float t = std::clamp(1.0f - shakeTimer / shakeTimerTotal, 0.0f, 1.0f);
    if (virtualCamera) virtualCamera->noise.amplitudeGain = startingIntensity * (1.0f - t);
}

void shakeCamera(float intensity, float time) {
    CameraShake::Instance.call("ShakeCamera",
                               [&](CameraShake& shake) { shake.ShakeCamera(intensity, time); });
}
