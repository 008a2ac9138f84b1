/*
 * Finds the data folder by trying sources in order, ending in an AssetFolder that holds either a
 * folder or a problem, never both. The one-argument findAssetFolder gathers the environment and
 * the executable's path, then hands them to the three-argument one, which reads neither itself.
 * Folder checks use error codes, so a folder that cannot be examined counts as absent instead of
 * throwing.
 */
#include "asset_folder.h"

#include <cstdlib>
#include <system_error>

#include "safe_file.h"

#ifndef VESTALO_DATA_FROM_BIN
// Joined to the executable's folder with /, so an absolute path defined here would replace that
// folder entirely.
#define VESTALO_DATA_FROM_BIN "../share/vestalo"
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec);
}

fs::path absoluteOf(const fs::path& dir) {
    std::error_code ec;
    fs::path full = fs::absolute(dir, ec);
    // Normalizing is textual: ".." is folded without following symlinks.
    return ec ? dir : full.lexically_normal();
}

// Ends the search either way: a missing folder becomes the problem text, not a try at the next
// source.
AssetFolder named(const fs::path& dir, const std::string& by) {
    if (isFolder(dir)) return {absoluteOf(dir), {}};
    return {{}, "the asset folder " + dir.string() + " (" + by + ") is not there"};
}

}  // namespace

AssetFolder findAssetFolder(const fs::path& given, const char* environment, const fs::path& executable) {
    if (!given.empty()) return named(given, "from --assets");
    // A variable set to nothing counts as unset.
    if (environment && *environment) return named(environment, "from VESTALO_ASSETS");
    if (executable.empty())
        return {{}, "no asset folder: the executable's place is unknown; give one with --assets DIR or VESTALO_ASSETS"};
    const fs::path bin = executable.parent_path();
    // For /usr/bin/vestalo, bin is /usr/bin and this gives /usr/share/vestalo.
    const fs::path installed = (bin / VESTALO_DATA_FROM_BIN).lexically_normal();
    if (isFolder(installed)) return {absoluteOf(installed), {}};
    const files::Read marker = files::readText(bin / kAssetMarkerName, files::Kind::assetMarker);
    if (marker.ok()) {
        // Without a newline, find gives npos and substr takes the whole text.
        std::string line = marker.text.substr(0, marker.text.find('\n'));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) return named(bin / line, "named by the build tree's " + std::string(kAssetMarkerName));
    }
    return {{}, "no asset folder: " + installed.string() +
                    " is not there; give one with --assets DIR or VESTALO_ASSETS"};
}

AssetFolder findAssetFolder(const fs::path& given) {
    const char* environment = std::getenv("VESTALO_ASSETS");
#ifdef __EMSCRIPTEN__
    // A page's data is the packed bundle's.
    if (given.empty() && !(environment && *environment)) return named("/assets", "the page's packed data");
#endif
    return findAssetFolder(given, environment, executablePath());
}

fs::path executablePath() {
#ifdef __EMSCRIPTEN__
    return {};
#else
    std::error_code ec;
    // The link's target is the real binary, so starting through a symlink still searches beside
    // that binary.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : self;
#endif
}

MissingAssets missingAssets(const fs::path& dir, std::span<const std::string_view> required) {
    MissingAssets missing;
    for (const std::string_view name : required) {
        std::error_code ec;
        if (fs::is_regular_file(dir / fs::path(name), ec)) continue;
        // Only the first miss sees a count of 0, so later ones raise the count but leave the name.
        if (missing.count++ == 0) missing.first = std::string(name);
    }
    return missing;
}

fs::path fontFileIn(const fs::path& assetDir) { return assetDir / "fonts" / "Comfortaa-Bold.ttf"; }

const fs::path& defaultFontFile() {
    // Worked out once: the environment and the executable do not move.
    static const fs::path font = [] {
        const AssetFolder folder = findAssetFolder({});
        return folder.found() ? fontFileIn(folder.dir) : fs::path{};
    }();
    return font;
}

}  // namespace engine
