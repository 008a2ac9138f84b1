/*
 * Plays the part of an ad network by turning every answer into a closure with a due time, kept in
 * one queue. A request only adds to that queue; pump() later runs what is due, in order, and then
 * refreshes the open advert. With a world, its input hook pumps and its clock sets the time;
 * without one, the owner has to call pump() and no canvas is built. A full-screen advert needs
 * initialize, load and show in that order, and each show uses up the load, while a loaded banner
 * can be shown and hidden repeatedly. Taps on the overlay buttons go back through the same queue
 * to the listeners.
 */
#include "desktop_ads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "overlay.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

// The kind of advert is read from the unit's name, with case respected: "Rewarded_Android" counts,
// "rewarded" does not. It decides whether the advert may be closed early.
bool isRewarded(const std::string& unit) { return unit.find("Rewarded") != std::string::npos; }

}  // namespace

struct DesktopAds::Impl {
    enum class InitState { none, initializing, ready };

    explicit Impl(DesktopAdsConfig c) : config(c), world(c.world) {}

    DesktopAdsConfig config;
    World* world;
    // The world keeps the input hook and the button callbacks, which can outlast this object. They
    // hold a weak pointer to this token and do nothing once the destructor has reset it.
    std::shared_ptr<char> alive = std::make_shared<char>(0);
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // One answer waiting to be given: `due` is on the clock of now(), and `order` keeps answers
    // with the same due time in the order they were asked for.
    struct Pending {
        double due;
        unsigned long long order;
        std::function<void()> deliver;
    };
    std::vector<Pending> queue;
    unsigned long long nextOrder = 0;

    InitState init = InitState::none;
    // Units loaded and not yet shown. Loading a unit twice still allows only one show.
    std::set<std::string> loaded;

    // The full-screen ad.
    bool showing = false;  // from the accepted show() until it is closed
    std::string showUnit;
    ShowListener* showListener = nullptr;
    double shownAt = 0;
    // Weak, because the world owns these nodes and may destroy them first. The plain `countdown`
    // pointer below belongs to the same canvas, so it may be used only after adCanvas has been
    // found alive.
    Weak<Node> adCanvas, closeNode;
    ui::Text* countdown = nullptr;

    // The banner.
    bool bannerLoaded = false;
    // What was last asked for, not proof that a strip exists: without a world it is set with no
    // canvas behind it. bannerShowing() checks both.
    bool bannerUp = false;
    std::string bannerUnit;
    BannerOptions bannerOptions;
    Weak<Node> bannerCanvas;

