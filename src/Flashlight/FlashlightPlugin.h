// The torch wrapper of the show: switches the phone's torch through the
// torch library's Android class "Flashlight", whose static "on" and "off"
// take the app's current activity.
#pragma once

#include <optional>

#include "platform/core/controller.h"
#include "platform/services/android_class.h"

class FlashlightPlugin : public engine::Controller {
  public:
    // The torch library's class, bound at scene start.
    std::optional<engine::AndroidJavaClass> javaObject;

    void TurnOn();
    void TurnOff();

    void onStart() override;

  private:
    void callTorch(const char* method);
};
