/*
 * Reads a girl's shown nodes into an Outfit of names plus a palette index, and puts such an Outfit
 * back on a girl. menuOutfit chooses between a kept Outfit and one built from the stored keys.
 * Reading and wearing need the same palette order, because only the tint's index is kept.
 */
#include "last_outfit.h"

#include <array>

#include "Scriptes/dress_sleeves.h"
#include "old Script/PrefKeys.h"
#include "platform/core/prefstore.h"

namespace scenes {

namespace {

constexpr std::array<const char*, 4> kColourNames{"col1", "col2", "col3", "col4"};

std::string firstShown(const std::vector<engine::Node*>& nodes) {
    for (const engine::Node* node : nodes)
        if (node && node->activeSelf()) return node->name();
    return {};
}

bool has(const std::vector<engine::Node*>& nodes, const std::string& name) {
    for (const engine::Node* node : nodes)
        if (node && node->name() == name) return true;
    return false;
}

// Shows the node called `name` alone, when there is one.
bool wear(const std::vector<engine::Node*>& nodes, const std::string& name) {
    // Checked before any node is switched: with an unknown name the loop below would hide the
    // whole category.
    if (name.empty() || !has(nodes, name)) return false;
    for (engine::Node* node : nodes)
        if (node) node->setActive(node->name() == name);
    return true;
}

// An index outside the list, such as -1, matches no node and so hides them all.
void showAt(const std::vector<engine::Node*>& nodes, int index) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]) nodes[i]->setActive(static_cast<int>(i) == index);
}

// Equal within 1e-4 a channel, so small float differences still match; alpha is ignored.
bool sameColour(engine::Color a, engine::Color b) {
    const auto near = [](float x, float y) { return x - y < 1e-4f && y - x < 1e-4f; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

}  // namespace

Outfit outfitOf(const Girl& girl, const std::vector<engine::Color>& palette) {
    Outfit o{firstShown(girl.dresses), firstShown(girl.skirts),      firstShown(girl.hairs),
             firstShown(girl.accessories), firstShown(girl.shoes), firstShown(girl.faces), -1};
    // The first skin part stands for the whole body, and the first matching palette entry wins.
    if (!girl.skin.empty() && girl.skin.front()) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (sameColour(girl.skin.front()->color, palette[i])) {
                o.tint = static_cast<int>(i);
                break;
            }
    }
    return o;
}

void wearOutfit(const Girl& girl, const std::vector<engine::Color>& palette, const Outfit& o) {
    // The sleeves follow only a dress that was really put on; one with no sleeve entry gets -1,
    // which hides all the sleeves.
    if (wear(girl.dresses, o.dress)) {
        const Sleeves* sleeves = sleevesOf(o.dress);
        showAt(girl.sleeveRightUpper, sleeves ? sleeves->upper : -1);
        showAt(girl.sleeveLeftUpper, sleeves ? sleeves->upper : -1);
        showAt(girl.sleeveRightLower, sleeves ? sleeves->lower : -1);
        showAt(girl.sleeveLeftLower, sleeves ? sleeves->lower : -1);
    }
    wear(girl.skirts, o.skirt);
    wear(girl.hairs, o.hair);
    wear(girl.accessories, o.accessory);
    wear(girl.shoes, o.shoes);
    wear(girl.faces, o.face);
    if (o.tint >= 0 && static_cast<std::size_t>(o.tint) < palette.size())
        for (engine::SpriteRenderer* part : girl.skin)
            if (part) part->color = palette[static_cast<std::size_t>(o.tint)];
}

Outfit storedOutfit(const engine::PrefStore& store) {
    Outfit o;
    o.dress = store.getString(PrefKeys::Dress);
    o.skirt = store.getString(PrefKeys::Skirt);
    o.hair = store.getString(PrefKeys::Hairs);
    const std::string colour = store.getString(PrefKeys::Color);
    // The position in the list becomes the tint, "col3" giving 2, so the names must keep the
    // palette's order. Accessory, shoes and face stay empty, and wearOutfit then leaves those
    // categories alone.
    for (std::size_t i = 0; i < kColourNames.size(); ++i)
        if (colour == kColourNames[i]) o.tint = static_cast<int>(i);
    // The body art is near-white and only looks like skin once tinted: before
    // the first dress-up (or with a damaged tint) she takes the first skin.
    if (o.tint < 0) o.tint = 0;
    return o;
}

Outfit menuOutfit(const std::optional<Outfit>& kept, const engine::PrefStore& store) {
    if (!kept) return storedOutfit(store);
    Outfit o = *kept;
    if (o.tint < 0) o.tint = 0;  // never untinted (see storedOutfit)
    return o;
}

void OutfitKeeper::onUpdate() {
    if (kept_ || !done || !done()) return;
    // Set even when `into` is null; after this, changes to the girl no longer reach the kept
    // outfit.
    kept_ = true;
    if (into) *into = outfitOf(girl, palette);
}

}  // namespace scenes
