# Writes OUT, the manual page, as the game prints it: made from the same
# table of switches as its --help. Run by the build with -DGAME=... -DOUT=...
execute_process(COMMAND "${GAME}" --man-page OUTPUT_VARIABLE page RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT page MATCHES "^\\.TH VESTALO 6")
  message(FATAL_ERROR "${GAME} --man-page did not print the manual page (exit ${rc})")
endif()
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL page)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${page}")
