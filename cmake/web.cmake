# The browser build (emscripten): the libraries come from the prefix that
# scripts/web-libs builds from Debian's source packages, under the same
# target names the desktop build gets from pkg-config, so the folders'
# CMakeLists stay as they are. Included by the top-level CMakeLists only
# when cross-building with emscripten.
if(NOT VESTALO_WEB_PREFIX)
  message(FATAL_ERROR "The web build needs VESTALO_WEB_PREFIX: the libraries' prefix (scripts/web makes it)")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${VESTALO_WEB_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${VESTALO_WEB_PREFIX}")

# Exceptions are off by default in emscripten; the game uses them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# What libc++ 13 lacks (<coroutine>, std::bit_cast, floating-point charconv).
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/src/platform/web/compat")

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(Ogg CONFIG REQUIRED)
find_package(Vorbis CONFIG REQUIRED)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)

# The static libraries through their CMake targets: a bare -lSDL2_mixer on
# the link line would turn on emscripten's own port, which downloads.
function(vestalo_web_alias name targets)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${targets})
endfunction()
vestalo_web_alias(PkgConfig::SDL2 SDL2::SDL2-static)
vestalo_web_alias(PkgConfig::SDL2_IMAGE SDL2_image::SDL2_image-static)
# The mixer's static target does not carry its OGG decoder; in link order.
vestalo_web_alias(PkgConfig::SDL2_MIXER "SDL2_mixer::SDL2_mixer-static;Vorbis::vorbisfile;Vorbis::vorbis;Ogg::ogg")
vestalo_web_alias(PkgConfig::SDL2_TTF SDL2_ttf::SDL2_ttf-static)

# Inside the page the assets are the packed file's /assets; the unit tests
# under node see the checkout's assets mounted there (tests/web/node_fs.js).
set(VESTALO_ASSET_DIR "/assets")
set(VESTALO_WEB TRUE)

# CLI11 is header-only: its headers alone, copied from the build machine's
# package (the whole system include folder must not reach the cross build).
if(NOT TARGET CLI11::CLI11)
  find_path(VESTALO_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(COPY "${VESTALO_CLI11_INCLUDE}/CLI" DESTINATION "${CMAKE_BINARY_DIR}/web-include")
  add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/web-include")
endif()

# What a page has none of: other processes (locks between games, writers
# killed midway, files of dead processes), FIFOs, hard links, device files
# and a kernel's file-size limit. These cases stay with the desktop's tests.
set(VESTALO_WEB_SKIPPED_TESTS
  "AppStage.OnlyOneGameRunsOnADataFolder:InterruptedPhotos.*:LogFile.AFifoWhereTheLogGoesNeitherBlocksNorIsWrittenTo:PrefFileTest.AnOddFileStartsEmptyAtOnceLogsAndIsKeptAside:PrefFileTest.TemporaryFilesAreEachWritersOwnAndOrphansGoAtTheNextLoad:EveryOddFile/*/Fifo:EveryOddFile/*/HardLinkToVictim:EveryOddFile/OddParts.*:LooksFinished/DamagedParts.*:AppStage.AFrameLogOnAFullDeviceOrInNoFolderIsExit2:OwnAlbum.*:DesktopGallery.ARealWriteThatRunsOutOfRoomIsNotSaved")

# A unit test under node: the checkout's assets mounted at /assets, the
# process's environment and temporary folder passed through, the exit code
# handed back.
function(vestalo_web_test name)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/tests/web/node_fs.js")
  target_link_options(${name} PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -lnodefs.js
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/tests/web/node_fs.js")
  add_test(NAME ${name} COMMAND ${name} "--gtest_filter=-${VESTALO_WEB_SKIPPED_TESTS}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;VESTALO_WEB_ASSETS=${CMAKE_SOURCE_DIR}/assets;VESTALO_WEB_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
