vestalo_test(show_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/show_dico_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/show_flashoff_test.cpp
  LIBS game_show engine_testing)
