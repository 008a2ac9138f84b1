// The loading screen: sets the process-wide display and input settings
// once, fills the bar by a fixed step every frame (counted in frames, not
// time) and asks for the next scene exactly once, when the bar is full.
// The bar must be a 0..1 slider that clamps, or it never reads exactly 1.
#pragma once

#include "platform/core/controller.h"
#include "platform/ui/ui.h"

class first_screen_controller : public engine::Controller {
  public:
    engine::ui::Slider* bar = nullptr;
    bool check_load_is_done = false;
    int load = 0;  // build index of the scene after the loading screen

    void onStart() override;
    void onUpdate() override;
};
