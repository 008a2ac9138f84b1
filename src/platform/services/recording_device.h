// A DeviceServices double for tests: grants or denies permissions as told,
// records every call, keeps "saved" files in memory. Safety rules are the
// real ones (unsafe gallery names and non-https URLs are refused). A save's
// outcome can fail, give another name, or wait (as a real write takes a
// few frames) until finishSaves().
#pragma once

#include <functional>
#include <map>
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
        std::string savedAs;  // the name the gallery gave it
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
        // These count calls, not changes: on() twice gives ons 2 while lit just stays true.
        int ons = 0, offs = 0;
    };

    RunningPlatform platformValue = RunningPlatform::android;
    std::set<std::string> granted{kWriteExternalStorage, kReadExternalStorage};
    bool grantOnRequest = true;
    bool failSaves = false;  // the gallery write fails: done says why, nothing is kept
    std::string failReason = "the album is full";
    // The name a photo asked for under the key gets (default: its own).
    std::map<std::string, std::string> giveName;
    // done waits for finishSaves(), as a real write takes a few frames.
    bool holdOutcomes = false;
    std::vector<std::function<void()>> heldOutcomes;
    void finishSaves() {
        auto held = std::move(heldOutcomes);
        heldOutcomes.clear();
        for (auto& tell : held) tell();
    }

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
                            GalleryDone done = {}) override {
        if (!isSafeGalleryName(fileName) || !isSafeGalleryName(album)) return false;
        const auto given = giveName.find(fileName);
        const std::string name = given == giveName.end() ? fileName : given->second;
        GallerySaved outcome{!failSaves, failSaves ? std::string() : name, failSaves ? failReason : std::string()};
        if (!failSaves) saved.push_back({album, fileName, std::move(png), name});
        if (!done) return true;
        if (holdOutcomes)
            heldOutcomes.push_back([done = std::move(done), outcome] { done(outcome); });
        else
            done(outcome);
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
