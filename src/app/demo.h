// The platform demo stage (vestalo --demo): a few sprites, a button, a
// label, a particle burst, a tween, a sound and the camera shake, each
// showing one platform feature working in the window and headless.
#pragma once

#include <filesystem>

namespace engine {
class World;
}

namespace demo {

void buildDemoStage(engine::World& world, const std::filesystem::path& assets);

}  // namespace demo
