// Shows the privacy consent popup at main-menu start for as long as the
// player has not accepted ("first_term_policy" reads 0; a missing key is
// written 0 first).
#pragma once

#include "platform/core/controller.h"

class load_privacy_firsttime : public engine::Controller {
  public:
    engine::Node* loadpolicyfirst = nullptr;

    void onStart() override;
};
