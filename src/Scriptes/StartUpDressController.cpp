/*
 * Runs the dress-up scene: it restores or draws a starting outfit, then goes through the choices
 * numbered in State, from hair at 1 to expression at 6, and hands over to the flash at 7.
 * StateChange opens a step and draws two differently named items, one per bubble. onUpdate turns a
 * tap into a side, PickAnimation flies that side's item to the step's icon, and the end of the
 * icon's pulse raises State and calls StateChange again. ClickAbles gates both the taps and the
 * reshuffle. Bubbles, wardrobe and store are matched by node name alone.
 */
#include "StartUpDressController.h"

#include <array>
#include <cstdint>

#include "AdsScripts/AdsManager.h"
#include "Switchsce.h"
#include "dress_sleeves.h"
#include "old Script/CameraShake.h"
#include "old Script/Game_level_menu_controller.h"
#include "old Script/PrefKeys.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"

engine::Registry<StartUpDressController> StartUpDressController::instance;

namespace {

using Nodes = StartUpDressController::Nodes;

// Gives null for an index outside the list as well as for an empty slot, so callers can pass -1
// for "nothing drawn", or index a list the scene left short, without a check of their own.
engine::Node* at(const Nodes& nodes, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= nodes.size()) return nullptr;
    return nodes[static_cast<std::size_t>(index)];
}

// An empty result stands for "no such node". Passed on to one of the Find methods, it matches no
// named node, so that category ends up with nothing shown.
std::string nameAt(const Nodes& nodes, int index) {
    engine::Node* node = at(nodes, index);
    return node ? node->name() : std::string();
}

void setActive(engine::Node* node, bool active) {
    if (node) node->setActive(active);
}

void play(engine::AudioCue* cue) {
    if (cue) cue->play();
}

void play(engine::Particles* particles) {
    if (particles) particles->play();
}

// Exactly the nodes called `name` show; with no name, none does.
void showOnly(const Nodes& nodes, const std::string* name) {
    for (engine::Node* node : nodes)
        if (node) node->setActive(name != nullptr && node->name() == *name);
}

// Only turns the child on. The step icons rely on a fixed child order: child 1 shows when the step
// opens, child 2 when a pick lands, and child 5 is the badge that is pulsed.
void showChild(engine::Node* node, std::size_t index) {
    if (!node) return;
    if (engine::Node* child = node->child(index)) child->setActive(true);
}

int width(const Nodes& nodes) { return static_cast<int>(nodes.size()); }

// Whether any node of a bubble list is on: the pick takes the first one.
bool anyActive(const Nodes& nodes) {
    for (const engine::Node* node : nodes)
        if (node && node->activeSelf()) return true;
    return false;
}

// A stored count brought back into the range its rule counts in (0 ..
// every - 1), as the count modulo `every`: a damaged or edited file may hold
// anything, and a count that never meets its rule would stop its adverts for
// good (and one at the top of int would overflow). Said once: the count put
// back is stored.
int countInRange(engine::PrefStore& store, const char* key, int every) {
    const std::int64_t stored = store.getInt(key);
    if (stored >= 0 && stored < every) return static_cast<int>(stored);
    // In C++ the remainder of a negative number is zero or negative, so `every` is added before
    // the second remainder. With every = 3, a stored -1 gives (-1 + 3) % 3 = 2, and a stored 7
    // gives (1 + 3) % 3 = 1.
    const int kept = static_cast<int>((stored % every + every) % every);
    engine::log::warning("dress-up: the stored ", key, " was ", stored, ", outside 0 to ", every - 1,
                         "; counting on from ", kept);
    store.setInt(key, kept);
    return kept;
}

// The colour names of the store, for palette entries 0..3.
constexpr std::array<const char*, 4> kColourNames{"col1", "col2", "col3", "col4"};

}  // namespace

void StartUpDressController::onCreate() { instance.set(this); }

// ---------------------------------------------------------------- scene start

