set(shell_tests_dir "${CMAKE_CURRENT_LIST_DIR}")
vestalo_test(shell_tests
  SOURCES ${shell_tests_dir}/camera_test.cpp ${shell_tests_dir}/consent_test.cpp ${shell_tests_dir}/loading_test.cpp ${shell_tests_dir}/music_test.cpp ${shell_tests_dir}/popup_test.cpp
          ${shell_tests_dir}/settings_test.cpp ${shell_tests_dir}/soundcontroll_test.cpp
          ${shell_tests_dir}/stored_text_test.cpp
  LIBS game_shell engine_testing)
