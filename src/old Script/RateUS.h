// The star-rating popup: a tap on a star fills the stars up to it and,
// 0.3 s later, opens the game's store page and hides the popup. Every star
// count ends on the store page.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

class RateUS : public engine::Controller {
  public:
    engine::ui::Image* s1 = nullptr;
    engine::ui::Image* s2 = nullptr;
    engine::ui::Image* s3 = nullptr;
    engine::ui::Image* s4 = nullptr;
    engine::ui::Image* s5 = nullptr;
    engine::AudioCue* nramlbtn = nullptr;
    engine::Sprite GoldStar;
    // From the settings file (store_page_url); empty opens nothing.
    std::string storePageUrl;

    // Bound to the five stars with i = 1..5.
    void Givestar(int i);
    void de();
};
