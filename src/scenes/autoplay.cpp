#include "autoplay.h"

#include "ScreenShoot/ScreenshotController.h"
#include "Scriptes/StartUpDressController.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "offer_life.h"
#include "photo_album.h"
#include "scenes.h"

namespace scenes {

Autoplay::Autoplay(engine::World& world, std::uint64_t seed) : world_(world), random_(seed) {}

// Presses for one frame: nextInput() starts from a fresh Input, so the press is gone on the next
// call unless something taps again.
void Autoplay::tap(float x, float y, engine::Input& in) {
    in.pointerDown = true;
    in.pointerPosition = {x, y};
    ++taps_;
    acted();
}

// True means a tap was placed on the middle of the widget, not that the widget took it. False
// leaves the input and the wait clock alone, so a caller can simply try again next frame.
bool Autoplay::tapWidget(const std::string& path, engine::Input& in) {
    engine::Node* node = world_.find(path);
    if (!node || !node->activeInHierarchy()) return false;
    auto* widget = node->get<engine::ui::Widget>();
    if (!widget) return false;
    const auto r = widget->screenRect();
    tap(r.x + r.width / 2, r.y + r.height / 2, in);
    return true;
}

bool Autoplay::wait(double seconds) { return now() - lastAction_ >= seconds; }

namespace {

// The photo's save has told how it went a moment ago (its notice grown), or
// there is nothing to wait for: while the device is still at it, however
// long that takes on the wall clock (a manual clock runs far ahead of the
// writer); with nothing handed to it yet (the pixels on their way), for a
// few seconds at most.
bool photoSaveShown(const engine::World& world, const std::function<bool()>& savesPending) {
    const ScreenshotController* shot = ScreenshotController::instance.get();
    if (!shot) return true;
    using Saving = ScreenshotController::Saving;
    const double since = world.time().realTime - shot->savingSince();
    if (shot->saving() == Saving::writing) return !(savesPending && savesPending()) && since >= 5.0;
    return shot->saving() == Saving::none || since >= 0.4;
}

}  // namespace

engine::Input Autoplay::nextInput() {
    engine::Input in;
    if (finished_) return in;

    // An advert covers the game: close it once its close button is there.
    if (adShowing && adShowing()) {
        if (adSince_ < 0) adSince_ = now();
        if (!adShot_ && now() - adSince_ > 1.0) {
            adShot_ = true;
            if (onMoment) onMoment("ad");
        }
        if (!adCloseShot_ && now() - adSince_ > 5.2) {
            adCloseShot_ = true;
            if (onMoment) onMoment("ad-close");
        }
        if (now() - adSince_ > 5.5 && closeAd) {
            closeAd();
            adSince_ = -1;
            acted();
        }
        return in;
    }
    adSince_ = -1;
    if (grownUpCheckOpen && grownUpCheckOpen()) {
        if (wait(1.2) && closeGrownUpCheck) {
            if (sharing_ && answerGrownUpCheck) {
                if (++shareChecks_ == 1) {
                    if (onMoment) onMoment("grownups-share");
                    closeGrownUpCheck();
                } else {
                    answerGrownUpCheck(shareChecks_ >= 3);
                }
                sharing_ = false;
            } else {
                if (onMoment) onMoment("grownups");
                // A grown-up reads the game's own notice; an outside page
                // stays closed.
                if (readPrivacyNotice && answerGrownUpCheck)
                    answerGrownUpCheck(true);
                else
                    closeGrownUpCheck();
            }
            acted();
        }
        return in;
    }
    if (shareSheetOpen && shareSheetOpen()) {
        if (wait(1.2) && closeShareSheet) {
            if (onMoment) onMoment("sharesheet");
            closeShareSheet();
            acted();
        }
        return in;
    }

    switch (world_.sceneIndex()) {
        case kMenuScene:
            menu(in);
            break;
        case kDressUpScene: {
            engine::Node* showStage = world_.find("ShowStage");
            if (showStage && showStage->activeSelf())
                show(in);
            else
                dressUp(in);
            break;
        }
        case kCollectionScene:
            if (playedThrough_ && wait(1.0)) {
                // The screenshot shows the page's photo, however long the worker took.
                world_.forEachNode([](engine::Node& n) {
                    if (auto* album = n.get<PhotoAlbum>()) album->finishPictures();
                });
                if (onMoment) onMoment("collection");
                finished_ = true;
            }
            break;
        default:
            break;
    }
    return in;
}

// The menu: accept the consent, look at the settings and the rating popup
// once (closing it), then play.
void Autoplay::menu(engine::Input& in) {
    engine::Node* consent = world_.find("Popups/PrivacyPopup");
    engine::Node* settings = world_.find("Popups/SettingsPopup");
    engine::Node* notice = world_.find("Popups/PrivacyNotice");
    if (notice && notice->activeSelf()) {
        if (wait(1.2)) {
            if (onMoment) onMoment("privacy");
            tapWidget("Popups/PrivacyNotice/Panel/Close", in);
        }
    } else if (consent && consent->activeSelf()) {
        if (wait(0.8)) {
            if (!policyTried_ && onMoment) onMoment("consent");
            if (!policyTried_ && grownUpCheckOpen) {
                // The privacy link first: it asks for a grown-up.
                policyTried_ = true;
                tapWidget("Popups/PrivacyPopup/Panel/Policy", in);
                return;
            }
            tapWidget("Popups/PrivacyPopup/Panel/Accept", in);
        }
    } else if (settings && settings->activeSelf()) {
        if (wait(0.8)) {
            if (onMoment) onMoment("settings");
            tapWidget("Popups/SettingsPopup/Panel/Close", in);
            settingsSeen_ = true;
        }
    } else if (!settingsSeen_ && wait(0.6)) {
        tapWidget("Canvas/SettingsButton", in);
        settingsSeen_ = true;
    } else if (engine::Node* rating = world_.find("Popups/RatePopup"); rating && rating->activeSelf()) {
        if (wait(0.8)) {
            if (onMoment) onMoment("rating");
            tapWidget("Popups/RatePopup/Panel/Close", in);
        }
    } else if (!ratingSeen_ && wait(0.6)) {
        ratingSeen_ = tapWidget("Canvas/Rate", in);
    } else if (wait(1.0)) {
        if (!menuShot_ && onMoment) onMoment("menu");
        menuShot_ = true;
        tapWidget("Canvas/Play", in);
    }
}

void Autoplay::dressUp(engine::Input& in) {
    StartUpDressController* dress = StartUpDressController::instance.get();
    if (!dress || !dress->enabled) return;
    if (dress->State != lastStep_) {
        lastStep_ = dress->State;
        stepReshuffles_ = 0;
        clickableSeen_ = false;
        stepShot_ = false;
    }
    // The pet offer: take it once it has slid in.
    for (engine::Node* button : dress->petbtns) {
        if (button && button->activeSelf() && !pickedPet_ && wait(0.6) && random_.randomInt(0, 3) == 0) {
            if (tapWidget("Canvas/DressUpHud/PetOffer/" + button->name(), in)) {
                pickedPet_ = true;
                return;
            }
        }
    }
    if (!dress->ClickAbles) {
        clickableSeen_ = false;
        return;
    }
    if (!clickableSeen_) {
        clickableSeen_ = true;
        clickableSince_ = now();
    }
    // The step's picture once both offers are presented and listen (their
    // hop at the opening of taps is over).
    if (!stepShot_ && lastStep_ >= 1 && lastStep_ <= 6 && now() - clickableSince_ >= OfferLife::kListenSeconds) {
        stepShot_ = true;
        if (onMoment) onMoment("step" + std::to_string(lastStep_));
    }
    if (now() - clickableSince_ < 0.4 || !wait(0.3)) return;
    if (stepReshuffles_ < 1 && random_.randomInt(0, 5) == 0) {
        if (tapWidget("Canvas/DressUpHud/Reshuffle", in)) {
            ++stepReshuffles_;
            ++reshuffles_;
            return;
        }
    }
    const float w = static_cast<float>(world_.screenWidth()), h = static_cast<float>(world_.screenHeight());
    const bool right = random_.randomInt(0, 2) == 1;
    tap(right ? w * 0.72f : w * 0.28f, h * 0.5f, in);
}

void Autoplay::show(engine::Input& in) {
    if (!showSeen_) {
        showSeen_ = true;
        showSince_ = now();
        acted();
    }
    // The show's picture once the flash has faded and the dance is on.
    if (!showShot_ && now() - showSince_ > 3.0) {
        showShot_ = true;
        if (onMoment) onMoment("show");
    }
    engine::Node* panel = world_.find("PhotoCanvas/SharePanel");
    if (panel && panel->activeSelf()) {
        if (!shareSeen_) {
            shareSeen_ = true;
            // The panel's first frame: the photo is in it already.
            if (onMoment) onMoment("share-open");
            acted();
            return;
        }
        if (!shared_ && wait(1.0) && photoSaveShown(world_, savesPending)) {
            if (shareChecks_ == 0 && onMoment) onMoment("share");
            if (tapWidget("PhotoCanvas/SharePanel/Panel/Share", in)) {
                // Where a grown-up must let the share through, it takes three
                // tries (not now, a wrong answer, the grown-up).
                sharing_ = true;
                shared_ = !answerGrownUpCheck || shareChecks_ >= 2;
            }
            return;
        }
        if (shared_ && wait(1.5)) {
            if (tapWidget("PhotoCanvas/SharePanel/Panel/Next", in)) playedThrough_ = true;
        }
        return;
    }
    // Taps on the stage make the counters climb faster.
    if (wait(0.5 + random_.range(0, 0.6f))) {
        const float w = static_cast<float>(world_.screenWidth()), h = static_cast<float>(world_.screenHeight());
        tap(w * random_.range(0.3f, 0.7f), h * random_.range(0.35f, 0.6f), in);
    }
}

}  // namespace scenes
