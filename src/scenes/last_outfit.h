// The outfit the child last dressed the girl in, kept for the menu.
//
// The dress-up keeps only the outfit a play-through began with; the picks
// never reach the store. So when the six picks are done (the show begins),
// OutfitKeeper writes what the girl wears to "LastOutfit", one string
// "dress=dress4;skirt=skirt3;hair=hair2;acc=acc1;shoes=shoes2;face=face1;tint=3"
// (a missing part is left out). The menu dresses its girl from it, or, before
// the first finished dress-up, from the outfit the next play-through starts
// with ("Dress", "Skirt", "Hairs", "Color").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "characters.h"
#include "platform/core/controller.h"

namespace engine {
class PrefStore;
}

namespace scenes {

inline constexpr const char* kLastOutfitKey = "LastOutfit";

struct Outfit {
    std::string dress, skirt, hair, accessory, shoes, face;
    int tint = -1;  // palette index, -1: untouched
    bool operator==(const Outfit&) const = default;
};

// What the girl wears now (the first shown node of each category; the tint
// is the palette entry her skin carries, -1 when none matches).
Outfit outfitOf(const Girl& girl, const std::vector<engine::Color>& palette);
std::string formatOutfit(const Outfit& outfit);
Outfit parseOutfit(const std::string& text);  // unknown fields are skipped

// Puts `outfit` on `girl`: each named part alone in its category (the dress
// with its sleeves); an empty or unknown name leaves that category as it is.
void wearOutfit(const Girl& girl, const std::vector<engine::Color>& palette, const Outfit& outfit);

// The outfit the menu shows: "LastOutfit" when kept, else the start keys.
Outfit storedOutfit(const engine::PrefStore& store);

// Writes the girl's outfit to "LastOutfit" once per scene, the first frame
// `done` holds (the dress-up's picks are all made).
class OutfitKeeper : public engine::Controller {
public:
    Girl girl;
    std::vector<engine::Color> palette;
    std::function<bool()> done;
    void onUpdate() override;

private:
    bool kept_ = false;
};

}  // namespace scenes