void StartUpDressController::onStart() {
    // Two stored marks choose the outfit. Without FirstTime the first items are put on; while it
    // is Yes the stored outfit comes back; after that Complete decides, No restoring the stored
    // outfit with its tint and a missing or different value drawing a new one.
    engine::PrefStore& store = prefs();
    if (!store.hasKey(PrefKeys::Countop)) store.setInt(PrefKeys::Countop, 0);
    if (!store.hasKey(PrefKeys::Countch)) store.setInt(PrefKeys::Countch, 0);
    // Called for the repair alone, so the results are dropped: ReShafulStateChange and ClickPet
    // read the counts from the store again.
    countInRange(store, PrefKeys::Countop, 3);
    countInRange(store, PrefKeys::Countch, 2);

    rightclick = false;
    leftclick = false;
    ClickAbles = false;
    State = 1;

    if (!store.hasKey(PrefKeys::FirstTime)) {
        // First launch: the scene's first dress, skirt and hair, first colour.
        store.setString(PrefKeys::FirstTime, PrefKeys::Yes);
        setActive(at(DressTop, 0), true);
        setActive(at(Skirt, 0), true);
        setActive(at(Hairs, 0), true);
        // The names are stored so that the next start can find the same nodes again by name.
        // Renaming a wardrobe node in the scene therefore breaks the link to outfits already
        // stored.
        store.setString(PrefKeys::Dress, nameAt(DressTop, 0));
        store.setString(PrefKeys::Skirt, nameAt(Skirt, 0));
        store.setString(PrefKeys::Hairs, nameAt(Hairs, 0));
        if (!colors.empty()) ChangeColor(colors[0]);
        store.setString(PrefKeys::Color, kColourNames[0]);
    } else if (store.getString(PrefKeys::FirstTime) == PrefKeys::Yes) {
        // Until the first play-through is finished: the outfit, never the tint.
        FindDress(store.getString(PrefKeys::Dress));
        FindSKirt(store.getString(PrefKeys::Skirt));
        FindHair(store.getString(PrefKeys::Hairs));
    } else if (!store.hasKey(PrefKeys::Complete)) {
        // Complete is set to No along with the new draw, so the next start takes the restoring
        // branch and shows this same outfit until the mark changes.
        store.setString(PrefKeys::Complete, PrefKeys::No);
        randomOutfit();
    } else if (store.getString(PrefKeys::Complete) == PrefKeys::No) {
        FindDress(store.getString(PrefKeys::Dress));
        FindSKirt(store.getString(PrefKeys::Skirt));
        FindHair(store.getString(PrefKeys::Hairs));
        const std::string colour = store.getString(PrefKeys::Color);
        // The position of the stored name is the palette index, so "col3" tints with colors[2]. A
        // stored name that is not among the four leaves the tint as the scene has it.
        for (std::size_t i = 0; i < kColourNames.size(); ++i) {
            if (colour != kColourNames[i]) continue;
            if (i < colors.size())
                ChangeColor(colors[i]);
            else
                engine::log::error("dress-up: the palette has no colour for \"", colour, "\"");
        }
    } else {
        randomOutfit();
        store.setString(PrefKeys::Complete, PrefKeys::No);
    }

    // The worn names are settled now, so the catalogues can be judged.
    checkCatalogues();

    // State is already 1 here, so the delayed call opens the hair step. Until then ClickAbles is
    // false and taps on the stage are ignored.
    callLater(&StartUpDressController::StateChange, 1.0f);
    Choicebg();
}

// Draws dress, skirt, hair and tint independently of each other, puts them on and stores them. The
// upper bound of randomInt is exclusive, so a drawn number is a valid index whenever the list has
// entries; for an empty list the name is empty, and that is what gets stored.
void StartUpDressController::randomOutfit() {
    const int a = randomInt(0, width(DressTop));
    const int b = randomInt(0, width(Skirt));
    const int h = randomInt(0, width(Hairs));
    const int d = randomInt(0, static_cast<int>(colors.size()));
    const std::string dress = nameAt(DressTop, a);
    const std::string skirt = nameAt(Skirt, b);
    const std::string hair = nameAt(Hairs, h);
    FindDress(dress);
    FindSKirt(skirt);
    FindHair(hair);
    if (static_cast<std::size_t>(d) < colors.size()) ChangeColor(colors[static_cast<std::size_t>(d)]);
    engine::PrefStore& store = prefs();
    store.setString(PrefKeys::Dress, dress);
    store.setString(PrefKeys::Skirt, skirt);
    store.setString(PrefKeys::Hairs, hair);
    // Only the first four colours have a stored name; a later one keeps the
    // earlier "Color".
    if (d >= 0 && static_cast<std::size_t>(d) < kColourNames.size())
        store.setString(PrefKeys::Color, kColourNames[static_cast<std::size_t>(d)]);
}

