// The stand-in ad network. With no network set it answers as a real one
// with nothing to show and opens no screen. With its test adverts on (as
// with --test-ads) it is an offline test network: its timeline runs in real time, every
// callback arrives from the frame loop (never inside the call that caused
// it), injected failures reach the listeners, rewarded ads can be skipped or
// watched, the banner strip comes and goes, and the ad keeps taps from the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/desktop_ads.h"
#include "platform/ui/ui.h"

namespace engine {
namespace {

// Declared early because each type needs the other: Listener keeps a Stage reference, while
// Stage::initAndLoad takes a Listener. Listener::note reads Stage's fields, so its body has to
// come after Stage is complete.
struct Stage;

// Records every callback, and checks where it arrived from.
struct Listener : InitializationListener, LoadListener, ShowListener {
    explicit Listener(Stage& s) : stage(s) {}
    Stage& stage;
    std::vector<std::string> events;
    int misplaced = 0;  // callbacks outside a frame or inside a service call
    // Optional hook run after each recorded event. A test sets it to call the service back from
    // inside a callback; left empty, note skips it.
    std::function<void(const std::string&)> onEvent;

    void note(const std::string& e);
    void OnInitializationComplete() override { note("init"); }
    // The message text is dropped and only the error's name is kept, so an outcome can be compared
    // as one string such as "initFailed:INTERNAL_ERROR".
    void OnInitializationFailed(InitializationError e, const std::string&) override {
        note(std::string("initFailed:") + name(e));
    }
    void OnAdLoaded(const std::string& unit) override { note("loaded:" + unit); }
    void OnAdFailedToLoad(const std::string& unit, LoadError e, const std::string&) override {
        note("loadFailed:" + unit + ":" + name(e));
    }
    void OnAdShowStart(const std::string& unit) override { note("start:" + unit); }
    void OnAdShowClick(const std::string& unit) override { note("click:" + unit); }
    void OnAdShowComplete(const std::string& unit, ShowCompletionState s) override {
        note("complete:" + unit + ":" + name(s));
    }
    void OnAdShowFailure(const std::string& unit, ShowError e, const std::string&) override {
        note("showFailed:" + unit + ":" + name(e));
    }
};

// The stand-in as --test-ads makes it.
DesktopAdsConfig testAds() {
    DesktopAdsConfig c;
    c.showTestAds = true;
    return c;
}

struct Stage {
    // The config is taken by value, so filling in the world changes only this copy and a test can
    // reuse its own. The world member is declared before ads, so it is already built when its
    // address is handed over here.
    explicit Stage(DesktopAdsConfig config = testAds()) {
        config.world = &world;
        ads.emplace(config);
        world.drawEnabled = false;
        ui::installPointerDispatch(world);
        // The game holds its time while an ad shows; the network must not care.
        world.setTimeScale(0);
    }
    // Raises inFrame only while the world is stepping. Listener::note reads the flag, so a
    // callback that arrives at any other moment is counted as misplaced.
    void frame(double dt = 1.0 / 60.0) {
        inFrame = true;
        world.frame(dt, {});
        inFrame = false;
    }
    // Steps whole frames of 1/60 s. Adding 0.5 before the cast rounds to the nearest frame: 0.15 s
    // gives 9 frames even if the product comes out a hair under 9, where plain truncation would
    // give 8.
    void advance(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) frame();
    }
    // Every service call goes through here, so a callback can tell it came
    // from inside one.
    template <class F>
    void call(F&& f) {
        // A counter and not a flag, because calls can nest: if a callback arrived inside a call
        // and called the service again, the end of the inner call would clear a flag while the
        // outer call was still running.
        ++inCall;
        f(*ads);
        --inCall;
    }
    // Brings the network to one loaded ad. Initialisation takes 0.5 s and a load 0.3 s, so waits
    // of 0.6 s and 0.4 s leave a few frames to spare. Afterwards the listener holds "init" and
    // "loaded:<unit>", and tests that index into events count on those two.
    void initAndLoad(Listener& l, const std::string& unit) {
        call([&](AdService& a) { a.initialize("1234", true, &l); });
        advance(0.6);
        call([&](AdService& a) { a.load(unit, &l); });
        advance(0.4);
    }

