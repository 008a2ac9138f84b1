// An AdService double for tests. Calls are recorded; outcomes are decided by
// the test (complete*, fail*), and callbacks are queued and delivered by
// deliver() — the harness calls it in the frame's input phase, as the real
// service's callbacks arrive on the frame loop.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ads.h"

namespace engine {

class RecordingAds : public AdService {
public:
    bool supported = true;
    bool initialized = false;
    std::vector<std::string> calls;  // "initialize:<id>:<test>", "load:<unit>", "show:<unit>", ...
    InitializationListener* initListener = nullptr;
    LoadListener* lastLoadListener = nullptr;
    ShowListener* lastShowListener = nullptr;

    bool isInitialized() const override { return initialized; }
    bool isSupported() const override { return supported; }
    void initialize(const std::string& gameId, bool testMode, InitializationListener* l) override {
        calls.push_back("initialize:" + gameId + ":" + (testMode ? "test" : "live"));
        initListener = l;
    }
    void load(const std::string& unit, LoadListener* l) override {
        calls.push_back("load:" + unit);
        lastLoadListener = l;
    }
    void show(const std::string& unit, ShowListener* l) override {
        calls.push_back("show:" + unit);
        lastShowListener = l;
    }
    void bannerLoad(const std::string& unit, BannerLoadOptions o) override {
        calls.push_back("bannerLoad:" + unit);
        bannerLoadOptions = std::move(o);
    }
    void bannerShow(const std::string& unit, BannerOptions o) override {
        calls.push_back("bannerShow:" + unit);
        bannerOptions = std::move(o);
    }
    void bannerHide() override { calls.push_back("bannerHide"); }

    // Queue outcomes; they reach the listeners at the next deliver().
    void later(std::function<void()> callback) { queue_.push_back(std::move(callback)); }
    void completeInitialization() {
        later([this] {
            initialized = true;
            if (initListener) initListener->OnInitializationComplete();
        });
    }
    void deliver() {
        auto batch = std::move(queue_);
        queue_.clear();
        for (auto& f : batch) f();
    }
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }

    BannerLoadOptions bannerLoadOptions;
    BannerOptions bannerOptions;

private:
    std::deque<std::function<void()>> queue_;
};

}  // namespace engine
