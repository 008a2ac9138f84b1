/*
 * Carries out the privacy buttons of the menu. The policy link goes through openSettingsUrl, which
 * decides whether it may open, while accepting and reopening act on the popup node; the click
 * sound is optional.
 */
#include "MianMEn.h"

#include "GameSettings.h"
#include "PrefKeys.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"

void MianMEn::click() {
    if (normalbt) normalbt->play();
}

void MianMEn::VisitUs() {
    click();
    openSettingsUrl(world().services().device, privacyPolicyUrl, "privacy-policy");
}

void MianMEn::AcceptUs() {
    click();
    // Stored before the popup is touched, so the consent is kept even when there is no popup to
    // hide.
    prefs().setInt(PrefKeys::FirstTermPolicy, 1);
    if (PRicvacy) {
        PRicvacy->setActive(false);
    } else {
        engine::log::warning("menu: no privacy popup to hide");
    }
}

void MianMEn::OpenPrivacy() {
    click();
    if (PRicvacy) {
        PRicvacy->setActive(true);
    } else {
        engine::log::warning("menu: no privacy popup to show");
    }
}
