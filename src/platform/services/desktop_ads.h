// DesktopAds: the ad network of the desktop and browser builds, which carry
// no real one.
//
// By default it answers as a real network with nothing to show: it
// initialises, every load and banner load is a no fill, and every show is
// turned away as not ready, each show with an info line saying that no
// advert was shown. No screen ever opens, so the game's time scale is never
// held. With showTestAds (--test-ads, the page's ?test-ads) it is an offline
// test network for tests, demos and screenshots instead:
//
// It takes a moment to initialise and to load (real time: the game's time
// scale is 0 while an ad shows), shows a full-screen test ad over the game
// (a panel, "Test ad", a countdown, and a close button once 5 s have passed;
// a rewarded unit — "Rewarded" in its id — offers "Skip" from the start:
// closing it before the 5 s are up reports skipped, after them completed),
// and a banner strip at the bottom of the screen. Flags inject each failure.
//
// Every callback is queued and delivered by pump(), which the world's input
// hook runs once a frame: never from inside the call that caused it, so a
// listener may call the service again from a callback. While the ad is up
// its widgets cover the screen as raycast targets, so taps do not reach the
// game.
#pragma once

#include <memory>
#include <string>

#include "ads.h"

namespace engine {

class World;

struct DesktopAdsConfig {
    double initDelaySeconds = 0.5;  // real seconds until initialisation completes
    double loadDelaySeconds = 0.3;  // real seconds until a load (or banner load) completes
    bool failInit = false;          // OnInitializationFailed(internalError)
    bool failLoad = false;          // OnAdFailedToLoad(noFill); banner: errorCallback
    bool failShow = false;          // OnAdShowFailure(internalError) for a loaded unit
    bool showTestAds = false;       // the test screens; false: no fill, nothing shown
    World* world = nullptr;         // the frame loop and the screen it draws on
};

class DesktopAds : public AdService {
public:
    // The seconds a test ad runs before it can be closed (or counts as watched).
    static constexpr double kAdSeconds = 5.0;

    explicit DesktopAds(DesktopAdsConfig config = {});
    ~DesktopAds() override;
    DesktopAds(const DesktopAds&) = delete;
    DesktopAds& operator=(const DesktopAds&) = delete;

    bool isInitialized() const override;
    bool isSupported() const override { return true; }
    void initialize(const std::string& gameId, bool testMode,
                    InitializationListener* listener) override;
    void load(const std::string& adUnitId, LoadListener* listener) override;
    void show(const std::string& adUnitId, ShowListener* listener) override;
    void bannerLoad(const std::string& adUnitId, BannerLoadOptions options) override;
    void bannerShow(const std::string& adUnitId, BannerOptions options) override;
    void bannerHide() override;

    // Delivers what is due and moves the overlay; the world's input hook
    // calls it every frame.
    void pump();

    // For tests and the demo: is a full-screen ad up, press its close (or
    // skip) button as a tap would (false when there is none to press yet),
    // and tap the ad itself (OnAdShowClick).
    bool adShowing() const;
    bool closeAd();
    bool clickAd();
    bool bannerShowing() const;
    bool clickBanner();
    // The countdown text as the player sees it.
    std::string countdownText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