// ---------------------------------------------------------------- wardrobe

void StartUpDressController::ChangeColor(engine::Color colour) {
    // The tint goes to each listed body part, and a null entry is passed over. Nothing is stored
    // here: callers that want the colour back at the next start must write its name themselves.
    for (engine::SpriteRenderer* part : PArts)
        if (part) part->color = colour;
}

void StartUpDressController::FindDress(const std::string& Name) {
    // The sleeves are separate nodes that are only switched on below, so all four lists are
    // cleared first; otherwise the sleeves of the previous dress would stay on the arms. An
    // unknown name therefore leaves the girl with neither dress nor sleeves.
    ResetArray(DressRightArmtop);
    ResetArray(DressLeftArmtop);
    ResetArray(DressRighArmLower);
    ResetArray(DressLeftArmLower);
    for (engine::Node* dress : DressTop) {
        if (!dress) continue;
        if (dress->name() != Name) {
            dress->setActive(false);
            continue;
        }
        dress->setActive(true);
        // The table ties a dress name to sleeve indices, and the same index serves the right and
        // the left arm. A negative `lower` means the dress has no lower sleeve. A dress without a
        // row in the table gets no sleeves at all.
        for (const Sleeves& sleeves : kSleeves) {
            if (Name != sleeves.dress) continue;
            setActive(at(DressRightArmtop, sleeves.upper), true);
            setActive(at(DressLeftArmtop, sleeves.upper), true);
            if (sleeves.lower >= 0) {
                setActive(at(DressRighArmLower, sleeves.lower), true);
                setActive(at(DressLeftArmLower, sleeves.lower), true);
            }
        }
    }
}

void StartUpDressController::FindSKirt(const std::string& Name) { showOnly(Skirt, &Name); }
void StartUpDressController::FindHair(const std::string& Name) { showOnly(Hairs, &Name); }
void StartUpDressController::FindAsscrioes(const std::string& Name) { showOnly(Accsories, &Name); }
void StartUpDressController::FindShoes(const std::string& Name) { showOnly(Shoes, &Name); }
void StartUpDressController::FindExpression(const std::string& Name) {
    showOnly(Expersions, &Name);
}

void StartUpDressController::ResetArray(const Nodes& Elemts) {
    for (engine::Node* node : Elemts) setActive(node, false);
}

// Clears the bubble items of all six categories, not just the current one. It has to run before a
// draw, because drawAmong passes over active nodes and an item left on would drop out of the
// choice.
void StartUpDressController::offall() {
    ResetArray(UIHair);
    ResetArray(UIHair2);
    ResetArray(UIDress);
    ResetArray(UIDress2);
    ResetArray(UISkirt);
    ResetArray(UISkirt2);
    ResetArray(UIAccories);
    ResetArray(UIAccories2);
    ResetArray(UIShoes);
    ResetArray(UIShoes2);
    ResetArray(UIExpersion);
    ResetArray(UIExpersion2);
}

void StartUpDressController::Choicebg() {
    // The upper bound is exclusive, so r is 1 or 2 and one of the two backgrounds shows while the
    // other is hidden.
    const int r = randomInt(1, 3);
    setActive(bg1, r == 1);
    setActive(bg2, r == 2);
}

// The step numbers here must stay in line with those in drawStep and with the order of UIbuttons,
// where step n has its icon at n - 1. Moving a category in one place only would dress the girl
// with names from another category.
void StartUpDressController::wear(int step, const std::string& name) {
    switch (step) {
        case 1: FindHair(name); break;
        case 2: FindDress(name); break;
        case 3: FindSKirt(name); break;
        case 4: FindAsscrioes(name); break;
        case 5: FindShoes(name); break;
        case 6: FindExpression(name); break;
        default: break;
    }
}

