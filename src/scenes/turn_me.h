// The picture a portrait window shows instead of the game: a phone turning
// on its side under a curved arrow, on the game's soft pink. No words, so a
// child who cannot read still knows what to do.
#pragma once

#include <memory>

#include "builder.h"
#include "platform/core/world.h"

namespace scenes {

// A world of its own holding the picture (the game's world waits meanwhile).
std::unique_ptr<engine::World> buildTurnMeStage(Assets& assets);

// The game plays in landscape: a screen taller than wide waits for a turn.
inline bool wantsTurning(int width, int height) { return height > width; }

}  // namespace scenes
