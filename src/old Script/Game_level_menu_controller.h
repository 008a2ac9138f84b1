// Popups and the pause flag. While any popup is open the class-wide
// check_pause_is_true is raised, and the dress-up and the show ignore taps.
#pragma once

#include "platform/core/controller.h"
#include "platform/core/registry.h"

class Game_level_menu_controller : public engine::Controller {
  public:
    static engine::Registry<Game_level_menu_controller> instacne;
    // Raised by popups while they are open; the loading scene clears it.
    static bool check_pause_is_true;

    void onCreate() override;
};