// ---------------------------------------------------------------- steps

void StartUpDressController::drawStep(int step) {
    // Steps 1 to 3 leave out the stored name, so the outfit she started with is not offered again.
    // The store does not follow the picks, so a reshuffle excludes the same name as the first
    // draw. Steps 4 to 6 have no stored name to exclude.
    switch (step) {
        case 1: PickSelected(prefs().getString(PrefKeys::Hairs), UIHair, UIHair2); break;
        case 2: PickSelected(prefs().getString(PrefKeys::Dress), UIDress, UIDress2); break;
        case 3: PickSelected(prefs().getString(PrefKeys::Skirt), UISkirt, UISkirt2); break;
        case 4: PicknoSelected(UIAccories, UIAccories2); break;
        case 5: PicknoSelected(UIShoes, UIShoes2); break;
        case 6: PicknoSelected(UIExpersion, UIExpersion2); break;
        default: break;
    }
}

// Opens the step State points at: rings off, old bubble items off, icon marked, taps closed, then
// the new pair drawn. State must be set before the call. At 7 there is no pair, only a half-second
// wait before the flash; any other number just hides the rings.
void StartUpDressController::StateChange() {
    setActive(ring1, false);
    setActive(ring2, false);
    if (State == 1) {
        offall();
        showChild(at(UIbuttons, 0), 1);
        ClickAbles = false;
        if (Rabbitan) Rabbitan->setTrigger("action2");
        drawStep(1);
    } else if (State >= 2 && State <= 6) {
        // The pet offer comes up once, as the skirt step opens, beside the regular pair of that
        // step.
        if (State == 3) Choicepet();
        // The show comes after this step: its pictures are made meanwhile.
        if (State == 6) Switchsce::instance.call("warmShow", [](Switchsce& show) { show.warmShow(); });
        showChild(at(UIbuttons, State - 1), 1);
        offall();
        ClickAbles = false;
        if (Rabbitan) Rabbitan->setTrigger("action");
        drawStep(State);
    } else if (State == 7) {
        offall();
        ClickAbles = false;
        callLater(&StartUpDressController::delay, 0.5f);
    }
}

void StartUpDressController::ReShafulStateChange() {
    // A press while the taps are closed is dropped before it is counted, so repeated presses
    // during the redraw do not bring the next advert closer.
    if (!ClickAbles) return;
    engine::PrefStore& store = prefs();
    // The count goes 0, 1, 2 and on the third accepted press reaches 3, which asks for the advert
    // and puts 0 back, so the value kept between presses stays within 0 to 2.
    store.setInt(PrefKeys::Countop, countInRange(store, PrefKeys::Countop, 3) + 1);
    if (store.getInt(PrefKeys::Countop) == 3) {
        // Every third reshuffle asks for an interstitial (skipped and logged
        // when no ads manager is around).
        store.setInt(PrefKeys::Countop, 0);
        showInterstitial();
    }
    play(uinormalsound);
    setActive(ring1, false);
    setActive(ring2, false);
    // The step is copied so that the delayed draw below serves the step the button was pressed in,
    // whatever State holds by the time the tween ends.
    const int step = State;
    if (step == 1) {
        offall();
        showChild(at(UIbuttons, 0), 1);
    } else if (step >= 2 && step <= 6) {
        showChild(at(UIbuttons, step - 1), 1);
        offall();
    } else {
        return;
    }
    // Closed until the new pair is ready: for the next 0.3 s the bubbles are empty, and a tap or a
    // second reshuffle would act on nothing.
    ClickAbles = false;
    if (Rabbitan) Rabbitan->setTrigger("action");
    if (!temp) {
        engine::log::error("dress-up: no temp node to time the reshuffle; drawing at once");
        drawStep(step);
        return;
    }
    // The tween only times the 0.3 s before the new pair; the pet is not
    // offered again.
    tweenScaleX(*temp, 1.0f, 0.3f).onComplete([this, step] { drawStep(step); });
}

void StartUpDressController::delay() {
    Switchsce::instance.call("StartFlash", [](Switchsce& flash) { flash.StartFlash(); });
}

