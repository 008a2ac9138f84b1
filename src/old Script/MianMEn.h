// The main menu's privacy actions, bound to its buttons: open the policy
// (the game's own notice, or the page the settings name in its place),
// accept, reopen the popup, close the notice. Each plays the click first.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/controller.h"

class MianMEn : public engine::Controller {
  public:
    engine::Node* PRicvacy = nullptr;
    engine::AudioCue* normalbt = nullptr;
    // From the settings file (privacy_policy_url): a policy page that takes
    // the place of the notice below; empty keeps the notice.
    std::string privacyPolicyUrl;
    // The game's own privacy notice, shown once a grown-up has passed the
    // device's check.
    engine::Node* PrivacyNotice = nullptr;

    void VisitUs();
    void AcceptUs();
    void OpenPrivacy();
    void CloseNotice();

  private:
    void click();
};
