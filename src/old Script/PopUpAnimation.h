// The fade of a popup node: whenever the node becomes active the popup and
// its dimming backdrop fade in and the pause flag goes up; on request they
// fade out, and 0.18 s later the node hides and the flag comes down. The flag
// is one flag, not a count: closing any popup clears it.
#pragma once

#include <vector>

#include "platform/core/controller.h"
#include "platform/ui/ui.h"

class PopUpAnimation : public engine::Controller {
  public:
    std::vector<engine::ui::Image*> popup;  // faded together, in this order
    engine::ui::Image* fade = nullptr;      // the dimming backdrop

    void FadeIn();
    void FadeOut();
    void ClosePOp();

    void onEnable() override;

  private:
    void tweenAlpha(engine::ui::Image* image, float to);
};