void StartUpDressController::ChoiceComment() {
    struct Line {
        engine::AudioCue* sound;
        const char* text;
    };
    const Line lines[] = {{coolsound, "COOl"},
                          {wowsound, "WoW"},
                          {awesomesound, "Awesome"},
                          {amazingsound, "AMAZING"}};
    // r runs from 0 to 6. Values 1 to 4 pick a line, so 3 gives lines[2], "Awesome"; 0, 5 and 6
    // stay silent and hide a comment still showing. Praise thus follows about four picks in seven.
    const int r = randomInt(0, 7);
    if (r >= 1 && r <= 4) {
        const Line& line = lines[r - 1];
        play(line.sound);
        if (comment) {
            comment->node().setActive(true);
            comment->text = line.text;
        }
        // Never cancelled: an earlier pending hide may cut a newer comment short.
        callLater(&StartUpDressController::delayoff, 4.0f);
    } else if (comment) {
        comment->node().setActive(false);
    }
}

void StartUpDressController::delayoff() {
    if (comment) comment->node().setActive(false);
}

bool StartUpDressController::IsPointerOverUIObject() const {
    // The second test keeps a press on a pet button from also counting as a tap on the stage
    // behind it. petTapFrame_ starts at -1, which matches no frame number.
    return engine::ui::pointerOverWidget(world()) || petTapFrame_ == time().frameCount;
}

engine::Camera* StartUpDressController::mainCamera() const {
    // A wired camera wins without a search. Otherwise the first active camera marked as main is
    // taken; the walk visits the remaining nodes too, so the early return inside it keeps a later
    // match from replacing the first.
    if (cam) return cam;
    engine::Camera* found = nullptr;
    world().forEachNode([&found](engine::Node& node) {
        if (found) return;
        engine::Camera* camera = node.get<engine::Camera>();
        if (camera && camera->isMain && node.activeInHierarchy()) found = camera;
    });
    return found;
}

void StartUpDressController::onUpdate() {
    // Turns a press into a choice of side. The cheap gates come first, and a press stopped by any
    // of them changes nothing, so the player can simply tap again.
    if (!input().pointerDown) return;
    if (!ClickAbles) return;
    if (Game_level_menu_controller::check_pause_is_true) return;
    if (IsPointerOverUIObject()) return;

    engine::Camera* camera = mainCamera();
    if (!camera || !Point) {
        engine::log::error("dress-up: a tap needs the main camera and the divider Point");
        return;
    }
    const engine::Vec2 screen = input().pointerPosition;
    // Only the x values are compared, in world units, so the divider may stand anywhere on the
    // stage and the height of the tap does not matter.
    const float p = camera->screenToWorldPoint({screen.x, screen.y, 0}).x;
    const float d = Point->worldPosition().x;

    // A side whose bubble got nothing (a catalogue too small for a pair) has
    // nothing to pick: the tap does nothing and the taps stay open, or the
    // step could never be answered nor reshuffled.
    const bool right = p > d;
    if (!anyActive(right ? AllRightSideItem : AllLeftSideItem)) return;

    // One tap per pair: closing the gate here stops a second tap from switching the side while the
    // character's animation for the first one runs. PickAnimation later reads rightclick to know
    // which bubble was chosen.
    ClickAbles = false;
    if (right) {
        engine::log::debug("Right Click");
        if (Characteran) Characteran->setTrigger("right");
        rightclick = true;
        leftclick = false;
    } else {
        // A tap exactly on the divider counts as left.
        engine::log::debug("Left Click");
        if (Characteran) Characteran->setTrigger("left");
        rightclick = false;
        leftclick = true;
    }
}

// ---------------------------------------------------------------- pair draw

std::optional<int> StartUpDressController::drawAmong(const Nodes& elements,
                                                     const std::string* worn,
                                                     const std::string* other) {
    // Uniform over the acceptable nodes, as drawing again until one fits
    // would be, but always over.
    std::vector<int> acceptable;
    // Collects indices into the full list rather than nodes, since callers need the position. With
    // A, B and C all off and A worn, the acceptable indices are 1 and 2, each drawn half of the
    // time.
    for (int i = 0; i < width(elements); ++i) {
        const engine::Node* node = elements[static_cast<std::size_t>(i)];
        if (!node || node->activeSelf()) continue;
        if (worn && node->name() == *worn) continue;
        if (other && node->name() == *other) continue;
        acceptable.push_back(i);
    }
    if (acceptable.empty()) return std::nullopt;
    return acceptable[static_cast<std::size_t>(randomInt(0, static_cast<int>(acceptable.size())))];
}

