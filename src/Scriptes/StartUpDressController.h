// The dress-up stage: the girl's wardrobe and tint, the six choice steps
// (hair, dress, skirt, accessory, shoes, expression) and the end step, the
// tap on a half of the stage, the reshuffle, the draw of the two offered
// items, the pick animation, the praise comments and the pet offer.
//
// Every public field is wired by the scene, except State, ClickAbles,
// rightclick and leftclick, which the controller sets while it runs. Only
// the dress, skirt, hair and tint are stored, and only at scene start: picks
// change what the girl wears, never the store.
//
// The draws never spin: a bubble with no acceptable item offers nothing, and
// the catalogues are checked (and the gaps logged) when the dress-up starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

class StartUpDressController : public engine::Controller {
public:
    using Nodes = std::vector<engine::Node*>;

    // The scene's dress-up controller; set at creation.
    static engine::Registry<StartUpDressController> instance;

    Nodes DressTop;
    Nodes DressRightArmtop;
    Nodes DressRighArmLower;
    Nodes DressLeftArmtop;
    Nodes DressLeftArmLower;
    Nodes Skirt;
    Nodes Shoes;
    Nodes Accsories;
    Nodes Hairs;
    Nodes Expersions;
    std::vector<engine::SpriteRenderer*> PArts;
    std::vector<engine::Color> colors;
    Nodes UIDress, UISkirt, UIExpersion, UIShoes, UIAccories, UIHair;
    Nodes UIDress2, UISkirt2, UIExpersion2, UIShoes2, UIAccories2, UIHair2;
    engine::AnimController* Rabbitan = nullptr;
    engine::AnimController* Characteran = nullptr;
    std::int32_t State = 0;
    engine::Particles* SmokePOp = nullptr;
    bool ClickAbles = false;
    engine::Node* ring1 = nullptr;
    engine::Node* ring2 = nullptr;
    engine::Node* Point = nullptr;
    Nodes AllRightSideItem;
    Nodes AllLeftSideItem;
    bool rightclick = false;
    bool leftclick = false;
    Nodes UIbuttons;
    engine::Node* RightBubble = nullptr;
    engine::Node* LeftBubble = nullptr;
    engine::Particles* RightExpo = nullptr;
    engine::Particles* LeftExpo = nullptr;
    engine::Node* temp = nullptr;
    engine::Node* bg1 = nullptr;
    engine::Node* bg2 = nullptr;
    engine::ui::Text* comment = nullptr;
    Nodes petbtns;
    engine::Node* petsui = nullptr;
    engine::AudioCue* wowsound = nullptr;
    engine::AudioCue* coolsound = nullptr;
    engine::AudioCue* amazingsound = nullptr;
    engine::AudioCue* awesomesound = nullptr;
    engine::AudioCue* uinormalsound = nullptr;
    engine::AudioCue* tapuileftorrightsound = nullptr;
    engine::AudioCue* dresstopsound = nullptr;
    // The camera that turns a tap into a world point; null: the scene's
    // main camera.
    engine::Camera* cam = nullptr;

    // Wardrobe and tint.
    void ChangeColor(engine::Color colors);
    void FindDress(const std::string& Name);
    void FindSKirt(const std::string& Name);
    void FindHair(const std::string& Name);
    void FindAsscrioes(const std::string& Name);
    void FindShoes(const std::string& Name);
    void FindExpression(const std::string& Name);
    void ResetArray(const Nodes& Elemts);
    void offall();
    void Choicebg();

    // Steps, reshuffle, comments, hand-over to the flash.
    void StateChange();
    void ReShafulStateChange();
    void delay();
    void ChoiceComment();
    void delayoff();
    bool IsPointerOverUIObject() const;

    // The pair draw.
    void PickSelected(const std::string& Name, const Nodes& elemts, const Nodes& elemts2);
    // prev < 0: the first bubble got nothing, only Name is excluded.
    void PickSelected2(const std::string& Name, int prev, const Nodes& elements1,
                       const Nodes& elements2);
    void ResetSeletecd(const std::string& name1, const std::string& name2, const Nodes& element1,
                       const Nodes& element2);
    void PicknoSelected(const Nodes& elemts, const Nodes& elemts2);
    void PicknoSelected2(int prev, const Nodes& elements1, const Nodes& elements2);
    void ResetnoSeletecd(const std::string& name1, const std::string& name2,
                         const Nodes& element1, const Nodes& element2);

    // The pick.
    void PickAnimation();

    // The pet offer.
    void Choicepet();
    void ClickPet(int nu);

    // Logs every catalogue too small for a pair (scene start runs it); true
    // when all six can always offer two items.
    bool checkCatalogues() const;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    // The draw of a step (1..6), as the step's start does it.
    void drawStep(int step);
    // The step's wear-by-name operation (1..6).
    void wear(int step, const std::string& name);
    // A uniform draw over the acceptable indices of `elements`, or none.
    std::optional<int> drawAmong(const Nodes& elements, const std::string* worn,
                                 const std::string* other);
    void randomOutfit();
    engine::Camera* mainCamera() const;

    // The frame whose tap a pet button took. The button hides itself when
    // pressed, before this frame's tap handling runs, so the pointer test
    // alone would no longer see it under the finger.
    long long petTapFrame_ = -1;
};
