// The advertising service as the game calls it, with its listener roles.
//
// Every callback is delivered on the frame loop (the world's input phase),
// never from inside the call that caused it, so a listener may call the
// service again from a callback.
//
// DesktopAds (desktop_ads.h) stands in for a network: with nothing to show
// (no fill) by default, an offline test network with injectable failures
// with --test-ads; RecordingAds (recording_ads.h) is the test double.
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class InitializationError { unknown, internalError, invalidArgument, adBlockerDetected };
enum class LoadError { unknown, initializeFailed, internalError, invalidArgument, noFill, timeout };
enum class ShowError { unknown, notInitialized, notReady, videoPlayerError, invalidArgument,
                       noConnection, alreadyShowing, internalError, timeout };
enum class ShowCompletionState { skipped, completed, unknown };

const char* name(InitializationError e);
const char* name(LoadError e);
const char* name(ShowError e);
const char* name(ShowCompletionState s);

class InitializationListener {
public:
    virtual ~InitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
public:
    virtual ~LoadListener() = default;
    virtual void OnAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnAdFailedToLoad(const std::string& adUnitId, LoadError error,
                                  const std::string& message) = 0;
};

class ShowListener {
public:
    virtual ~ShowListener() = default;
    virtual void OnAdShowStart(const std::string& adUnitId) = 0;
    virtual void OnAdShowClick(const std::string& adUnitId) = 0;
    virtual void OnAdShowComplete(const std::string& adUnitId, ShowCompletionState state) = 0;
    virtual void OnAdShowFailure(const std::string& adUnitId, ShowError error,
                                 const std::string& message) = 0;
};

struct BannerLoadOptions {
    std::function<void()> loadCallback;
    std::function<void(const std::string& message)> errorCallback;
};

struct BannerOptions {
    std::function<void()> clickCallback;
    std::function<void()> hideCallback;
    std::function<void()> showCallback;
};

class AdService {
public:
    virtual ~AdService() = default;
    virtual bool isInitialized() const = 0;
    virtual bool isSupported() const = 0;
    // Listeners must outlive the callbacks they are given; the ads manager
    // that passes itself survives every scene load.
    virtual void initialize(const std::string& gameId, bool testMode,
                            InitializationListener* listener) = 0;
    virtual void load(const std::string& adUnitId, LoadListener* listener) = 0;
    virtual void show(const std::string& adUnitId, ShowListener* listener) = 0;
    virtual void bannerLoad(const std::string& adUnitId, BannerLoadOptions options) = 0;
    virtual void bannerShow(const std::string& adUnitId, BannerOptions options) = 0;
    virtual void bannerHide() = 0;
};

}  // namespace engine
