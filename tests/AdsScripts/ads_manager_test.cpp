// The ads manager: one surviving instance, the units by platform, the
// initialisation and loads, the log lines, the reload at a show start and
// the time scale while a full-screen ad shows; then the same against the
// offline test network with each of its injected failures.
#include <gtest/gtest.h>

#include <memory>

#include "AdsScripts/AdsManager.h"
#include "platform/core/log.h"
#include "platform/services/desktop_ads.h"
#include "platform/testing/harness.h"

namespace {

using engine::InitializationError;
using engine::LoadError;
using engine::ShowCompletionState;
using engine::ShowError;

// Puts a manager on a node of its own. The two game ids differ, so the text of the initialise call
// shows which one was picked. The returned reference lets a caller set further switches while the
// scene is still being built, before its first frame.
AdsManager& addManager(engine::World& w, const char* name = "Ads") {
    auto& ads = w.createNode(name).add<AdsManager>();
    ads._androidGameId = "5550001";
    ads._iOSGameId = "5550002";
    return ads;
}

// Drives the manager against the harness's recording service: requests end up in h.ads.calls as
// text such as "load:Rewarded_Android", and a test plays the network by calling the listener
// methods itself. The manager belongs to the world inside h, so `ads` is only a borrowed pointer.
struct Ads : ::testing::Test {
    engine::Harness h;
    AdsManager* ads = nullptr;
    engine::log::LogCapture log;

