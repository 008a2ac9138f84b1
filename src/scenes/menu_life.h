// The menu's girl and rabbit come alive: the girl wears what the child
// last dressed her in this launch, else the stored outfit (last_outfit.h), and each of
// them answers a touch, the girl with a giggle, the rabbit with a wave and
// a hello. Only the menu's own figures are touched; no controller is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "characters.h"
#include "last_outfit.h"
#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/render/camera.h"

namespace scenes {

class MenuLife : public engine::Controller {
public:
    Girl girl;
    std::vector<engine::Color> palette;
    const std::optional<Outfit>* lastPlayed = nullptr;  // this launch's last play-through
    engine::AnimController* rabbit = nullptr;
    engine::Node* rabbitFigure = nullptr;
    engine::Camera* camera = nullptr;
    engine::AudioCue* giggle = nullptr;
    engine::AudioCue* hello = nullptr;

    // Where a touch counts as on a figure: a box about its feet, world units.
    struct Reach {
        engine::Vec2 halfSize;
        float lift;  // the box's centre above the feet
    };
    Reach girlReach{{0.8f, 1.75f}, 1.7f};
    Reach rabbitReach{{0.65f, 0.8f}, 0.75f};

    void onStart() override;
    void onUpdate() override;

private:
    static bool within(engine::Vec3 feet, const Reach& reach, engine::Vec3 at);
};

}  // namespace scenes
