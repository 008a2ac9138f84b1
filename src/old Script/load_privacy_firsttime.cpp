/*
 * Turns the stored acceptance flag into the popup's active state, hiding it as well as showing it.
 */
#include "load_privacy_firsttime.h"

#include "PrefKeys.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"

void load_privacy_firsttime::onStart() {
    bool show = true;
    if (prefs().hasKey(PrefKeys::FirstTermPolicy)) {
        // Any value other than 0 counts as accepted.
        show = prefs().getInt(PrefKeys::FirstTermPolicy) == 0;
    } else {
        prefs().setInt(PrefKeys::FirstTermPolicy, 0);
    }
    if (loadpolicyfirst) {
        loadpolicyfirst->setActive(show);
    } else {
        engine::log::warning("consent: no popup to show or hide");
    }
}