void StartUpDressController::PickSelected(const std::string& Name, const Nodes& elemts,
                                          const Nodes& elemts2) {
    // Offers a pair that avoids the worn item. If the first bubble finds nothing, -1 is passed on,
    // so the second bubble is still drawn and one choice can remain.
    const std::optional<int> a = drawAmong(elemts, &Name, nullptr);
    if (a) {
        elemts[static_cast<std::size_t>(*a)]->setActive(true);
    } else {
        engine::log::warning("dress-up: nothing to offer in the first bubble (all but \"", Name,
                             "\" missing)");
    }
    PickSelected2(Name, a.value_or(-1), elemts, elemts2);
}

void StartUpDressController::PickSelected2(const std::string& Name, int prev,
                                           const Nodes& elements1, const Nodes& elements2) {
    engine::Node* first = at(elements1, prev);
    const std::string firstName = first ? first->name() : std::string();
    // The exclusion goes by name because the two lists hold separate nodes for the same item. With
    // A worn and B in the first bubble, the second cannot offer A or B; from A, B and C it has to
    // take C.
    const std::optional<int> b = drawAmong(elements2, &Name, first ? &firstName : nullptr);
    if (b) {
        elements2[static_cast<std::size_t>(*b)]->setActive(true);
    } else {
        engine::log::warning("dress-up: nothing to offer in the second bubble");
    }
    if (first && b) {
        ResetSeletecd(firstName, elements2[static_cast<std::size_t>(*b)]->name(), elements1,
                      elements2);
        return;
    }
    const std::string secondName = b ? elements2[static_cast<std::size_t>(*b)]->name() : "";
    // Reached when at least one bubble came up empty. A null name switches that whole list off,
    // while the bubble that did get an item keeps just that one.
    showOnly(elements1, first ? &firstName : nullptr);
    showOnly(elements2, b ? &secondName : nullptr);
}

void StartUpDressController::ResetSeletecd(const std::string& name1, const std::string& name2,
                                           const Nodes& element1, const Nodes& element2) {
    showOnly(element1, &name1);
    showOnly(element2, &name2);
}

void StartUpDressController::PicknoSelected(const Nodes& elemts, const Nodes& elemts2) {
    // The same pair draw for categories with no stored item: the first bubble may offer anything
    // that is off, and the second anything not sharing the first one's name.
    const std::optional<int> a = drawAmong(elemts, nullptr, nullptr);
    if (a) {
        elemts[static_cast<std::size_t>(*a)]->setActive(true);
    } else {
        engine::log::warning("dress-up: nothing to offer in the first bubble");
    }
    PicknoSelected2(a.value_or(-1), elemts, elemts2);
}

void StartUpDressController::PicknoSelected2(int prev, const Nodes& elements1,
                                             const Nodes& elements2) {
    engine::Node* first = at(elements1, prev);
    const std::string firstName = first ? first->name() : std::string();
    const std::optional<int> b = drawAmong(elements2, nullptr, first ? &firstName : nullptr);
    if (b) {
        elements2[static_cast<std::size_t>(*b)]->setActive(true);
    } else {
        engine::log::warning("dress-up: nothing to offer in the second bubble");
    }
    if (first && b) {
        ResetnoSeletecd(firstName, elements2[static_cast<std::size_t>(*b)]->name(), elements1,
                        elements2);
        return;
    }
    const std::string secondName = b ? elements2[static_cast<std::size_t>(*b)]->name() : "";
    showOnly(elements1, first ? &firstName : nullptr);
    showOnly(elements2, b ? &secondName : nullptr);
}

void StartUpDressController::ResetnoSeletecd(const std::string& name1, const std::string& name2,
                                             const Nodes& element1, const Nodes& element2) {
    showOnly(element1, &name1);
    showOnly(element2, &name2);
}

