/*
 * Shows and hides the privacy popup and the notice, and records acceptance in the preferences.
 * VisitUs goes to the settings link when there is one, otherwise to the built-in notice; the node
 * pointers may be null, and each handler checks before use.
 */
#include "MianMEn.h"

#include "GameSettings.h"
#include "PrefKeys.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"
#include "platform/services/device.h"

void MianMEn::click() {
    if (normalbt) normalbt->play();
}

void MianMEn::VisitUs() {
    click();
    // A packager's policy page wins over the game's own notice.
    if (!privacyPolicyUrl.empty()) {
        openSettingsUrl(world().services().device, privacyPolicyUrl, "privacy-policy");
        return;
    }
    engine::DeviceServices* device = world().services().device;
    if (!PrivacyNotice || !device) {
        engine::log::warning("menu: no privacy notice to show");
        return;
    }
    // Grown-ups' reading, behind the same check as a link.
    device->askGrownUp("the privacy notice", [notice = PrivacyNotice->weak()] {
        // The answer may come after the notice node is gone, so the callback holds a weak handle
        // and does nothing if it is empty.
        if (engine::Node* shown = notice.get()) {
            shown->setActive(true);
            engine::log::info("menu: the privacy notice is open");
        }
    });
}

void MianMEn::CloseNotice() {
    click();
    if (PrivacyNotice) PrivacyNotice->setActive(false);
}

void MianMEn::AcceptUs() {
    click();
    // Stored before the popup is touched, so acceptance counts even without a popup to hide.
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
