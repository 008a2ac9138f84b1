// vestalo: the game's entry point.
#include <cstdio>

#include "platform/app/options.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"

int main(int argc, char** argv) {
    auto parsed = engine::parseCommandLine(argc, argv);
    if (parsed.exit) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    engine::AppOptions& options = parsed.options;
    const bool headless = options.headless || !engine::displayAvailable();
    if (options.dataDir.empty()) options.dataDir = engine::defaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    engine::log::openFile(options.dataDir / "vestalo.log");
    if (options.verbose) engine::log::setConsoleLevel(engine::log::Level::debug);

    engine::PrefStore prefs(options.dataDir / "prefs.txt");
    engine::World world;
    world.services().prefs = &prefs;
    world.setScreenSize(options.width, options.height);
    world.random().reseed(options.seed);

    const long long frames = options.frames < 0 ? 1 : options.frames;
    engine::log::info("vestalo: ", headless ? "headless" : "window", ", ", frames, " frames");
    for (long long i = 0; i < frames; ++i) world.frame(1.0 / 60.0, {});
    prefs.flush();
    return 0;
}
