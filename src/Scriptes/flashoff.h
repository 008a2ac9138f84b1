// Hides its own node a fixed time after each activation: the tap flash of
// the show and other blinks that should not stay on screen.
#pragma once

#include "platform/core/controller.h"

class flashoff : public engine::Controller {
  public:
    // Seconds of scaled game time the node stays shown after each activation.
    float timess = 0;

    void rety();

    void onEnable() override;
};
