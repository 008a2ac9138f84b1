// A DeviceServices double for tests: grants or denies permissions as told,
// records every call, keeps "saved" files in memory. Safety rules are the
// real ones (unsafe gallery names and non-https URLs are refused).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "device.h"

namespace engine {

class RecordingDevice : public DeviceServices {
public:
    struct Saved {
        std::string album, fileName;
        std::shared_ptr<const std::vector<std::uint8_t>> png;
    };
    struct Shared {
        std::string text;
        std::shared_ptr<const std::vector<std::uint8_t>> png;
    };
    class Torch : public TorchHandle {
    public:
        void on() override {
            lit = true;
            ++ons;
        }
        void off() override {
            lit = false;
            ++offs;
        }
        bool isOn() const override { return lit; }
        bool lit = false;
        int ons = 0, offs = 0;
    };

    RunningPlatform platformValue = RunningPlatform::android;
    std::set<std::string> granted{kWriteExternalStorage, kReadExternalStorage};
    bool grantOnRequest = true;
    bool failSaves = false;  // the gallery write fails (done(false))

    int vibrations = 0;
    Torch torchHandle;
    std::vector<std::string> requested;
    std::vector<Saved> saved;
    std::vector<Shared> shares;
    std::vector<std::string> openedUrls, refusedUrls;
    std::vector<std::string> grownUpChecks;
    bool grownUpsPass = true;
    bool quitCalled = false;
    bool screenSleepNever = false;
    bool multiTouch = true;
    int frameRate = 60;

    RunningPlatform platform() const override { return platformValue; }
    void vibrate() override { ++vibrations; }
    TorchHandle& torch() override { return torchHandle; }
    bool hasPermission(const std::string& p) const override { return granted.count(p) != 0; }
    void requestPermission(const std::string& p) override {
        requested.push_back(p);
        if (grantOnRequest) granted.insert(p);
    }
    using DeviceServices::saveImageToGallery;  // images: encoded, then recorded as bytes
    bool saveImageToGallery(std::shared_ptr<const std::vector<std::uint8_t>> png,
                            const std::string& album, const std::string& fileName,
                            std::function<void(bool)> done = {}) override {
        if (!isSafeGalleryName(fileName) || !isSafeGalleryName(album)) return false;
        if (!failSaves) saved.push_back({album, fileName, std::move(png)});
        if (done) done(!failSaves);
        return true;
    }
    void share(const std::string& text,
               std::shared_ptr<const std::vector<std::uint8_t>> png) override {
        shares.push_back({text, std::move(png)});
    }
    // The double's grown-up passes every check at once unless told not to;
    // each check asked for is recorded.
    bool askGrownUp(const std::string& what, std::function<void()> passed) override {
        grownUpChecks.push_back(what);
        if (grownUpsPass && passed) passed();
        return true;
    }
    bool openUrl(const std::string& url) override {
        if (!isHttpsUrl(url)) {
            refusedUrls.push_back(url);
            return false;
        }
        openedUrls.push_back(url);
        return true;
    }
    void quit() override { quitCalled = true; }
    bool quitRequested() const override { return quitCalled; }
    void setScreenSleepNever() override { screenSleepNever = true; }
    void setMultiTouch(bool enabled) override { multiTouch = enabled; }
    void setTargetFrameRate(int fps) override { frameRate = fps; }
    int targetFrameRate() const override { return frameRate; }
};

}  // namespace engine
