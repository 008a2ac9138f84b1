// The autoplay: plays whole play-throughs by itself, as a child would, by
// deciding each frame's input from what the game shows. It taps real
// screen positions (widgets by their on-screen rectangle), so it goes
// through the same hit tests and controllers as a player's taps.
//
// One run: loading screen, the consent (accepted), a look at the settings and
// the rating popup, Play, the six steps
// (a side each, now and then a reshuffle, the pet when it is offered), the
// show with taps, the photo, the share panel (share, then on), and the
// collection scene, where the run ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/input.h"
#include "platform/core/random.h"
#include "platform/core/world.h"

namespace scenes {

class Autoplay {
public:
    Autoplay(engine::World& world, std::uint64_t seed);

    // The input for the next frame.
    engine::Input nextInput();
    // The run reached the collection after a play-through.
    bool finished() const { return finished_; }

    // Moments worth a screenshot: "consent", "settings", "rating", "menu", "step1".."step6", "show", "share",
    // "collection", "grownups" for the check before the privacy link, "privacy" for the game's own
    // privacy notice behind it, "grownups-share" before the share sheet, "sharesheet" for the
    // stand-in sheet, "ad" and "ad-close" for the first advert (with the stand-in's test adverts).
    std::function<void(const std::string& moment)> onMoment;
    // Full-screen ads of the stand-in network, closed like a player would.
    std::function<bool()> adShowing;
    std::function<bool()> closeAd;
    // Whether the device is still saving a photo (the share panel waits to
    // show how it went).
    std::function<bool()> savesPending;
    // The stand-in share sheet, closed after a look.
    std::function<bool()> shareSheetOpen;
    std::function<bool()> closeShareSheet;
    // The grown-ups' check before the privacy link: looked at once
    // ("grownups"), then answered right to read the game's own notice when
    // readPrivacyNotice, else left with "Not now" (an outside page is never
    // opened).
    // Before the share sheet ("grownups-share"): "Not now" first, then a
    // wrong answer (a child trying), then a grown-up answers it right.
    std::function<bool()> grownUpCheckOpen;
    std::function<bool()> closeGrownUpCheck;
    std::function<bool(bool right)> answerGrownUpCheck;
    // The privacy link opens the game's own notice (no policy page set).
    bool readPrivacyNotice = false;

    int taps() const { return taps_; }
    int reshuffles() const { return reshuffles_; }
    bool pickedPet() const { return pickedPet_; }

private:
    bool tapWidget(const std::string& path, engine::Input& in);
    void tap(float x, float y, engine::Input& in);
    bool wait(double seconds);  // true once `seconds` passed since the last action
    void acted() { lastAction_ = now(); }
    double now() const { return world_.time().realTime; }
    void menu(engine::Input& in);
    void dressUp(engine::Input& in);
    void show(engine::Input& in);

    engine::World& world_;
    engine::Random random_;
    double lastAction_ = 0;
    double adSince_ = -1;
    int lastStep_ = 0;
    int stepReshuffles_ = 0;
    bool policyTried_ = false;
    bool clickableSeen_ = false;
    bool stepShot_ = false;
    double clickableSince_ = 0;
    bool showSeen_ = false, shareSeen_ = false, shared_ = false, showShot_ = false;
    bool sharing_ = false;  // the share was tapped: a check now stands before the sheet
    int shareChecks_ = 0;
    double showSince_ = 0;
    bool playedThrough_ = false;
    bool menuShot_ = false;
    bool settingsSeen_ = false;
    bool ratingSeen_ = false;
    bool adShot_ = false, adCloseShot_ = false;
    bool finished_ = false;
    int taps_ = 0, reshuffles_ = 0;
    bool pickedPet_ = false;
};

}  // namespace scenes