// Tries each item the first bubble could offer and asks whether the second would still have a
// partner for it. It reads names only, not which nodes are on, and changes nothing in the scene.
bool StartUpDressController::checkCatalogues() const {
    struct Catalogue {
        const char* category;
        const char* firstName;
        const Nodes* first;
        const char* secondName;
        const Nodes* second;
        const char* wornKey;  // null: nothing is excluded
    };
    const Catalogue catalogues[] = {
        {"hair", "UIHair", &UIHair, "UIHair2", &UIHair2, PrefKeys::Hairs},
        {"dress", "UIDress", &UIDress, "UIDress2", &UIDress2, PrefKeys::Dress},
        {"skirt", "UISkirt", &UISkirt, "UISkirt2", &UISkirt2, PrefKeys::Skirt},
        {"accessory", "UIAccories", &UIAccories, "UIAccories2", &UIAccories2, nullptr},
        {"shoes", "UIShoes", &UIShoes, "UIShoes2", &UIShoes2, nullptr},
        {"expression", "UIExpersion", &UIExpersion, "UIExpersion2", &UIExpersion2, nullptr},
    };
    bool allGood = true;
    for (const Catalogue& c : catalogues) {
        const std::string worn = c.wornKey ? prefs().getString(c.wornKey) : std::string();
        const auto excluded = [&](const engine::Node* node, const std::string* other) {
            if (!node) return true;
            if (c.wornKey && node->name() == worn) return true;
            return other && node->name() == *other;
        };
        const std::string besides =
            c.wornKey ? " besides the worn \"" + worn + "\"" : std::string();
        bool firstOffers = false;
        std::string missing;
        for (const engine::Node* node : *c.first) {
            if (excluded(node, nullptr)) continue;
            firstOffers = true;
            bool secondOffers = false;
            for (const engine::Node* other : *c.second)
                if (!excluded(other, &node->name())) secondOffers = true;
            // Only the first gap of a category is kept, so each category logs at most one line.
            // With A worn, A and B in the second list and B in the first, the gap reported is the
            // one beside B.
            if (!secondOffers && missing.empty()) {
                missing = std::string(c.secondName) + " has no item to offer beside \"" +
                          node->name() + "\"" + (c.wornKey ? " and the worn \"" + worn + "\"" : "");
            }
        }
        if (!firstOffers)
            missing = std::string(c.firstName) + " has no item to offer" + besides;
        if (missing.empty()) continue;
        allGood = false;
        engine::log::error("dress-up catalogue \"", c.category, "\" is too small: ", missing,
                           "; that bubble will offer nothing");
    }
    return allGood;
}

// ---------------------------------------------------------------- the pick

