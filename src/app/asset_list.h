// Every file of the game's asset folder (paths relative to it), as the
// build found them in the source tree's assets: an asset folder that lacks
// one is incomplete, and the game says so instead of drawing blank screens.
#pragma once

#include <span>
#include <string_view>

std::span<const std::string_view> assetFiles();