    double now() const {
        if (world) return world->time().realTime;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    // Even a delay of 0 waits for a pump, which is what keeps callbacks out of the call that
    // caused them.
    void later(double seconds, std::function<void()> deliver) {
        queue.push_back({now() + seconds, nextOrder++, std::move(deliver)});
    }

    // Due entries are moved out of the queue before any of them runs, because a callback may call
    // later() and so change the queue. The 1e-9 lets through an entry that rounding has put a hair
    // after the present time.
    void pump() {
        const double t = now();
        std::vector<Pending> due;
        for (auto it = queue.begin(); it != queue.end();) {
            if (it->due <= t + 1e-9) {
                due.push_back(std::move(*it));
                it = queue.erase(it);
            } else {
                ++it;
            }
        }
        // Earliest due first, then first asked: with entries due at 1.0, 0.5 and 1.0 and orders 4,
        // 7 and 5, the run is 7, 4, 5.
        std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        // What these callbacks ask for waits in the queue for a later pump.
        for (auto& p : due) p.deliver();
        // Comes after the deliveries, so that an advert opened or closed by one of them is already
        // taken into account.
        animate();
    }

    // --- the full-screen ad ---

    void openAd() {
        // The advert's time runs from its opening, not from the call to show(), so waiting for the
        // pump does not shorten it.
        shownAt = now();
        if (!world) return;
        Node& canvasNode = overlay::makeCanvas(*world, "Test ad", overlay::kAdOrder);
        const auto& canvas = *canvasNode.get<ui::Canvas>();
        const Vec2 screen = overlay::screenSize(*world, canvas);
        const bool rewarded = isRewarded(showUnit);
        // The node's name matters: animate() and clickAd() find the panel again as "Panel".
        auto& panel = overlay::addPanel(canvasNode, "Panel", screen * 1.05f,
                                        rewarded ? Color{0.55f, 0.25f, 0.6f, 1}
                                                 : Color{0.16f, 0.42f, 0.72f, 1},
                                        true);
        panel.fillsScreen = true;  // the advert covers the notch too
        const std::weak_ptr<char> token = alive;
        Impl* self = this;
        // The button shares the panel's node and size, so a tap anywhere on the advert counts as a
        // click on it.
        auto& tapArea = panel.node().add<ui::Button>();
        tapArea.size = panel.size;
        tapArea.fillsScreen = true;
        tapArea.onClick(tapArea, [token, self] {
            if (!token.expired()) self->click();
        });
        overlay::addText(canvasNode, "Title", "Test ad", 140, Color::white(), {1600, 180})
            .node()
            .setLocalPosition({0, 120, 0});
        overlay::addText(canvasNode, "Unit", showUnit, 48, Color::white(), {1600, 70})
            .node()
            .setLocalPosition({0, -10, 0});
        countdown = &overlay::addText(canvasNode, "Countdown", "", 64, Color::white(), {1600, 90});
        countdown->node().setLocalPosition({0, -130, 0});

        // The close control is the round x every child knows, not a word.
        auto& closeLook = overlay::addPicture(canvasNode, "Close", overlay::crossMark(), {150, 150},
                                              {0.1f, 0.1f, 0.12f, 0.85f});
        closeLook.raycastTarget = true;
        closeLook.anchor = {1, 1};
        closeLook.pivot = {1, 1};
        closeLook.node().setLocalPosition({-50, -50, 0});
        // The button has its own geometry, so anchor, pivot and size are copied from the picture
        // to make the area that reacts match what is seen.
        auto& closeButton = closeLook.node().add<ui::Button>();
        closeButton.anchor = closeLook.anchor;
        closeButton.pivot = closeLook.pivot;
        closeButton.size = closeLook.size;
        closeButton.onClick(closeButton, [token, self] {
            if (!token.expired()) self->close();
        });
        // An interstitial can be closed only once its time is up.
        closeLook.node().setActive(rewarded);

        // Both handles must be set before animate(), which returns at once without a canvas and
        // would leave the countdown blank for now.
        adCanvas = canvasNode.weak();
        closeNode = closeLook.node().weak();
        animate();
    }

    double elapsed() const { return now() - shownAt; }
    bool finished() const { return elapsed() >= DesktopAds::kAdSeconds - 1e-9; }

    // Gives the text for the time left, or an empty string while no advert is open. The test for
    // zero uses the same tolerance as finished(), so the final words appear just when the advert
    // may be closed.
    std::string countdownText() const {
        if (!showing || !adCanvas) return {};
        const double left = DesktopAds::kAdSeconds - elapsed();
        const bool rewarded = isRewarded(showUnit);
        if (left <= 1e-9) return rewarded ? "Reward earned" : "You can close the ad";
        // Rounds up, so 4.2 seconds left reads 5 and the last second reads 1, not 0. Taking off
        // 1e-9 first keeps a 3 with rounding noise above it from reading 4.
        const int seconds = static_cast<int>(std::ceil(left - 1e-9));
        return std::string(rewarded ? "Reward in " : "Close in ") + std::to_string(seconds);
    }

    void animate() {
        Node* canvasNode = adCanvas.get();
        if (!showing || !canvasNode || !world) return;
        if (countdown) countdown->text = countdownText();
        // The screen size is read again on each pump, and every widget on the panel's node is
        // resized, so picture and tap area stay equal when the window changes.
        const Vec2 screen = overlay::screenSize(*world, *canvasNode->get<ui::Canvas>());
        if (Node* panel = canvasNode->find("Panel")) {
            for (const auto& c : panel->components())
                if (auto* w = dynamic_cast<ui::Widget*>(c.get())) w->size = screen * 1.05f;
        }
        // This is where the close control of an advert without a reward first appears; a rewarded
        // one has had it from the start.
        if (finished()) {
            if (Node* close = closeNode.get()) close->setActive(true);
        }
    }

    void click() {
        if (!showing) return;
        // Listener and unit are copied because close() may clear showListener before the pump. A
        // click followed by a close in one frame still reports the click first.
        ShowListener* listener = showListener;
        const std::string unit = showUnit;
        later(0, [listener, unit] {
            if (listener) listener->OnAdShowClick(unit);
        });
    }

    // A rewarded advert closed early counts as skipped, and one closed after its time as
    // completed. Without a reward, an early close is ignored and a later one counts as completed.
    void close() {
        if (!showing || !adCanvas.get()) return;
        const bool rewarded = isRewarded(showUnit);
        if (!rewarded && !finished()) return;  // the button is not there yet
        const ShowCompletionState state = !rewarded || finished() ? ShowCompletionState::completed
                                                                  : ShowCompletionState::skipped;
        if (Node* node = adCanvas.get()) node->destroy();
        adCanvas = {};
        closeNode = {};
        countdown = nullptr;
        // The state is cleared before the answer is queued, so a listener told of the completion
        // finds the service free for the next show().
        showing = false;
        ShowListener* listener = showListener;
        const std::string unit = showUnit;
        showListener = nullptr;
        later(0, [listener, unit, state] {
            if (listener) listener->OnAdShowComplete(unit, state);
        });
    }

    // --- the banner ---

    void showBannerStrip(bool up) {
        // The strip is built at the first show and afterwards only switched on and off. If the
        // world has destroyed its canvas meanwhile, the weak handle is empty and the next show
        // builds another.
        bannerUp = up;
        Node* canvasNode = bannerCanvas.get();
        if (up && !canvasNode && world) {
            Node& node = overlay::makeCanvas(*world, "Test banner", overlay::kAdOrder - 500);
            auto& strip = overlay::addPanel(node, "Strip", {960, 150}, {0.98f, 0.8f, 0.25f, 1}, true);
            strip.anchor = {0.5f, 0};
            strip.pivot = {0.5f, 0};
            auto& button = strip.node().add<ui::Button>();
            button.anchor = strip.anchor;
            button.pivot = strip.pivot;
            button.size = strip.size;
            const std::weak_ptr<char> token = alive;
            Impl* self = this;
            button.onClick(button, [token, self] {
                if (!token.expired()) self->clickBannerStrip();
            });
            overlay::addText(strip.node(), "Label", "Test banner", 56,
                                           {0.25f, 0.15f, 0.1f, 1}, {900, 120});
            bannerCanvas = node.weak();
            canvasNode = &node;
        }
        if (canvasNode) canvasNode->setActive(up);
    }

    void clickBannerStrip() {
        if (!bannerUp) return;
        // Copied at the tap, so a bannerShow() delivered before the answer cannot swap in another
        // callback.
        auto callback = bannerOptions.clickCallback;
        later(0, [callback] {
            if (callback) callback();
        });
    }
};

// The hook cannot rely on this object still being there, so it checks the token before it touches
// `this`. No hook is added without a world.
DesktopAds::DesktopAds(DesktopAdsConfig config) : impl_(std::make_unique<Impl>(config)) {
    if (config.world) {
        const std::weak_ptr<char> token = impl_->alive;
        config.world->addHook(Hook::input, [token, this] {
            if (!token.expired()) pump();
        });
    }
}

// The token goes first, so that nothing still held by the world can reach in while the nodes are
// being destroyed. Answers still in the queue are dropped and their listeners hear nothing.
DesktopAds::~DesktopAds() {
    impl_->alive.reset();
    if (Node* node = impl_->adCanvas.get()) node->destroy();
    if (Node* node = impl_->bannerCanvas.get()) node->destroy();
}

bool DesktopAds::isInitialized() const { return impl_->init == Impl::InitState::ready; }

void DesktopAds::initialize(const std::string& gameId, bool testMode,
                            InitializationListener* listener) {
    Impl& s = *impl_;
    if (s.config.showTestAds)
        log::debug("Test ad network: initialise ", gameId, testMode ? " (test mode)" : "");
    else if (gameId.empty())
        log::info("ads: no ad network is set: every advert is a no fill, none is shown (--test-ads shows test ones)");
    else
        log::info("ads: this build carries no ad network, so the game id ", gameId,
                  " brings none: every advert is a no fill, none is shown (--test-ads shows test ones)");
    // A second request during the wait is dropped and its listener gets no answer. Once ready, a
    // repeated request is answered with success again.
    if (s.init == Impl::InitState::initializing) {
        log::warning("Test ad network: already initialising");
        return;
    }
    if (s.init == Impl::InitState::ready) {
        s.later(0, [listener] {
            if (listener) listener->OnInitializationComplete();
        });
        return;
    }
    // Set at the call, not at delivery, so that the next call already sees the wait.
    s.init = Impl::InitState::initializing;
    Impl* impl = &s;
    s.later(s.config.initDelaySeconds, [impl, listener] {
        // An injected failure goes back to `none`, so the game can try again. Otherwise
        // initialisation succeeds even when no test adverts are shown; it is the loads that then
        // report no fill.
        if (impl->config.failInit) {
            impl->init = Impl::InitState::none;
            if (listener)
                listener->OnInitializationFailed(InitializationError::internalError,
                                                 "Test network: initialisation failure (injected)");
            return;
        }
        impl->init = Impl::InitState::ready;
        if (listener) listener->OnInitializationComplete();
    });
}

void DesktopAds::load(const std::string& adUnitId, LoadListener* listener) {
    Impl* impl = impl_.get();
    // Everything is checked at delivery, not at the call. A load asked for during initialisation
    // therefore succeeds if that ends first: ready at 0.5 seconds serves a load due at 1.0.
    impl->later(impl->config.loadDelaySeconds, [impl, adUnitId, listener] {
        if (impl->init != Impl::InitState::ready) {
            if (listener)
                listener->OnAdFailedToLoad(adUnitId, LoadError::initializeFailed,
                                           "Test network: not initialised");
            return;
        }
        if (impl->config.failLoad) {
            if (listener)
                listener->OnAdFailedToLoad(adUnitId, LoadError::noFill,
                                           "Test network: no fill (injected)");
            return;
        }
        if (!impl->config.showTestAds) {
            if (listener)
                listener->OnAdFailedToLoad(adUnitId, LoadError::noFill,
                                           "No ad network: no fill");
            return;
        }
        impl->loaded.insert(adUnitId);
        if (listener) listener->OnAdLoaded(adUnitId);
    });
}

// Unlike load(), this decides at the call and queues only the outcome. The order of the checks
// picks the error: a second show during an advert reports alreadyShowing, even if its unit is not
// loaded either.
void DesktopAds::show(const std::string& adUnitId, ShowListener* listener) {
    Impl* impl = impl_.get();
    auto fail = [impl, adUnitId, listener](ShowError error, std::string message) {
        impl->later(0, [adUnitId, listener, error, message] {
            if (listener) listener->OnAdShowFailure(adUnitId, error, message);
        });
    };
    if (!impl->config.showTestAds) {
        // Said every time: a counted moment that shows nothing is still seen in the log.
        log::info("ads: no advert shown for ", adUnitId, " (no ad network is set)");
        if (impl->init != Impl::InitState::ready)
            return fail(ShowError::notInitialized, "No ad network: not initialised");
        return fail(ShowError::notReady, "No ad network: nothing to show");
    }
    if (impl->showing) return fail(ShowError::alreadyShowing, "Test network: an ad is showing");
    if (impl->init != Impl::InitState::ready)
        return fail(ShowError::notInitialized, "Test network: not initialised");
    if (!impl->loaded.count(adUnitId))
        return fail(ShowError::notReady, "Test network: " + adUnitId + " is not loaded");
    // Comes before the unit is taken out of `loaded`, so an injected failure does not use up the
    // load.
    if (impl->config.failShow)
        return fail(ShowError::internalError, "Test network: show failure (injected)");
    impl->loaded.erase(adUnitId);  // one load, one show
    // Set at once, though the canvas opens only in a later pump, so a second show() in between is
    // refused.
    impl->showing = true;
    impl->showUnit = adUnitId;
    impl->showListener = listener;
    impl->later(0, [impl, adUnitId, listener] {
        // Opens before the listener is told, so that with a world adShowing() is already true
        // inside OnAdShowStart.
        impl->openAd();
        if (listener) listener->OnAdShowStart(adUnitId);
    });
}

void DesktopAds::bannerLoad(const std::string& adUnitId, BannerLoadOptions options) {
    Impl* impl = impl_.get();
    impl->later(impl->config.loadDelaySeconds, [impl, adUnitId, options] {
        const bool ready = impl->init == Impl::InitState::ready;
        if (!ready || impl->config.failLoad || !impl->config.showTestAds) {
            // The injected failure names itself first, whatever else is wrong. Without test
            // adverts the text still tells a missing initialisation from a plain no fill.
            const char* why = impl->config.failLoad      ? "Test network: no banner fill (injected)"
                              : !impl->config.showTestAds ? (ready ? "No ad network: no banner fill"
                                                                   : "No ad network: not initialised")
                                                          : "Test network: not initialised";
            if (options.errorCallback) options.errorCallback(why);
            return;
        }
        // Stays set after a show, so one load serves any number of shows and hides.
        impl->bannerLoaded = true;
        impl->bannerUnit = adUnitId;
        if (options.loadCallback) options.loadCallback();
    });
}

void DesktopAds::bannerShow(const std::string& adUnitId, BannerOptions options) {
    Impl* impl = impl_.get();
    // The loaded flag is read at delivery, so a banner whose load is answered earlier in the same
    // pump can be shown. Refusals are only logged, because BannerOptions has no error callback.
    impl->later(0, [impl, adUnitId, options] {
        if (!impl->config.showTestAds) {
            log::info("ads: no banner shown for ", adUnitId, " (no ad network is set)");
            return;
        }
        if (!impl->bannerLoaded) {
            log::warning("Test ad network: banner ", adUnitId, " shown before it loaded");
            return;
        }
        impl->bannerOptions = options;
        impl->showBannerStrip(true);
        if (options.showCallback) options.showCallback();
    });
}

void DesktopAds::bannerHide() {
    Impl* impl = impl_.get();
    // bannerUp is tested at delivery, so a show and a hide asked for in one frame take effect in
    // that order. A second hide finds it false and does not call hideCallback again.
    impl->later(0, [impl] {
        if (!impl->bannerUp) return;
        impl->showBannerStrip(false);
        if (impl->bannerOptions.hideCallback) impl->bannerOptions.hideCallback();
    });
}

void DesktopAds::pump() { impl_->pump(); }

// An accepted show() sets `showing` before there is anything to see, so the canvas is needed as
// well.
bool DesktopAds::adShowing() const { return impl_->showing && impl_->adCanvas.get(); }

// Presses the real button, so it follows the same path as a tap and fails while the close control
// is hidden. True means the button was pressed; the listener hears of it in a later pump.
bool DesktopAds::closeAd() {
    Node* close = impl_->closeNode.get();
    if (!adShowing() || !close || !close->activeInHierarchy()) return false;
    auto* button = close->get<ui::Button>();
    if (!button) return false;
    button->press();
    return true;
}

// Works through the panel's own button, so the listener's OnAdShowClick arrives by the queue, as
// for a tap.
bool DesktopAds::clickAd() {
    Node* canvas = impl_->adCanvas.get();
    Node* panel = canvas ? canvas->find("Panel") : nullptr;
    auto* button = panel ? panel->get<ui::Button>() : nullptr;
    if (!adShowing() || !button) return false;
    button->press();
    return true;
}

bool DesktopAds::bannerShowing() const {
    Node* canvas = impl_->bannerCanvas.get();
    return impl_->bannerUp && canvas && canvas->activeInHierarchy();
}

bool DesktopAds::clickBanner() {
    if (!bannerShowing()) return false;
    // bannerShowing() has just found the canvas alive, so the handle can be used here without
    // another test.
    Node* strip = impl_->bannerCanvas.get()->find("Strip");
    auto* button = strip ? strip->get<ui::Button>() : nullptr;
    if (!button) return false;
    button->press();
    return true;
}

std::string DesktopAds::countdownText() const { return impl_->countdownText(); }

}  // namespace engine
