// Sits on the girl: the end of her "right" and "left" pick animations
// (the clip event "PassFunc2") starts the pick on the dress-up controller.
#pragma once

#include "platform/core/controller.h"

class CharcterAnimationComplete : public engine::Controller {
public:
    void PassFunc2();

    // Binds the clip event to the animation controller on this node.
    void onCreate() override;
};
