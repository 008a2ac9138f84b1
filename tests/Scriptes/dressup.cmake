# The dress-up play on a small stage, driven with the manual clock and taps.
vestalo_test(dressup_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/dressup_outfit_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dressup_steps_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dressup_draw_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dressup_pick_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dressup_bubbles_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dressup_pets_switch_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dressup_playthrough_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/dressup_counters_test.cpp
  LIBS game_dressup engine_testing)