    World world;
    bool inFrame = false;
    int inCall = 0;
    // Declared after world so that it is destroyed first, since it was given a pointer to that
    // world. It is an optional so that a test can end the network early; call() dereferences it,
    // so no call may follow a reset.
    std::optional<DesktopAds> ads;
};

void Listener::note(const std::string& e) {
    // Two conditions, because neither covers the other: a service call made from a callback runs
    // inside a frame, so an answer sent straight from that call would have inFrame set and be
    // caught only by inCall.
    if (!stage.inFrame || stage.inCall > 0) ++misplaced;
    // Recorded before the hook runs, so that events which follow from the hook's own service calls
    // are listed after the one that led to them.
    events.push_back(e);
    if (onEvent) onEvent(e);
}

// Timeline in frames of 1/60 s: initialisation is due at frame 30, and the checks at 24 and 33
// stand on either side of it. The load asked for in the init callback is then due at about frame
// 48, between the checks at 45 and 54.
TEST(DesktopAds, InitLoadShowCloseRunsInRealTimeFromTheFrameLoop) {
    Stage stage;
    Listener l(stage);
    // A listener that calls the service back from its callbacks, as the ads
    // manager does (load after init, load the next one at show start).
    l.onEvent = [&](const std::string& e) {
        // This call runs inside a frame with inCall raised, so a load answered on the spot would
        // be counted in l.misplaced.
        if (e == "init") stage.call([&](AdService& a) { a.load("Interstitial_Android", &l); });
        if (e == "start:Interstitial_Android")
            stage.call([&](AdService& a) { a.load("Interstitial_Android", &l); });
    };
    stage.call([&](AdService& a) { a.initialize("1234", true, &l); });
    EXPECT_TRUE(l.events.empty());
    stage.advance(0.4);
    EXPECT_TRUE(l.events.empty()) << "initialisation takes half a second";
    EXPECT_FALSE(stage.ads->isInitialized());
    stage.advance(0.15);
    EXPECT_EQ(l.events, std::vector<std::string>{"init"});
    EXPECT_TRUE(stage.ads->isInitialized());
    stage.advance(0.2);
    EXPECT_EQ(l.events.size(), 1u) << "a load takes 0.3 s";
    stage.advance(0.15);
    ASSERT_EQ(l.events.back(), "loaded:Interstitial_Android");

    // Uses up the load asked for at init. The start callback asks for the next load while this ad
    // is still on screen.
    stage.call([&](AdService& a) { a.show("Interstitial_Android", &l); });
    EXPECT_FALSE(stage.ads->adShowing()) << "the ad appears on the next frame";
    stage.frame();
    EXPECT_TRUE(stage.ads->adShowing());
    EXPECT_EQ(l.events.back(), "start:Interstitial_Android");
    // The countdown starts from the full five seconds. Two seconds (120 frames) later three
    // remain, which is the text checked next.
    EXPECT_EQ(stage.ads->countdownText(), "Close in 5");
    stage.advance(2.0);
    EXPECT_EQ(stage.ads->countdownText(), "Close in 3");
    EXPECT_FALSE(stage.ads->closeAd()) << "no close button before 5 s";
    // 2.0 s and 3.1 s make 5.1 s on screen, just past the point where an interstitial may be
    // closed.
    stage.advance(3.1);
    EXPECT_TRUE(stage.ads->closeAd());
    EXPECT_FALSE(stage.ads->adShowing());
    // Closing takes the ad down at once, but the completion is only queued. It must not be in the
    // list until a frame has run.
    EXPECT_NE(l.events.back(), "complete:Interstitial_Android:COMPLETED");
    stage.frame();
    EXPECT_EQ(l.events.back(), "complete:Interstitial_Android:COMPLETED");

    // The next interstitial, asked for at show start, loaded meanwhile.
    EXPECT_EQ(std::count(l.events.begin(), l.events.end(), "loaded:Interstitial_Android"), 2);
    EXPECT_EQ(l.misplaced, 0);
}

TEST(DesktopAds, InjectedFailuresReachTheListener) {
    // One row per failure: the config that provokes it, whether a load has to come before the
    // show, and the last event the listener must have received.
    struct Case {
        const char* what;
        DesktopAdsConfig config;
        bool loadFirst;
        std::string expected;
    };
    // Each config starts from the working test network and has at most one fault switched on, so
    // the last event can be put down to that fault alone.
    DesktopAdsConfig failInit = testAds(), failLoad = testAds(), failShow = testAds(), none = testAds();
    failInit.failInit = true;
    failLoad.failLoad = true;
    failShow.failShow = true;
    const Case cases[] = {
        {"initialisation", failInit, false, "initFailed:INTERNAL_ERROR"},
        {"load", failLoad, true, "loadFailed:Interstitial_Android:NO_FILL"},
        {"show", failShow, true, "showFailed:Interstitial_Android:INTERNAL_ERROR"},
        {"show without a load", none, false, "showFailed:Interstitial_Android:NOT_READY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage and listener for each row, so no load or event carries over from the row
        // before.
        Stage stage(c.config);
        Listener l(stage);
        stage.call([&](AdService& a) { a.initialize("1234", true, &l); });
        stage.advance(0.6);
        if (c.loadFirst) {
            stage.call([&](AdService& a) { a.load("Interstitial_Android", &l); });
            stage.advance(0.4);
        }
        // The rows that fail at initialisation or load stop here. A show would add a failure of
        // its own, and events.back() would then report that instead of the one under test.
        if (!c.config.failInit && !c.config.failLoad)
            stage.call([&](AdService& a) { a.show("Interstitial_Android", &l); });
        stage.advance(0.1);
        // Must stop the test when it fails, because back() on an empty vector is undefined.
        ASSERT_FALSE(l.events.empty());
        EXPECT_EQ(l.events.back(), c.expected);
        EXPECT_FALSE(stage.ads->adShowing());
        EXPECT_EQ(l.misplaced, 0);
    }
}

TEST(DesktopAds, ShowBeforeInitialisationFailsOnTheNextFrame) {
    Stage stage;
    Listener l(stage);
    // No initialize came before this, so the request can only fail. Even so the failure is queued
    // for the next frame and is not reported inside the call.
    stage.call([&](AdService& a) { a.show("Interstitial_Android", &l); });
    EXPECT_TRUE(l.events.empty());
    stage.frame();
    EXPECT_EQ(l.events, std::vector<std::string>{"showFailed:Interstitial_Android:NOT_INITIALIZED"});
}

TEST(DesktopAds, OneLoadIsOneShow) {
    Stage stage;
    Listener l(stage);
    stage.initAndLoad(l, "Rewarded_Android");
    stage.call([&](AdService& a) { a.show("Rewarded_Android", &l); });
    // Both shows are made before a frame runs, so the network has to settle them in order within
    // the next one: the first starts and the second finds the screen taken.
    stage.call([&](AdService& a) { a.show("Rewarded_Android", &l); });
    stage.frame();
    // The list now reads init, loaded, start, showFailed. The start is therefore the last but one,
    // and the refusal comes after it.
    EXPECT_EQ(l.events[l.events.size() - 2], "start:Rewarded_Android");
    EXPECT_EQ(l.events.back(), "showFailed:Rewarded_Android:ALREADY_SHOWING");
    // A rewarded ad can be closed straight away. Closing it frees the screen, so the third show
    // fails for want of a load and not because an ad is still up.
    ASSERT_TRUE(stage.ads->closeAd());
    stage.frame();
    stage.call([&](AdService& a) { a.show("Rewarded_Android", &l); });
    stage.frame();
    EXPECT_EQ(l.events.back(), "showFailed:Rewarded_Android:NOT_READY");
}

TEST(DesktopAds, RewardedCanBeSkippedOrWatched) {
    struct Case {
        // Time on screen before closing. The rows at 4.5 s and 5.2 s stand on either side of the
        // five-second mark, far enough away that one frame more or less cannot change the result.
        double watchSeconds;
        std::string expected;
    };
    const Case cases[] = {{0.5, "complete:Rewarded_Android:SKIPPED"},
                          {4.5, "complete:Rewarded_Android:SKIPPED"},
                          {5.2, "complete:Rewarded_Android:COMPLETED"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.watchSeconds);
        Stage stage;
        Listener l(stage);
        stage.initAndLoad(l, "Rewarded_Android");
        stage.call([&](AdService& a) { a.show("Rewarded_Android", &l); });
        stage.frame();
        stage.advance(c.watchSeconds);
        // This is where rewarded ads differ from interstitials, which refuse closeAd before five
        // seconds. Closing early is allowed here and is reported as SKIPPED.
        ASSERT_TRUE(stage.ads->closeAd()) << "a rewarded ad can always be closed";
        stage.frame();
        EXPECT_EQ(l.events.back(), c.expected);
        EXPECT_EQ(l.misplaced, 0);
    }
}

TEST(DesktopAds, TheAdCoversTheScreenForTapsAndReportsClicks) {
    Stage stage;
    Listener l(stage);
    stage.initAndLoad(l, "Interstitial_Android");
    stage.frame();
    // Nothing can be hit before the show, so the widgets found below belong to the ad.
    EXPECT_EQ(ui::widgetAt(stage.world, {100, 100}), nullptr);
    stage.call([&](AdService& a) { a.show("Interstitial_Android", &l); });
    stage.frame();
    // Points at or near the corners and one in the middle of the 2400 by 1080 screen. A cover that
    // stopped short of an edge would let a tap through to the game there.
    for (Vec2 p : {Vec2{1, 1}, Vec2{1200, 540}, Vec2{2399, 1079}, Vec2{10, 1070}})
        EXPECT_NE(ui::widgetAt(stage.world, p), nullptr) << p.x << "," << p.y;
    EXPECT_TRUE(stage.ads->clickAd());
    stage.frame();
    EXPECT_EQ(l.events.back(), "click:Interstitial_Android");
    stage.advance(5.1);
    // The close control sits in the corner: a round x, no word on it.
    Node* close = stage.world.find("Test ad/Close");
    ASSERT_NE(close, nullptr);
    // Screen y grows upwards, so large values of x and y together mean the top right corner.
    const auto button = close->get<ui::Button>()->screenRect();
    EXPECT_GT(button.x, 1800);
    EXPECT_GT(button.y, 800);
    EXPECT_NEAR(button.width, button.height, 1) << "round";
    EXPECT_EQ(close->find("Label"), nullptr);
    const auto* look = close->get<ui::Image>();
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(look->sprite.image());
    // Dark round the edge, white across the middle: an x.
    const Image& mark = *look->sprite.image();
    // Samples the drawn mark on its vertical centre line. The strokes of an x cross at the centre,
    // which is bright, but miss the point a fifth of the way in from the edge, which shows the
    // dark disc.
    EXPECT_GT(mark.pixel(mark.width() / 2, mark.height() / 2).r, 200);
    EXPECT_LT(mark.pixel(mark.width() / 2, mark.height() / 5).r, 80);
    // A point just inside the button's corner must hit the close widget itself and not the cover
    // around it, or the tap would count as one on the ad.
    EXPECT_EQ(ui::widgetAt(stage.world, {button.x + 5, button.y + 5}), close->get<ui::Widget>());
    ASSERT_TRUE(stage.ads->closeAd());
    stage.frame();
    EXPECT_EQ(ui::widgetAt(stage.world, {1200, 540}), nullptr) << "closed: taps reach the game";
}

TEST(DesktopAds, BannerLoadsShowsAndHides) {
    Stage stage;
    Listener l(stage);
    std::vector<std::string> banner;
    int misplaced = 0;
    // Banner callbacks are plain functions and do not go through Listener, so this repeats the
    // same check on where they arrive from, with a count of its own.
    auto note = [&](const std::string& e) {
        if (!stage.inFrame || stage.inCall) ++misplaced;
        banner.push_back(e);
    };
    stage.call([&](AdService& a) { a.initialize("1234", true, &l); });
    stage.advance(0.6);
    stage.call([&](AdService& a) {
        a.bannerLoad("Banner_Android", {[&] { note("loaded"); },
                                        [&](const std::string&) { note("error"); }});
    });
    // The load takes 0.3 s: nothing after 0.2 s, and the callback by 0.35 s.
    stage.advance(0.2);
    EXPECT_TRUE(banner.empty());
    stage.advance(0.15);
    EXPECT_EQ(banner, std::vector<std::string>{"loaded"});

    // The callbacks are given by position: clicked, hidden, shown. Each pushes its own word, so a
    // swapped order would show up in the checks below.
    BannerOptions options{[&] { note("clicked"); }, [&] { note("hidden"); }, [&] { note("shown"); }};
    stage.call([&](AdService& a) { a.bannerShow("Banner_Android", options); });
    EXPECT_FALSE(stage.ads->bannerShowing());
    stage.frame();
    EXPECT_TRUE(stage.ads->bannerShowing());
    EXPECT_EQ(banner.back(), "shown");
    // A hit at y 20 and none at y 900: the banner takes taps only on its strip and leaves the
    // upper screen to the game.
    EXPECT_NE(ui::widgetAt(stage.world, {1200, 20}), nullptr) << "the strip sits at the bottom";
    EXPECT_EQ(ui::widgetAt(stage.world, {1200, 900}), nullptr);
    EXPECT_TRUE(stage.ads->clickBanner());
    stage.frame();
    EXPECT_EQ(banner.back(), "clicked");

    stage.call([](AdService& a) { a.bannerHide(); });
    stage.frame();
    EXPECT_FALSE(stage.ads->bannerShowing());
    EXPECT_EQ(banner.back(), "hidden");
    EXPECT_EQ(ui::widgetAt(stage.world, {1200, 20}), nullptr);
    EXPECT_EQ(misplaced, 0);
}

TEST(DesktopAds, BannerLoadFailureCallsTheErrorCallback) {
    DesktopAdsConfig config = testAds();
    config.failLoad = true;
    Stage stage(config);
    Listener l(stage);
    stage.call([&](AdService& a) { a.initialize("1234", true, &l); });
    stage.advance(0.6);
    std::string error;
    stage.call([&](AdService& a) {
        // The loaded callback does nothing; only the error callback writes to the string. A text
        // that is not empty therefore proves that the failure arrived, whatever its wording.
        a.bannerLoad("Banner_Android", {[] {}, [&](const std::string& m) { error = m; }});
    });
    stage.advance(0.4);
    EXPECT_FALSE(error.empty());
}

// No network set (the default): a real network's answers with nothing to
// show, every show said in the log, and never a screen or a hit target.
TEST(DesktopAds, WithNoNetworkSetEveryAdvertIsANoFillAndNothingShows) {
    // The empty config is passed on purpose: Stage's default argument would switch the test
    // adverts on.
    Stage stage(DesktopAdsConfig{});
    Listener l(stage);
    std::vector<std::string> banner;
    stage.call([&](AdService& a) { a.initialize("", true, &l); });
    stage.advance(0.6);
    ASSERT_EQ(l.events, std::vector<std::string>{"init"});
    EXPECT_TRUE(stage.ads->isInitialized());
    stage.call([&](AdService& a) {
        a.load("Interstitial_Android", &l);
        a.load("Rewarded_Android", &l);
        a.bannerLoad("Banner_Android", {[&] { banner.push_back("loaded"); },
                                        [&](const std::string& m) { banner.push_back("error:" + m); }});
    });
    stage.advance(0.4);
    EXPECT_EQ(l.events, (std::vector<std::string>{"init", "loadFailed:Interstitial_Android:NO_FILL",
                                                  "loadFailed:Rewarded_Android:NO_FILL"}));
    EXPECT_EQ(banner, std::vector<std::string>{"error:No ad network: no banner fill"});

    // Capturing starts only now, after the loads have failed, so the counts below cover the shows
    // alone.
    log::LogCapture log;
    // The interstitial is asked for twice and counted twice below: each refused show gets its own
    // log line, not one line per unit.
    for (const char* unit : {"Interstitial_Android", "Interstitial_Android", "Rewarded_Android"}) {
        stage.call([&](AdService& a) { a.show(unit, &l); });
        stage.frame();
        EXPECT_EQ(l.events.back(), std::string("showFailed:") + unit + ":NOT_READY");
    }
    // The options carry no callbacks, so the network has to cope with empty ones.
    stage.call([&](AdService& a) { a.bannerShow("Banner_Android", {}); });
    // Six seconds is longer than a whole test ad takes, so an advert that came late would have had
    // time to start.
    stage.advance(6.0);
    EXPECT_EQ(log.count("ads: no advert shown for Interstitial_Android (no ad network is set)"), 2);
    EXPECT_EQ(log.count("ads: no advert shown for Rewarded_Android (no ad network is set)"), 1);
    EXPECT_EQ(log.count("ads: no banner shown for Banner_Android (no ad network is set)"), 1);
    EXPECT_FALSE(stage.ads->adShowing());
    EXPECT_FALSE(stage.ads->bannerShowing());
    EXPECT_EQ(ui::widgetAt(stage.world, {1200, 540}), nullptr) << "nothing covers the game";
    // rfind with position 0 matches only at the front, which makes it a test for the prefix
    // "start:".
    EXPECT_EQ(std::count_if(l.events.begin(), l.events.end(),
                            [](const std::string& e) { return e.rfind("start:", 0) == 0; }),
              0);
    EXPECT_EQ(l.misplaced, 0);
}

TEST(DesktopAds, CallbacksStopWhenTheNetworkIsGone) {
    Stage stage;
    Listener l(stage);
    stage.call([&](AdService& a) { a.initialize("1234", true, &l); });
    // The initialisation is still pending here, due after half a second. The full second that
    // follows runs past that moment, so a callback left behind would fire.
    stage.ads.reset();
    stage.advance(1.0);  // the world's hook outlives the network and must stand down
    EXPECT_TRUE(l.events.empty());
}

}  // namespace
}  // namespace engine
