# The dress-up play: wardrobe, steps, pair draw, pick, bubbles, pets and the
# stage switch.
add_library(game_dressup STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/StartUpDressController.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BubbleAnimation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/CharcterAnimationComplete.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Switchsce.cpp)
target_link_libraries(game_dressup PUBLIC
  engine_core engine_render engine_ui engine_audio engine_anim game_shell game_ads)
vestalo_warnings(game_dressup)
