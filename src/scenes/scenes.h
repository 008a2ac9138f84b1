// The game's scenes by build index, and what they need from the app.
//
//   0  loading: logo and bar; holds the music player and the ads manager,
//      which survive every later load; goes on to the main menu
//   1  dress-up and show
//   2  main menu
//   3  collection: the photos this game saved
#pragma once

#include <filesystem>
#include <memory>

#include "album_pictures.h"
#include "builder.h"
#include "last_outfit.h"
#include "old Script/GameSettings.h"
#include "platform/core/world.h"

namespace scenes {

inline constexpr int kLoadingScene = 0;
inline constexpr int kDressUpScene = 1;
inline constexpr int kMenuScene = 2;
inline constexpr int kCollectionScene = 3;

// Where the photos album lives, for the collection scene.
inline constexpr const char* kAlbum = "Kelvaro";

struct SceneContext {
    std::filesystem::path assetDir;
    std::filesystem::path albumDir;  // the gallery's "Kelvaro" folder; empty: none to show
    GameSettings settings;
    Assets assets{assetDir};
    // The collection's pictures, kept across scene loads (made while the share panel shows).
    std::shared_ptr<AlbumPictures> albumPictures = std::make_shared<AlbumPictures>();
    // What the girl wore when this launch's last play-through ended (the
    // menu shows it); kept in memory only, never stored.
    std::optional<Outfit> lastPlayedOutfit;
    explicit SceneContext(std::filesystem::path assets_, std::filesystem::path album,
                          GameSettings s)
        : assetDir(std::move(assets_)), albumDir(std::move(album)), settings(std::move(s)),
          assets(assetDir) {}
};

void registerGameScenes(engine::World& world, std::shared_ptr<SceneContext> context);

void buildLoadingScene(engine::World& world, SceneContext& context);
void buildMenuScene(engine::World& world, SceneContext& context);
void buildDressUpScene(engine::World& world, SceneContext& context);
void buildCollectionScene(engine::World& world, SceneContext& context);

}  // namespace scenes
