// A short camera shake: a caller sets a strength and a duration, and the
// virtual camera's noise fades linearly to still over that duration, in
// scaled time (an advert holding the time scale at 0 holds the shake).
#pragma once

#include "platform/core/controller.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"

class CameraShake : public engine::Controller {
  public:
    // The registry callers use; written only by the class itself.
    static const engine::Registry<CameraShake>& Instance;

    engine::VirtualCamera* virtualCamera = nullptr;
    float shakeTimer = 0;
    float shakeTimerTotal = 0;
    float startingIntensity = 0;

    void ShakeCamera(float intensity, float time);

    void onCreate() override;
    void onUpdate() override;

  private:
    static engine::Registry<CameraShake> registry_;
};

// Shakes through the registry; logs and goes on when no shake is in the scene.
void shakeCamera(float intensity, float time);
