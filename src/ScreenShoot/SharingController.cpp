#include "ScreenShoot/SharingController.h"

#include "old Script/PrefKeys.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"
#include "platform/services/device.h"

void SharingController::ActiveSharingPopup(std::shared_ptr<engine::Image> temp) {
    if (Scanvas) Scanvas->setActive(false);
    texture = std::move(temp);
    if (camersound) camersound->play();
    if (SharingPanel) SharingPanel->setActive(true);
}

void SharingController::ShareOnTwitter() {
    if (prefs().getInt(PrefKeys::Vibration) != 1) return;
    if (engine::DeviceServices* device = world().services().device) device->vibrate();
}

// These two networks have nothing of their own: the panel's share button
// already offers every app the phone's share sheet knows.
void SharingController::ShareOnWhatsapp() {}
void SharingController::ShareViaFB() {}