void StartUpDressController::PickAnimation() {
    // Everything follows from the side the tap chose: right uses ring1, RightBubble and RightExpo,
    // left their counterparts. The first active item of that side's list is the pick, so exactly
    // the offered item should be on there; with none on, nothing happens.
    const bool right = rightclick;
    const Nodes& side = right ? AllRightSideItem : AllLeftSideItem;
    engine::Node* bubble = right ? RightBubble : LeftBubble;
    engine::Node* ring = right ? ring1 : ring2;
    engine::Particles* burst = right ? RightExpo : LeftExpo;

    int i = -1;
    for (int k = 0; k < width(side); ++k) {
        if (side[static_cast<std::size_t>(k)] && side[static_cast<std::size_t>(k)]->activeSelf()) {
            i = k;
            break;
        }
    }
    if (i < 0) return;
    engine::Node& picked = *side[static_cast<std::size_t>(i)];

    play(tapuileftorrightsound);
    const engine::Vec3 from = bubble ? bubble->worldPosition() : picked.worldPosition();
    // A copy flies so that the listed item stays in place and can be offered again in a later
    // draw. The raised sorting order is there to draw it in front during the flight.
    engine::Node& copy = picked.cloneAt(from);
    if (auto* sprite = copy.get<engine::SpriteRenderer>()) {
        sprite->sortingLayer = "Ui particles";
        sprite->sortingOrder = 25;
    }
    if (bubble) tweenScale(*bubble, {0, 0, 0}, 0.2f);
    setActive(ring, false);
    play(burst);
    shakeCamera(0.5f, 0.4f);

    // Outside the six choice steps the copy stays where it was made.
    if (State < 1 || State > 6) return;
    // Step, side and index are copied into the callback, because State and rightclick may hold
    // other values when the flight ends 0.4 s later.
    const int step = State;
    engine::Node* icon = at(UIbuttons, step - 1);
    if (!icon) return;

    // Held weakly since the copy may be gone before the landing; the handle then gives null and
    // the destroy is skipped.
    engine::Weak<engine::Node> flying = copy.weak();
    tweenPosition(copy, icon->worldPosition(), 0.4f).onComplete([this, right, i, step, icon,
                                                                  flying] {
        play(dresstopsound);
        if (engine::Node* landed = flying.get()) landed->destroy();
        play(SmokePOp);
        shakeCamera(0.5f, 0.4f);
        // The item in the bubble list is worn, never the copy.
        const Nodes& list = right ? AllRightSideItem : AllLeftSideItem;
        // The bubble item and the wardrobe node must carry the same name, as the item is looked up
        // by name in the wardrobe list of this step.
        wear(step, nameAt(list, i));
        ChoiceComment();
        showChild(icon, 2);

        // Pulse A on the icon's child 5 advances the step when it ends.
        if (engine::Node* badge = icon->child(5)) {
            // Three tweens of 0.12 s follow the 0.4 s flight, so the next step opens about 0.76 s
            // after the pick. State is raised only here, so every step icon needs its child 5.
            tweenScale(*badge, {1.2f, 1.2f, 0}, 0.12f).onComplete([this, badge] {
                tweenScale(*badge, {0.9f, 0.9f, 0}, 0.12f).onComplete([this, badge] {
                    tweenScale(*badge, {1, 1, 0}, 0.12f).onComplete([this] {
                        State += 1;
                        StateChange();
                    });
                });
            });
        }
        // Pulse B on the icon itself, side by side; nothing follows it.
        tweenScale(*icon, {1.2f, 1.2f, 0}, 0.12f).onComplete([this, icon] {
            tweenScale(*icon, {0.9f, 0.9f, 0}, 0.12f).onComplete([this, icon] {
                tweenScale(*icon, {1, 1, 0}, 0.12f);
            });
        });
    });
}

// ---------------------------------------------------------------- pets

void StartUpDressController::Choicepet() {
    if (petbtns.empty()) {
        engine::log::error("dress-up: no pet buttons to offer");
        return;
    }
    // One button is drawn from the list and slides to local x = 0, so its starting place in the
    // scene decides which side it comes in from.
    engine::Node* button = at(petbtns, randomInt(0, width(petbtns)));
    if (!button) return;
    button->setActive(true);
    tweenLocalX(*button, 0.0f, 0.2f);
}

void StartUpDressController::ClickPet(int nu) {
    // Noted before ResetArray hides the buttons below, so that onUpdate in this same frame still
    // knows the press was taken.
    petTapFrame_ = time().frameCount;
    play(uinormalsound);
    engine::PrefStore& store = prefs();
    // With a stored 1 this pick makes 2, asks for the advert and stores 0; with a stored 0 it only
    // stores 1.
    store.setInt(PrefKeys::Countch, countInRange(store, PrefKeys::Countch, 2) + 1);
    if (store.getInt(PrefKeys::Countch) == 2) {
        // Every second pet pick asks for an interstitial.
        store.setInt(PrefKeys::Countch, 0);
        showInterstitial();
    }
    store.setInt(PrefKeys::Petnu, nu);
    ResetArray(petbtns);
    // Pets are numbered from 1 but the panel's children from 0, so pet 3 shows child 2. The number
    // is stored before this check, and the buttons are hidden in either case.
    if (nu < 1 || nu > 6 || !petsui) return;
    showChild(petsui, static_cast<std::size_t>(nu - 1));
    engine::Node* panel = petsui;
    tweenScale(*panel, {1.2f, 1.2f, 0}, 0.12f).onComplete([this, panel] {
        tweenScale(*panel, {0.9f, 0.9f, 0}, 0.12f).onComplete([this, panel] {
            tweenScale(*panel, {1, 1, 0}, 0.12f);
        });
    });
}
