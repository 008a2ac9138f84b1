// Where the game's data (art, sounds, music, the font) is, found from the
// executable's own place, so an installed game and a build tree both work
// and no path of the machine that built it is compiled in:
//   1. the folder given on the command line (--assets DIR);
//   2. else $VESTALO_ASSETS;
//   3. else an install's <prefix>/share/vestalo, for <prefix>/bin/vestalo
//      (the build's install layout, seen from the binary's folder);
//   4. else, in a build tree, the folder named by "vestalo-assets" beside
//      the executable: a one-line file the build writes (relative to the
//      executable's folder) and an install never copies.
// In a browser page the data is the packed bundle's /assets.
//
// Must never: guess a folder the player did not name when the named one is
// missing (an install that lost its data says so, it does not fall back).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// The name of the marker file a build tree keeps beside its executables.
inline constexpr const char* kAssetMarkerName = "vestalo-assets";

struct AssetFolder {
    std::filesystem::path dir;  // absolute; empty when none was found
    std::string problem;        // why not, one line without a trailing newline
    bool found() const { return !dir.empty(); }
};

// The asset folder for this process; `given` is --assets (empty: none).
AssetFolder findAssetFolder(const std::filesystem::path& given);
// The same for an executable at `executable` with `environment` as
// $VESTALO_ASSETS (null: unset): the lookup's own rules, testable.
AssetFolder findAssetFolder(const std::filesystem::path& given, const char* environment,
                            const std::filesystem::path& executable);

// This process's executable (empty when the system does not say).
std::filesystem::path executablePath();

// The first of `required` (paths relative to the folder) that `dir` lacks
// as a regular file, and how many are missing in all.
struct MissingAssets {
    std::string first;
    std::size_t count = 0;
};
MissingAssets missingAssets(const std::filesystem::path& dir, std::span<const std::string_view> required);

// The font every label is drawn with, inside an asset folder.
std::filesystem::path fontFileIn(const std::filesystem::path& assetDir);
// The font of the asset folder this process finds without --assets (empty
// path when there is none): where a renderer looks unless told otherwise.
const std::filesystem::path& defaultFontFile();

}  // namespace engine
