// vestalo: the game's entry point.
#include <cstdio>
#include <exception>

#include "asset_list.h"
#include "demo.h"
#include "platform/app/app.h"
#include "platform/app/quit_signals.h"
#include "platform/core/asset_folder.h"
#include "platform/core/safe_file.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

#include "game.h"
#include "scenes/scenes.h"

namespace {

// The asset folder this run uses, complete; else one line on standard error.
bool findAssets(engine::AppOptions& options) {
    // The requested folder goes in, but the one used from here on is whichever folder the search
    // found, and that can fail with its own ready-made reason.
    const engine::AssetFolder folder = engine::findAssetFolder(options.assetDir);
    if (!folder.found()) {
        engine::log::printLine(engine::log::Stream::error, "vestalo: " + folder.problem);
        return false;
    }
    // Compared with the list the build made, so a folder that exists but lacks even one file is
    // refused. Only the number missing and the first name are printed, which keeps a nearly empty
    // folder down to one line.
    const engine::MissingAssets missing = engine::missingAssets(folder.dir, assetFiles());
    if (missing.count > 0) {
        engine::log::printLine(engine::log::Stream::error,
                               engine::log::concat("vestalo: the asset folder ", folder.dir.string(), " is incomplete: ",
                                                   missing.count, " of ", assetFiles().size(), " files missing, ",
                                                   missing.first, " the first"));
        return false;
    }
    // Written only after both checks pass; the game and the demo each read their assets from this
    // field.
    options.assetDir = folder.dir;
    return true;
}

}  // namespace

// Settles everything that can end the run early, the arguments first and then the assets, before
// it starts either the game or the demo. Each way out returns the process's exit code.
int main(int argc, char** argv) {
    auto parsed = engine::parseCommandLine(argc, argv, scenes::kAlbum);
    if (parsed.exit) {
        if (parsed.exitCode == 0) {
            std::fputs(parsed.message.c_str(), stdout);  // the help and the version: our own text
        } else {
            // A refused argument is quoted back: line by line, made printable.
            std::string_view rest = parsed.message;
            // Cuts one line off the front per turn: "a\nb" prints "a", then "b". Without a newline
            // left, the whole rest is printed and the view becomes empty, which ends the loop; a
            // closing newline adds no blank line.
            while (!rest.empty()) {
                const std::size_t end = rest.find('\n');
                engine::log::printLine(engine::log::Stream::error, rest.substr(0, end));
                rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            }
        }
        return parsed.exitCode;
    }
    if (!findAssets(parsed.options)) return engine::kExitFailure;
    // A signal ends the game as a closed window does.
    engine::installQuitSignals();
    // A missing display counts as headless even when the option was not given.
    const bool headless = parsed.options.headless || !engine::displayAvailable();
    // Headless, the demo runs on a fixed step so its scripted tap lands on time.
    if (parsed.options.demo && headless && parsed.options.fixedDt <= 0) parsed.options.fixedDt = 1.0 / 60.0;
    try {
        if (!parsed.options.demo) {
            // Stored back because playGame receives only the options, not this local result.
            if (headless) parsed.options.headless = true;
            return playGame(parsed.options);
        }
        engine::App app(parsed.options);
        {
            const std::filesystem::path assets = parsed.options.assetDir;
            // The builder holds its own copy of the path, so it does not depend on this block's
            // variable.
            app.world().openScene([assets](engine::World& w) { demo::buildDemoStage(w, assets); });
            if (app.headless() && parsed.options.frames < 0) {
                // Headless, the demo presses its own button and leaves a picture behind.
                app.script().tapAt(0.5, {app.world().screenWidth() * 0.5f, app.world().screenHeight() * 0.2f});
                app.drawFrames = true;
                int code = 0;
                app.run([&](engine::App& a) {
                    // At the default headless step of 1/60 second, 90 frames make 1.5 seconds,
                    // well after the tap set for 0.5, so the picture shows what the press caused.
                    if (a.frames() >= 90) {
                        const auto png = encodePng(a.screenshot());
                        const auto file = a.options().dataDir / "demo.png";
                        std::string problem;
                        if (engine::files::replaceWith(
                                file, {reinterpret_cast<const char*>(png.data()), png.size()},
                                engine::files::Kind::screenshot, problem))
                            engine::log::info("vestalo: demo picture in ", file.string());
                        else
                            engine::log::error("vestalo: cannot write ", file.string(), ": ", problem);
                        // Stands after both outcomes, so a picture that could not be written still
                        // ends the run.
                        a.requestQuit();
                    }
                });
                return code;
            }
            // Taken with a window, or when a frame count of zero or more was given: no tap is
            // scripted and no picture is saved.
            return app.run();
        }
    } catch (const engine::StartError& e) {
        // A start error carries its own exit code; the general handler below can only answer 1.
        engine::log::error("vestalo: ", e.what());
        return e.exitCode;
    } catch (const std::exception& e) {
        engine::log::error("vestalo: ", e.what());
        return 1;
    }
}
