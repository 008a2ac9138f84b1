/*
 * Givestar gives the tap its immediate feedback and schedules de, which does the opening and
 * hiding.
 */
#include "RateUS.h"

#include "GameSettings.h"
#include "platform/core/world.h"

namespace {
constexpr float kStorePageDelay = 0.3f;
}

void RateUS::Givestar(int i) {
    if (nramlbtn) nramlbtn->play();
    if (i >= 1 && i <= 5) {
        engine::ui::Image* stars[] = {s1, s2, s3, s4, s5};
        // i = 3 fills s1 to s3; stars already gold stay gold.
        for (int k = 0; k < i; ++k)
            if (stars[k]) stars[k]->sprite = GoldStar;
    }
    callLater(&RateUS::de, kStorePageDelay);
}

void RateUS::de() {
    openSettingsUrl(world().services().device, storePageUrl, "store page");
    node().setActive(false);
}
