# The app shell: stored-preference keys, the game's settings file, loading
# screen, consent, settings and navigation, music, popups, rating, camera fit
# and shake.
set(shell_dir "${CMAKE_CURRENT_LIST_DIR}")
add_library(game_shell STATIC
  ${shell_dir}/BgSoundController.cpp
  ${shell_dir}/CameraPropertiesCheck.cpp
  ${shell_dir}/CameraShake.cpp
  ${shell_dir}/GameSettings.cpp
  ${shell_dir}/Game_level_menu_controller.cpp
  ${shell_dir}/MianMEn.cpp
  ${shell_dir}/PopUpAnimation.cpp
  ${shell_dir}/RateUS.cpp
  ${shell_dir}/first_screen_controller.cpp
  ${shell_dir}/load_privacy_firsttime.cpp
  ${shell_dir}/soundcontroll.cpp)
target_link_libraries(game_shell PUBLIC engine_core engine_render engine_audio engine_ui engine_services)
vestalo_warnings(game_shell)
