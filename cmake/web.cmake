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
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

# The static libraries through their CMake targets: a bare -lSDL2_mixer on
# the link line would turn on emscripten's own port, which downloads.
function(vestalo_web_alias name target)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${target})
endfunction()
vestalo_web_alias(PkgConfig::SDL2 SDL2::SDL2-static)
vestalo_web_alias(PkgConfig::SDL2_IMAGE SDL2_image::SDL2_image-static)
vestalo_web_alias(PkgConfig::SDL2_MIXER SDL2_mixer::SDL2_mixer-static)
vestalo_web_alias(PkgConfig::SDL2_TTF SDL2_ttf::SDL2_ttf-static)

# Inside the page the assets are the packed file's /assets; the unit tests
# under node see the checkout's assets mounted there (tests/web/node_fs.js).
set(VESTALO_ASSET_DIR "/assets")
set(VESTALO_WEB TRUE)
