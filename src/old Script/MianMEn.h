// The main menu's privacy actions, bound to its buttons: open the policy
// page, accept, reopen the popup. Each plays the click first.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/controller.h"

class MianMEn : public engine::Controller {
  public:
    engine::Node* PRicvacy = nullptr;
    engine::AudioCue* normalbt = nullptr;
    // From the settings file (privacy_policy_url); empty opens nothing.
    std::string privacyPolicyUrl;

    void VisitUs();
    void AcceptUs();
    void OpenPrivacy();

  private:
    void click();
};
