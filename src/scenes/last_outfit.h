// The outfit the child last dressed the girl in, kept for the menu.
//
// The dress-up keeps only the outfit a play-through began with; the picks
// never reach the store, and the game keeps nothing else there. So when the
// six picks are done (the show begins), OutfitKeeper keeps what the girl
// wears in memory for the rest of the launch. The menu dresses its girl from
// it, or, before this launch's first dress-up, from the outfit the stored
// keys describe ("Dress", "Skirt", "Hairs", "Color").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "characters.h"
#include "platform/core/controller.h"

namespace engine {
class PrefStore;
}

namespace scenes {

struct Outfit {
    std::string dress, skirt, hair, accessory, shoes, face;
    int tint = -1;  // palette index, -1: untouched
    bool operator==(const Outfit&) const = default;
};

// What the girl wears now (the first shown node of each category; the tint
// is the palette entry her skin carries, -1 when none matches).
Outfit outfitOf(const Girl& girl, const std::vector<engine::Color>& palette);

// Puts `outfit` on `girl`: each named part alone in its category (the dress
// with its sleeves); an empty or unknown name leaves that category as it is.
void wearOutfit(const Girl& girl, const std::vector<engine::Color>& palette, const Outfit& outfit);

// The outfit the stored keys describe (the one the next play-through starts
// with, or the last one began with).
Outfit storedOutfit(const engine::PrefStore& store);
// The outfit the menu shows: this launch's last one when there is one, else
// the stored one.
Outfit menuOutfit(const std::optional<Outfit>& kept, const engine::PrefStore& store);

// Keeps the girl's outfit in `into` once per scene, the first frame `done`
// holds (the dress-up's picks are all made).
class OutfitKeeper : public engine::Controller {
public:
    Girl girl;
    std::vector<engine::Color> palette;
    std::function<bool()> done;
    std::optional<Outfit>* into = nullptr;  // lives as long as the launch
    void onUpdate() override;

private:
    bool kept_ = false;
};

}  // namespace scenes
