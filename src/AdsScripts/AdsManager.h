// The game's one gateway to the advertising service. One instance survives
// every scene load (a copy that a later scene brings removes itself). It is
// the service's initialisation, load and show listener all at once. While a
// full-screen ad shows, the game's time scale is 0.
//
// The game ids and the test-mode switch come from the game's settings file
// (ads_android_game_id, ads_ios_game_id, ads_test_mode); the scene copies
// them into the fields below before the manager's first scene start.
#pragma once

#include <optional>
#include <string>

#include "platform/core/controller.h"
#include "platform/core/registry.h"
#include "platform/services/ads.h"

class AdsManager : public engine::Controller,
                   public engine::InitializationListener,
                   public engine::LoadListener,
                   public engine::ShowListener {
  public:
    static engine::Registry<AdsManager> instance;

    bool _testMode = false;
    std::string _androidGameId;
    std::string _iOSGameId;
    std::string _gameId;
    bool BannerUsed = true;
    std::string _androidBannerId = "Banner_Android";
    std::string _iOSBannerId = "Banner_iOS";
    std::string _bannerAdUnitId;
    bool IntersitialUsed = true;
    std::string _androidInterstitialId = "Interstitial_Android";
    std::string _iOSInterstitialId = "Interstitial_iOS";
    std::string _interstitialAdUnitId;
    bool RewardedAdUsed = true;
    std::string _androidRewardedId = "Rewarded_Android";
    std::string _iOSRewardedId = "Rewarded_iOS";
    std::string _rewardedAdUnitId;

    void InitializeAds();
    void LoadAds();
    void LoadBannerAd();
    void ShowBanner();
    void HideBanner();
    void LoadInterstitial();
    void ShowInterstitial();
    void LoadRewardedAd();
    void ShowRewardedAd();

    void OnInitializationComplete() override;
    void OnInitializationFailed(engine::InitializationError error,
                                const std::string& message) override;
    void OnAdLoaded(const std::string& adUnitId) override;
    void OnAdFailedToLoad(const std::string& adUnitId, engine::LoadError error,
                          const std::string& message) override;
    void OnAdShowStart(const std::string& adUnitId) override;
    void OnAdShowClick(const std::string& adUnitId) override;
    void OnAdShowComplete(const std::string& adUnitId, engine::ShowCompletionState state) override;
    void OnAdShowFailure(const std::string& adUnitId, engine::ShowError error,
                         const std::string& message) override;
    void OnBannerLoaded();
    void OnBannerError(const std::string& message);
    void OnBannerClicked();
    void OnBannerShown();
    void OnBannerHidden();

    void onCreate() override;
    void onStart() override;

  private:
    engine::AdService* service() const;
    // A show start holds the game's time at 0 until its completion or its
    // own failure; the unit that started the hold.
    std::optional<std::string> holdingUnit_;
};

// Asks the registered ads manager for an interstitial; logs and goes on when
// there is none.
void showInterstitial();
