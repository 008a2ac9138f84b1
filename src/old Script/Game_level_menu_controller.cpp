/*
 * Registers the controller at creation and defines the shared pause flag, which starts lowered.
 */
#include "Game_level_menu_controller.h"

engine::Registry<Game_level_menu_controller> Game_level_menu_controller::instacne;
bool Game_level_menu_controller::check_pause_is_true = false;

void Game_level_menu_controller::onCreate() {
    instacne.set(this);
}
