/*
 * Drives the ad service from start to finish and pauses the game around full-screen ads. The first
 * manager registers itself and picks its unit ids in onCreate, then starts the service in onStart;
 * the service reports back through the listener methods, and a successful initialisation leads on
 * to LoadAds. From then on, the start of a show requests the next ad of that kind and stops the
 * time scale, and its completion or matching failure starts it again. The unit ids must therefore
 * be set before the service is initialised, and holdingUnit_ links a show's start to its end.
 */
#include "AdsManager.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/device.h"

engine::Registry<AdsManager> AdsManager::instance;

engine::AdService* AdsManager::service() const {
    // Looked up afresh on every call and null when there is no ad service, so each caller tests it
    // and quietly does nothing without one.
    return world().services().ads;
}

void AdsManager::onCreate() {
    // The holds test lets the registered manager itself pass; only a different object is turned
    // away, before it sets any ids.
    if (instance && !instance.holds(this)) {
        // The surviving manager keeps its service state and loaded ads.
        node().destroy();
        return;
    }
    node().keepAcrossLoads();
    instance.set(this);
    const engine::DeviceServices* device = world().services().device;
    // Without device services this is false, so the Android interstitial id is used.
    const bool iPhone = device && device->platform() == engine::RunningPlatform::iPhone;
    _bannerAdUnitId = _androidBannerId;
    _interstitialAdUnitId = iPhone ? _iOSInterstitialId : _androidInterstitialId;
    _rewardedAdUnitId = _androidRewardedId;
}

void AdsManager::onStart() {
    InitializeAds();
}

void AdsManager::InitializeAds() {
    _gameId = _androidGameId;
    engine::AdService* ads = service();
    if (!ads) {
        engine::log::warning("no ad service: ads stay off");
        return;
    }
    // Passing this makes the manager the initialisation listener. A service that is already
    // initialised or not supported is left alone, so no completion comes from this call to trigger
    // LoadAds.
    if (!ads->isInitialized() && ads->isSupported()) ads->initialize(_gameId, _testMode, this);
}

void AdsManager::LoadAds() {
    if (BannerUsed) LoadBannerAd();
    if (IntersitialUsed) LoadInterstitial();
    if (RewardedAdUsed) LoadRewardedAd();
}

void AdsManager::LoadBannerAd() {
    // The callbacks capture this, so the manager has to outlive the request; keeping its node
    // across scene loads serves that.
    if (auto* ads = service())
        ads->bannerLoad(_bannerAdUnitId,
                        {[this] { OnBannerLoaded(); },
                         [this](const std::string& message) { OnBannerError(message); }});
}

void AdsManager::ShowBanner() {
    if (auto* ads = service())
        ads->bannerShow(_bannerAdUnitId,
                        {[this] { OnBannerClicked(); }, [this] { OnBannerHidden(); },
                         [this] { OnBannerShown(); }});
}

void AdsManager::HideBanner() {
    if (auto* ads = service()) ads->bannerHide();
}

void AdsManager::LoadInterstitial() {
    if (auto* ads = service()) ads->load(_interstitialAdUnitId, this);
}

void AdsManager::ShowInterstitial() {
    if (auto* ads = service()) ads->show(_interstitialAdUnitId, this);
}

void AdsManager::LoadRewardedAd() {
    if (auto* ads = service()) ads->load(_rewardedAdUnitId, this);
}

void AdsManager::ShowRewardedAd() {
    if (auto* ads = service()) ads->show(_rewardedAdUnitId, this);
}

void AdsManager::OnInitializationComplete() {
    engine::log::debug("Ad service initialization complete.");
    LoadAds();
}

void AdsManager::OnInitializationFailed(engine::InitializationError error,
                                        const std::string& message) {
    engine::log::debug("Ad service initialization failed: ", engine::name(error), " - ", message);
}

void AdsManager::OnAdLoaded(const std::string& adUnitId) {
    engine::log::debug("Ad Loaded: ", adUnitId);
}

void AdsManager::OnAdFailedToLoad(const std::string& adUnitId, engine::LoadError error,
                                  const std::string& message) {
    engine::log::debug("Error loading Ad Unit ", adUnitId, ": ", engine::name(error), " - ",
                       message);
}

void AdsManager::OnAdShowStart(const std::string& adUnitId) {
    // The next ad of the kind loads while this one is on screen.
    if (adUnitId == _interstitialAdUnitId && IntersitialUsed) LoadInterstitial();
    // Both ids are compared separately, so an ad kind whose switch is off can still be shown on
    // request but is not loaded again here.
    if (adUnitId == _rewardedAdUnitId && RewardedAdUsed) LoadRewardedAd();
    world().setTimeScale(0);
    // Remembered so that OnAdShowFailure can tell the ad that stopped the time from any other
    // unit.
    holdingUnit_ = adUnitId;
}

void AdsManager::OnAdShowClick(const std::string&) {}

void AdsManager::OnAdShowComplete(const std::string& adUnitId, engine::ShowCompletionState state) {
    // Any completed, skipped or otherwise finished show ends the hold, whichever unit it names.
    // The scale becomes 1, not the value it had before the ad.
    world().setTimeScale(1);
    holdingUnit_.reset();
    if (adUnitId == _rewardedAdUnitId && state == engine::ShowCompletionState::completed)
        engine::log::debug("Rewarded ad completed");
}

void AdsManager::OnAdShowFailure(const std::string& adUnitId, engine::ShowError error,
                                 const std::string& message) {
    engine::log::debug("Error showing Ad Unit ", adUnitId, ": ", engine::name(error), " - ",
                       message);
    // A failure of the ad that started the hold would otherwise leave the
    // game frozen for good. Any other failure (one before any start, another
    // unit's, a second request turned away while an ad is up) leaves the time
    // scale as it was.
    if (holdingUnit_ && *holdingUnit_ == adUnitId && error != engine::ShowError::alreadyShowing) {
        // With "Rewarded_Android" holding, a failure of "Interstitial_Android" keeps the scale at
        // 0, while a failure of "Rewarded_Android" other than alreadyShowing brings it back to 1.
        world().setTimeScale(1);
        holdingUnit_.reset();
    }
}

void AdsManager::OnBannerLoaded() {
    engine::log::debug("Banner loaded");
}
void AdsManager::OnBannerError(const std::string& message) {
    engine::log::debug("Banner Error: ", message);
}
void AdsManager::OnBannerClicked() {}
void AdsManager::OnBannerShown() {}
void AdsManager::OnBannerHidden() {}

void showInterstitial() {
    AdsManager::instance.call("ShowInterstitial", [](AdsManager& ads) { ads.ShowInterstitial(); });
}
