/*
 * Registers each scene's builder under its build index, with every closure sharing ownership of
 * the context so that it outlives the caller's own pointer.
 */
#include "scenes.h"

namespace scenes {

void registerGameScenes(engine::World& world, std::shared_ptr<SceneContext> context) {
    world.registerScene(kLoadingScene, [context](engine::World& w) { buildLoadingScene(w, *context); });
    world.registerScene(kDressUpScene, [context](engine::World& w) { buildDressUpScene(w, *context); });
    world.registerScene(kMenuScene, [context](engine::World& w) { buildMenuScene(w, *context); });
    world.registerScene(kCollectionScene, [context](engine::World& w) { buildCollectionScene(w, *context); });
}

}  // namespace scenes
