# The show half of this folder: the dance show and the self-hiding flash.
add_library(game_show STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/DicoController.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/flashoff.cpp)
target_include_directories(game_show PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(game_show PUBLIC game_photo game_device game_shell game_ads
  engine_core engine_render engine_ui engine_audio engine_anim engine_services)
vestalo_warnings(game_show)
