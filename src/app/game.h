// The game's own flow on top of the app runner: the scenes, the settings
// file, and the autoplay (whole play-throughs, each as a new launch).
#pragma once

#include "platform/app/options.h"

// Plays the game (or, with --autoplay, plays it by itself); returns the
// process's exit code.
int playGame(engine::AppOptions options);
