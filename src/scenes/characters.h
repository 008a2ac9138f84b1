// The girl, the rabbit and the pets, assembled from their layered art, with
// their animation clips. The wardrobe arrays come back in the order the
// dress-up controller expects (item 0 of each category is the first-launch
// outfit).
#pragma once

#include <vector>

#include "builder.h"

namespace scenes {

struct Girl {
    engine::Node* group = nullptr;  // the character group the stage switch moves
    engine::Node* body = nullptr;   // the animated figure
    engine::AnimController* anim = nullptr;
    std::vector<engine::Node*> dresses, skirts, shoes, accessories, hairs, faces;
    std::vector<engine::Node*> sleeveRightUpper, sleeveRightLower, sleeveLeftUpper, sleeveLeftLower;
    std::vector<engine::SpriteRenderer*> skin;  // tinted body parts
};

// The skin tones "col1" .. "col4" (and one more, drawn at random only).
std::vector<engine::Color> skinPalette();

// Builds the girl under `parent` with her soles at the parent's origin.
Girl buildGirl(const N& parent);

struct Rabbit {
    engine::Node* root = nullptr;  // carries the AnimController and the bubble events
    engine::AnimController* anim = nullptr;
};
// The rabbit figure goes under `root` at `at`; its clips' events are the
// bubble operations (see dressup scene).
Rabbit buildRabbit(const N& root, engine::Vec2 at, float scale);

// A pet sprite node named "petN" (N = 1..6) with a gentle idle bounce clip,
// and a dance (the bool state "dance") that goes with the girl's.
engine::Node* buildPet(const N& parent, int number, const std::string& layer, int order);

// The show's friends dance along: a component on `stage` that, while the
// girl's "dance" flag is up, raises the same flag on the rabbit and the pets
// (the rabbit learns the dance here), and plays all their dances at the
// tempo of the dance music that is playing, so every move lands on its beat.
void danceAlong(const N& stage, const Girl& girl, const Rabbit& rabbit, const std::vector<engine::Node*>& pets);

// The dance music's tempo in beats a minute (the dance clips are written at
// 120): by the clip's name, 120 for one it does not know.
float danceTempo(const std::string& clip);

// How far into the girl's pointing reaction the chosen item sets off
// (PassFunc2), in seconds: soon enough to feel like the tap's own answer.
inline constexpr float kPickHandOff = 0.12f;

// Counts of each category the art provides.
inline constexpr int kHairs = 5, kDresses = 9, kSkirts = 5, kShoes = 3, kAccessories = 3,
                     kFaces = 3, kPets = 6;

}  // namespace scenes
