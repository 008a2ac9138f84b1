// The phone's services as the game calls them, behind one interface:
// vibration, the torch, runtime permissions, the gallery, the share sheet,
// opening a URL, quitting, and the display and input settings.
//
// DesktopDevice stands in for the phone on the desktop (see desktop_device.h);
// RecordingDevice (recording_device.h) records every call for tests.
//
// Safety rules every implementation keeps: a gallery file name with a path
// separator, ".." or a NUL is refused (logged) and nothing is written
// outside the album; only https:// URLs are opened, and only after a
// grown-ups' check; nothing goes through a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Image;
class PngHandOff;
class Sprite;

enum class RunningPlatform { android, iPhone, desktop };

// The two storage permissions the photo asks for.
inline constexpr const char* kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
inline constexpr const char* kReadExternalStorage = "android.permission.READ_EXTERNAL_STORAGE";

// What became of a picture handed to the gallery: only a picture in lasting
// storage is saved (on the desktop once its file and folder are flushed, in
// a browser once the page's storage has synced it).
struct GallerySaved {
    bool ok = false;
    std::string savedAs;  // its file name in the album (another when the asked one was taken)
    std::string why;      // when not saved: why, for the log line of whoever asked
    // For callers that only ask whether it was saved.
    operator bool() const { return ok; }
};
using GalleryDone = std::function<void(const GallerySaved&)>;

// A torch handle (the phone's camera flash as a lamp).
class TorchHandle {
public:
    virtual ~TorchHandle() = default;
    virtual void on() = 0;
    virtual void off() = 0;
    virtual bool isOn() const = 0;
};

class DeviceServices {
public:
    virtual ~DeviceServices() = default;

    virtual RunningPlatform platform() const = 0;
    virtual void vibrate() = 0;
    // The torch handle; the same one for every caller.
    virtual TorchHandle& torch() = 0;

    virtual bool hasPermission(const std::string& permission) const = 0;
    // Asks the user; the answer arrives later (hasPermission then reflects it).
    virtual void requestPermission(const std::string& permission) = 0;

    // Hands a PNG to the gallery, album/fileName. Returns false when it is
    // refused at once (unsafe name, no gallery, no permission; logged); the
    // write itself finishes later, off the frame loop. done (optional) is
    // called on the frame loop with the outcome once it is known (a few
    // frames); a failure is then for done to log, and logged by the device
    // only when nobody asked.
    virtual bool saveImageToGallery(std::shared_ptr<const std::vector<std::uint8_t>> png,
                                    const std::string& album, const std::string& fileName,
                                    GalleryDone done = {}) = 0;

    // The same for an image that still has to become a PNG: the encoding may
    // happen off the frame loop (the desktop's writer does it), so the frame
    // that takes a photo does not wait for it. By default it is encoded here
    // and handed on as bytes. When the save is accepted and `encoded` is
    // given, the PNG bytes go there as soon as they are made (null if the
    // encoding failed), so a share can send the very bytes the gallery got.
    virtual bool saveImageToGallery(std::shared_ptr<const Image> image, const std::string& album,
                                    const std::string& fileName, GalleryDone done = {},
                                    std::shared_ptr<PngHandOff> encoded = {});

    // The share sheet with a text and an image (PNG bytes).
    virtual void share(const std::string& text,
                       std::shared_ptr<const std::vector<std::uint8_t>> png) = 0;
    // The same with the picture as the game shows it (the photo's own
    // sprite, drawn from its render target), for a sheet that shows it
    // without decoding the PNG again. By default the picture is not needed.
    virtual void share(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
                       const Sprite& shown) {
        (void)shown;
        share(text, std::move(png));
    }

    // A button that asks a grown-up first shows (the share panel's): a device
    // that draws its own check makes its pictures now. By default nothing.
    virtual void getReadyToAsk() {}

    // Opens an https:// URL in the browser once a grown-up has passed a check
    // (the desktop's: grownup_check.h); true when it was taken to the check.
    // Anything else is refused (false, logged).
    virtual bool openUrl(const std::string& url) = 0;
    // Runs `passed` once a grown-up has passed the same check, for what the
    // game shows only to grown-ups (its privacy notice); `what` names it in
    // the log. True when it was taken to the check; false (logged) when there
    // is no screen to ask on, and then `passed` never runs.
    virtual bool askGrownUp(const std::string& what, std::function<void()> passed) = 0;

    virtual void quit() = 0;
    virtual bool quitRequested() const = 0;
    virtual void setScreenSleepNever() = 0;
    virtual void setMultiTouch(bool enabled) = 0;
    virtual void setTargetFrameRate(int framesPerSecond) = 0;
    virtual int targetFrameRate() const = 0;
};

// Shared rules (used by every implementation).
bool isSafeGalleryName(const std::string& name);
bool isHttpsUrl(const std::string& url);

}  // namespace engine