    // Leaves the service asked to initialise but not yet answered. Anything the manager reads at
    // its start, such as the platform, has to be set before this call.
    void open() {
        h.open([this](engine::World& w) { ads = &addManager(w); });
        h.frame();
    }
    // The answer is delivered in the frame after completeInitialization, and the loads follow from
    // it. Clearing the calls afterwards matters: the first interstitial load would otherwise be
    // counted along with the reload that a show start causes.
    void initialise() {
        open();
        h.ads.completeInitialization();
        h.frame();
        h.ads.calls.clear();
    }
};

// Only the interstitial has an expected value here, because the banner and rewarded units are the
// same in every row.
struct PlatformCase {
    const char* name;
    engine::RunningPlatform platform;
    const char* interstitial;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

// Ads is a plain fixture, so the parameter interface is mixed in beside it to make TEST_P work
// without a second copy of the helpers.
class AdUnits : public Ads, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(AdUnits, AreTheAndroidOnesExceptTheInterstitialOnIPhone) {
    h.device.platformValue = GetParam().platform;
    open();
    EXPECT_EQ(ads->_bannerAdUnitId, "Banner_Android");
    EXPECT_EQ(ads->_interstitialAdUnitId, GetParam().interstitial);
    EXPECT_EQ(ads->_rewardedAdUnitId, "Rewarded_Android");
}

// The last argument turns each row's name into the end of the test's name, so gtest needs those
// names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Platforms, AdUnits,
                         ::testing::Values(PlatformCase{"Android", engine::RunningPlatform::android,
                                                        "Interstitial_Android"},
                                           PlatformCase{"Desktop", engine::RunningPlatform::desktop,
                                                        "Interstitial_Android"},
                                           PlatformCase{"IPhone", engine::RunningPlatform::iPhone,
                                                        "Interstitial_iOS"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the scene by hand instead of through open(), because test mode must be on before the
// first frame sends the initialise call. The flag shows up as the ":test" ending of that call.
TEST_F(Ads, InitialisesAtFirstSceneStartWithTheAndroidGameId) {
    h.open([this](engine::World& w) {
        ads = &addManager(w);
        ads->_testMode = true;
    });
    h.frame();
    EXPECT_EQ(ads->_gameId, "5550001");
    // Stops the test here if the count is wrong, since the next line would otherwise read past the
    // end of an empty list.
    ASSERT_EQ(h.ads.calls.size(), 1u);
    EXPECT_EQ(h.ads.calls[0], "initialize:5550001:test");
    EXPECT_EQ(h.ads.initListener, ads);
}

// The first pass has an unsupported service that is not initialised, the second a supported one
// that already is. Either condition alone must hold the initialise call back, while the game id is
// still picked.
TEST_F(Ads, DoesNotInitialiseWhenUnsupportedOrAlreadyInitialised) {
    for (bool supported : {false, true}) {
        SCOPED_TRACE(supported);
        // A harness for each pass keeps the manager and the recorded calls of the first pass out
        // of the second. The fixture's own harness is never opened in this test.
        engine::Harness other;
        other.ads.supported = supported;
        other.ads.initialized = supported;  // supported but already done
        other.open([](engine::World& w) { addManager(w); });
        other.frame();
        EXPECT_EQ(other.ads.count("initialize:5550001:live"), 0);
        EXPECT_EQ(AdsManager::instance->_gameId, "5550001");
        // A show request still goes to the service.
        showInterstitial();
        EXPECT_EQ(other.ads.count("show:Interstitial_Android"), 1);
    }
}

// `calls` is the whole expected list, compared in order, so a load too many or two loads swapped
// fail the test as surely as a missing one.
struct LoadCase {
    const char* name;
    bool banner, interstitial, rewarded;
    std::vector<std::string> calls;
};
// Must stay in the same namespace as LoadCase, because gtest finds it by argument-dependent
// lookup.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadsOnceInitialised : public Ads, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadsOnceInitialised, TheKindsSwitchedOnInOrder) {
    const LoadCase& c = GetParam();
    h.open([&](engine::World& w) {
        ads = &addManager(w);
        ads->BannerUsed = c.banner;
        ads->IntersitialUsed = c.interstitial;
        ads->RewardedAdUsed = c.rewarded;
    });
    h.frame();
    // Drops the initialise call, so that the list compared below holds nothing but loads.
    h.ads.calls.clear();
    h.ads.completeInitialization();
    EXPECT_TRUE(h.ads.calls.empty());  // nothing loads before the service reports back
    h.frame();
    EXPECT_EQ(h.ads.calls, c.calls);
    EXPECT_TRUE(log.contains("Ad service initialization complete."));
}

// With the banner off the other two keep their order, interstitial then rewarded. With everything
// off the list is empty, yet the completion line is still expected in the log.
INSTANTIATE_TEST_SUITE_P(
    Switches, LoadsOnceInitialised,
    ::testing::Values(
        LoadCase{
            "All",
            true,
            true,
            true,
            {"bannerLoad:Banner_Android", "load:Interstitial_Android", "load:Rewarded_Android"}},
        LoadCase{
            "NoBanner", false, true, true, {"load:Interstitial_Android", "load:Rewarded_Android"}},
        LoadCase{"OnlyBanner", true, false, false, {"bannerLoad:Banner_Android"}},
        LoadCase{"None", false, false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the listener methods directly, as the service would, and checks that error values are
// written as upper-case names: noFill becomes NO_FILL.
TEST_F(Ads, WritesItsOutcomesToTheLog) {
    initialise();
    ads->OnInitializationFailed(InitializationError::adBlockerDetected, "blocked");
    ads->OnAdLoaded("Interstitial_Android");
    ads->OnAdFailedToLoad("Rewarded_Android", LoadError::noFill, "nothing to show");
    ads->OnAdShowFailure("Interstitial_Android", ShowError::notReady, "not loaded");
    // These callbacks were handed over by the banner load during initialise(). Clearing the calls
    // there removed only the record of the load, not its options.
    h.ads.bannerLoadOptions.loadCallback();
    h.ads.bannerLoadOptions.errorCallback("no banner today");
    EXPECT_TRUE(log.contains("Ad service initialization failed: AD_BLOCKER_DETECTED - blocked"));
    EXPECT_TRUE(log.contains("Ad Loaded: Interstitial_Android"));
    EXPECT_TRUE(log.contains("Error loading Ad Unit Rewarded_Android: NO_FILL - nothing to show"));
    EXPECT_TRUE(log.contains("Error showing Ad Unit Interstitial_Android: NOT_READY - not loaded"));
    EXPECT_TRUE(log.contains("Banner loaded"));
    EXPECT_TRUE(log.contains("Banner Error: no banner today"));
    // Nothing is retried after a failure.
    EXPECT_TRUE(h.ads.calls.empty());
}

TEST_F(Ads, BannerShowAndHideGoThroughTheService) {
    initialise();
    ads->ShowBanner();
    ads->HideBanner();
    EXPECT_EQ(h.ads.calls, (std::vector<std::string>{"bannerShow:Banner_Android", "bannerHide"}));
    // The options come from the ShowBanner call above. A banner does not cover the game, so none
    // of its three callbacks may change the time scale.
    h.ads.bannerOptions.showCallback();
    h.ads.bannerOptions.hideCallback();
    h.ads.bannerOptions.clickCallback();
    EXPECT_EQ(h.world.time().timeScale, 1.0f);
}

TEST_F(Ads, AnInterstitialShowStartLoadsTheNextAndHoldsTimeUntilItCompletes) {
    initialise();
    showInterstitial();
    // The request alone loads nothing. The next interstitial is asked for only when the service
    // reports that the show has started.
    EXPECT_EQ(h.ads.calls, (std::vector<std::string>{"show:Interstitial_Android"}));
    EXPECT_EQ(h.ads.lastShowListener, ads);
    // Queues the start for the next frame's delivery, so it reaches the manager through the
    // registered listener rather than by a direct call.
    h.ads.later([this] { h.ads.lastShowListener->OnAdShowStart("Interstitial_Android"); });
    h.frame();
    EXPECT_EQ(h.ads.count("load:Interstitial_Android"), 1);
    EXPECT_EQ(h.ads.count("load:Rewarded_Android"), 0);
    EXPECT_EQ(h.world.time().timeScale, 0.0f);
    // At a time scale of 0 the two seconds add exactly nothing to the scaled clock, so an exact
    // comparison of the doubles is sound.
    const double scaledBefore = h.world.time().time;
    h.advance(2.0);
    EXPECT_EQ(h.world.time().time, scaledBefore);
    ads->OnAdShowClick("Interstitial_Android");
    ads->OnAdShowComplete("Interstitial_Android", ShowCompletionState::skipped);
    EXPECT_EQ(h.world.time().timeScale, 1.0f);
    EXPECT_EQ(h.ads.count("load:Interstitial_Android"), 1);  // nothing reloads at completion
}

// Each of the three endings gives the time back, but only `completed` writes the reward line. A
// skipped ad goes from scale 0 to 1 and leaves no such line.
TEST_F(Ads, ARewardedAdLogsOnlyWhenWatchedToTheEnd) {
    struct Case {
        ShowCompletionState state;
        bool logged;
    };
    initialise();
    for (const Case c :
         {Case{ShowCompletionState::skipped, false}, Case{ShowCompletionState::unknown, false},
          Case{ShowCompletionState::completed, true}}) {
        SCOPED_TRACE(engine::name(c.state));
        // Both records start empty in each pass. Without this the load count would read 2 in the
        // second pass, and a line from an earlier pass could pass for a new one.
        h.ads.calls.clear();
        log.clear();
        ads->ShowRewardedAd();
        ads->OnAdShowStart("Rewarded_Android");
        EXPECT_EQ(h.ads.count("load:Rewarded_Android"), 1);
        EXPECT_EQ(h.ads.count("load:Interstitial_Android"), 0);
        EXPECT_EQ(h.world.time().timeScale, 0.0f);
        ads->OnAdShowComplete("Rewarded_Android", c.state);
        EXPECT_EQ(h.world.time().timeScale, 1.0f);
        EXPECT_EQ(log.contains("Rewarded ad completed"), c.logged);
    }
}

// The switch is turned off after initialisation, so this also shows that it is read at the show
// start. Holding the time does not depend on it: even a unit the manager does not know stops the
// clock.
TEST_F(Ads, AShowStartOfAKindSwitchedOffReloadsNothing) {
    initialise();
    ads->IntersitialUsed = false;
    ads->OnAdShowStart("Interstitial_Android");
    ads->OnAdShowStart("Some_Other_Unit");
    EXPECT_TRUE(h.ads.calls.empty());
    EXPECT_EQ(h.world.time().timeScale, 0.0f);
}

// The scale is 0.5 and not 1 so that a failure which simply wrote 1 would be caught.
TEST_F(Ads, AShowFailureBeforeAnyStartLeavesTheTimeScaleAsItWas) {
    initialise();
    h.world.setTimeScale(0.5f);  // e.g. a slowed debug run
    ads->OnAdShowFailure("Interstitial_Android", ShowError::notReady, "not loaded");
    EXPECT_EQ(h.world.time().timeScale, 0.5f);
}

TEST_F(Ads, AShowFailureAfterTheStartGivesTheGameItsTimeBack) {
    initialise();
    ads->OnAdShowStart("Interstitial_Android");
    ASSERT_EQ(h.world.time().timeScale, 0.0f);
    ads->OnAdShowFailure("Interstitial_Android", ShowError::videoPlayerError, "decoder died");
    EXPECT_EQ(h.world.time().timeScale, 1.0f);
    EXPECT_TRUE(log.contains(
        "Error showing Ad Unit Interstitial_Android: VIDEO_PLAYER_ERROR - decoder died"));
    // The first failure ended the hold. A second one must find nothing to release, so 0.5 has to
    // survive it instead of being set to 1.
    h.world.setTimeScale(0.5f);
    // A later failure without a new start leaves it alone again.
    ads->OnAdShowFailure("Interstitial_Android", ShowError::notReady, "not loaded");
    EXPECT_EQ(h.world.time().timeScale, 0.5f);
}

// Both the unit and the error decide. A player error of the showing unit releases the time, but
// alreadyShowing for that same unit only means a second request was refused while the first ad is
// still on screen, so the scale stays 0.
TEST_F(Ads, OnlyAFailureOfTheUnitThatHoldsTheTimeGivesItBack) {
    struct Case {
        const char* what;
        const char* failingUnit;
        ShowError error;
        float timeScaleAfter;
    };
    const Case cases[] = {
        {"the holding ad fails", "Interstitial_Android", ShowError::videoPlayerError, 1.0f},
        {"another unit's request fails", "Rewarded_Android", ShowError::notReady, 0.0f},
        {"another unit is turned away", "Rewarded_Android", ShowError::alreadyShowing, 0.0f},
        {"a second request of the same unit is turned away", "Interstitial_Android",
         ShowError::alreadyShowing, 0.0f},
    };
    initialise();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Begins a new hold in each pass. In the first row the failure has already released it,
        // and the completion that follows must then leave the scale at 1.
        ads->OnAdShowStart("Interstitial_Android");
        ASSERT_EQ(h.world.time().timeScale, 0.0f);
        ads->OnAdShowFailure(c.failingUnit, c.error, "injected");
        EXPECT_EQ(h.world.time().timeScale, c.timeScaleAfter);
        // The first ad ends as ads do; the time is back either way.
        ads->OnAdShowComplete("Interstitial_Android", ShowCompletionState::completed);
        EXPECT_EQ(h.world.time().timeScale, 1.0f);
    }
}

// The copy carries ids of its own, so if it took over, the last show would read
// "show:Copy_Interstitial" and the game id would be 9999999. The first manager's node must also
// outlive the scene change.
TEST_F(Ads, ASecondManagerRemovesItselfAndLeavesTheFirstUntouched) {
    h.world.registerScene(1, [](engine::World& w) {
        auto& copy = addManager(w, "Ads copy");
        copy._androidGameId = "9999999";
        copy._androidInterstitialId = "Copy_Interstitial";
    });
    initialise();
    AdsManager* first = ads;
    h.loadScene(1);
    h.frame();
    h.frame();
    EXPECT_EQ(AdsManager::instance.get(), first);
    EXPECT_EQ(h.world.find("Ads copy"), nullptr);
    EXPECT_NE(h.world.find("Ads"), nullptr);
    EXPECT_TRUE(h.ads.calls.empty());  // the copy never initialised or loaded
    EXPECT_EQ(first->_gameId, "5550001");
    showInterstitial();
    EXPECT_EQ(h.ads.calls, (std::vector<std::string>{"show:Interstitial_Android"}));
}

// showInterstitial is a free function that looks for the registered manager, so game code may call
// it in a scene without one. The request then ends as a log line and never reaches the service.
TEST(AdsRegistry, AnInterstitialWithNoManagerIsSkippedAndLogged) {
    engine::Harness h;
    h.open([](engine::World& w) { w.createNode("Stage"); });
    h.frame();
    engine::log::LogCapture log;
    showInterstitial();
    EXPECT_TRUE(log.contains("skipped ShowInterstitial: nothing registered"));
    EXPECT_TRUE(h.ads.calls.empty());
}

// ------------------------------------------------ against the stand-in network

struct TestNetwork : ::testing::Test {
    // The harness is declared before the network, so the network is destroyed first, while the
    // world it points to still exists.
    engine::Harness h;
    std::unique_ptr<engine::DesktopAds> network;
    AdsManager* ads = nullptr;
    engine::log::LogCapture log;

    // The stand-in with its test adverts (--test-ads) unless told otherwise.
    void open(engine::DesktopAdsConfig config, bool testAds = true) {
        // Filled in here because the parameter rows are built before any fixture, and so before
        // there is a world to point to.
        config.world = &h.world;
        config.showTestAds = testAds;
        network = std::make_unique<engine::DesktopAds>(config);
        // Has to replace the harness's recording service before the scene opens, since the manager
        // initialises in the first frame.
        h.world.services().ads = network.get();
        h.open([this](engine::World& w) { ads = &addManager(w); });
        h.frame();
        h.advance(1.0);  // initialisation and loads take a moment
    }
    // The world holds a bare pointer to the network, which is destroyed before the world is.
    // Clearing it here keeps the world from reaching a dead service during its own destruction.
    void TearDown() override { h.world.services().ads = nullptr; }
};

TEST_F(TestNetwork, AWholeInterstitialHoldsTimeUntilClosed) {
    open({});
    EXPECT_TRUE(log.contains("Ad service initialization complete."));
    EXPECT_TRUE(log.contains("Ad Loaded: Interstitial_Android"));
    EXPECT_TRUE(log.contains("Ad Loaded: Rewarded_Android"));
    EXPECT_TRUE(log.contains("Banner loaded"));
    showInterstitial();
    h.frame();
    ASSERT_TRUE(network->adShowing());
    EXPECT_EQ(h.world.time().timeScale, 0.0f);
    h.advance(1.0);
    // The next interstitial loaded while this one was on screen.
    EXPECT_EQ(log.count("Ad Loaded: Interstitial_Android"), 2);
    // Runs the advert to its full length, after which closing it is expected to succeed. The frame
    // after closeAd() lets the completion arrive and release the time.
    h.advance(engine::DesktopAds::kAdSeconds);
    ASSERT_TRUE(network->closeAd());
    h.frame();
    EXPECT_EQ(h.world.time().timeScale, 1.0f);
}

// With no network set the manager's steps all run as with a real network
// that has nothing to show: initialised, every kind loaded (a no fill),
// every show asked for and turned away, each said in the log, and the
// game's time never held.
TEST_F(TestNetwork, WithNoNetworkSetEveryStepRunsAndNoAdvertHoldsTheTime) {
    open({}, false);
    EXPECT_TRUE(log.contains("Ad service initialization complete."));
    for (const char* unit : {"Interstitial_Android", "Rewarded_Android"})
        EXPECT_TRUE(log.contains(std::string("Error loading Ad Unit ") + unit + ": NO_FILL - No ad network: no fill"))
            << unit;
    EXPECT_TRUE(log.contains("Banner Error: No ad network: no banner fill"));
    // The counts equal n, so each request must add exactly one line of each kind. The scale is
    // checked both right after the request and once the refusal has come back, so not even a brief
    // hold goes unseen.
    for (int n = 1; n <= 3; ++n) {
        showInterstitial();
        EXPECT_EQ(h.world.time().timeScale, 1.0f);
        h.advance(0.2);
        EXPECT_FALSE(network->adShowing());
        EXPECT_EQ(h.world.time().timeScale, 1.0f);
        EXPECT_EQ(log.count("ads: no advert shown for Interstitial_Android (no ad network is set)"), n);
        EXPECT_EQ(log.count("Error showing Ad Unit Interstitial_Android: NOT_READY - No ad network: nothing to show"), n);
    }
    ads->ShowRewardedAd();
    ads->ShowBanner();
    h.advance(0.2);
    EXPECT_EQ(log.count("ads: no advert shown for Rewarded_Android (no ad network is set)"), 1);
    EXPECT_EQ(log.count("ads: no banner shown for Banner_Android (no ad network is set)"), 1);
    EXPECT_FALSE(network->bannerShowing());
    EXPECT_EQ(h.world.time().timeScale, 1.0f);
}

// Each of `lines` must appear somewhere in the log. Their order is not checked.
struct FailureCase {
    const char* name;
    engine::DesktopAdsConfig config;
    std::vector<std::string> lines;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TestNetworkFailure : public TestNetwork, public ::testing::WithParamInterface<FailureCase> {};

// Shows that a failure at any stage leaves no advert on screen and the time running. The half
// second gives the refusal time to arrive before the log is read.
TEST_P(TestNetworkFailure, IsLoggedAndTheGameGoesOn) {
    open(GetParam().config);
    showInterstitial();
    h.advance(0.5);
    for (const std::string& line : GetParam().lines) EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_FALSE(network->adShowing());
    EXPECT_EQ(h.world.time().timeScale, 1.0f);
}

// Lets a row name its failure in one expression: failing(false, true, false) breaks only the loads
// and leaves the other settings at their defaults.
engine::DesktopAdsConfig failing(bool init, bool load, bool show) {
    engine::DesktopAdsConfig c;
    c.failInit = init;
    c.failLoad = load;
    c.failShow = show;
    return c;
}

// An early failure also decides how the later show is refused: without initialisation it is
// NOT_INITIALIZED, without a load NOT_READY. In the last row both earlier steps work and the show
// itself fails.
INSTANTIATE_TEST_SUITE_P(
    Injected, TestNetworkFailure,
    ::testing::Values(
        FailureCase{"Initialisation",
                    failing(true, false, false),
                    {"Ad service initialization failed: INTERNAL_ERROR - Test network: "
                     "initialisation failure (injected)",
                     "Error showing Ad Unit Interstitial_Android: NOT_INITIALIZED - Test network: "
                     "not initialised"}},
        FailureCase{"Load",
                    failing(false, true, false),
                    {"Error loading Ad Unit Interstitial_Android: NO_FILL - Test network: no fill "
                     "(injected)",
                     "Error loading Ad Unit Rewarded_Android: NO_FILL - Test network: no fill "
                     "(injected)",
                     "Banner Error: Test network: no banner fill (injected)",
                     "Error showing Ad Unit Interstitial_Android: NOT_READY - Test network: "
                     "Interstitial_Android is not loaded"}},
        FailureCase{"Show",
                    failing(false, false, true),
                    {"Error showing Ad Unit Interstitial_Android: INTERNAL_ERROR - Test network: "
                     "show failure (injected)"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
