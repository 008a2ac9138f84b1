// DesktopDevice: the phone's services stood in for on the desktop.
//
// - Permissions: both storage permissions are granted, unless the device is
//   started with denyStorage; then they stay refused, and a request shows
//   nothing and changes nothing (the player said no).
// - Gallery: <galleryDir>/<album>/<fileName>. Unsafe album or file names
//   are refused (logged, false). The write runs on one background writer
//   thread: temporary file in the album folder, fsync, a rename that never
//   replaces (a taken name moves on to the next free number), so a photo is
//   never half-written, never written over and never lands outside its
//   album. done arrives on the frame loop with the outcome once the photo
//   lasts (lasting(): at once here, the file and folder being flushed; a
//   browser syncs its storage first); a failure is logged there when nobody
//   asked. Pending writes are flushed when the device is destroyed. The
//   game's own albums are tidied at start (tidyAlbum, orphan_photos.h): only
//   those folders and only names the game writes there.
// - Share sheet: opens only once a grown-up has passed the grown-ups' check
//   (grownup_check.h); "Not now" or a wrong answer shares nothing. Then a
//   small sheet drawn over the game in the game's look (setLook) with the
//   photo (the picture it was made from when the caller has it, else the
//   PNG decoded), the text and three round icon buttons: copy the text
//   (clipboard), save (album "Shared"; captioned by the config's saveLabel)
//   and close (an x).
// - openUrl: https only (isHttpsUrl); a link then opens, through SDL's URL
//   opener (injectable for tests), only once a grown-up has passed the
//   same check. Anything else, or no world to draw the check in, is refused
//   and logged.
// - Vibration: a short flash and wiggle at the screen's edges; the torch: a
//   warm glow at the edges while it is on. Both need the World given in the
//   config; their overlays live on a node kept across loads, built on first
//   use, and take no pointer hits.
//
// Never runs anything through a shell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device.h"
#include "gallery_writer.h"
#include "grownup_check.h"
#include "overlay.h"

namespace engine {

class World;

struct DesktopDeviceConfig {
    // Where the gallery lives; empty: defaultGalleryDir().
    std::filesystem::path galleryDir;
    // Refuse both storage permissions (--deny-storage).
    bool denyStorage = false;
    // The world its overlays (share sheet, torch glow, vibration) are drawn in
    // and whose frame loop delivers the gallery's done callbacks. May be null
    // (then nothing is drawn and done callbacks wait for pump()).
    World* world = nullptr;
    // Opens an already checked https URL; default: SDL_OpenURL. Returns success.
    std::function<bool(const std::string& url)> urlOpener;
    // Puts text on the clipboard; default: SDL_SetClipboardText.
    std::function<bool(const std::string& text)> clipboard;
    // Where there are no threads: the gallery's writer runs in slices on the
    // frame loop (runWrites) instead of on its own thread.
    bool writeOnFrameLoop = false;
    // Tests: the file system the gallery writes through fails as this says
    // (a full disk, a read-only album); see gallery_writer.h.
    FileFault fileFault;
    // The share sheet's save button; default: the gallery's album "Shared".
    // Gets the PNG and a file name; returns success.
    std::function<bool(const std::vector<std::uint8_t>& png, const std::string& name)> saveShared;
    // Makes the device itself vibrate; returns false where it cannot (then
    // the on-screen cue shows). Default: none, the cue.
    std::function<bool()> vibrator;
    // The caption of the share sheet's save button.
    std::string saveLabel = "Save to folder";
};

// $XDG_PICTURES_DIR, else the pictures folder of the XDG user-dirs file,
// else ~/Pictures; empty when no home folder is known.
std::filesystem::path defaultGalleryDir();

class DesktopDevice : public DeviceServices {
public:
    explicit DesktopDevice(DesktopDeviceConfig config = {});
    ~DesktopDevice() override;
    DesktopDevice(const DesktopDevice&) = delete;
    DesktopDevice& operator=(const DesktopDevice&) = delete;

    RunningPlatform platform() const override { return RunningPlatform::desktop; }
    void vibrate() override;
    TorchHandle& torch() override;

    bool hasPermission(const std::string& permission) const override;
    void requestPermission(const std::string& permission) override;

    bool saveImageToGallery(std::shared_ptr<const std::vector<std::uint8_t>> png,
                            const std::string& album, const std::string& fileName,
                            GalleryDone done = {}) override;
    // Encodes the PNG on the writer thread (and hands the bytes to `encoded`).
    bool saveImageToGallery(std::shared_ptr<const Image> image, const std::string& album,
                            const std::string& fileName, GalleryDone done = {},
                            std::shared_ptr<PngHandOff> encoded = {}) override;
    // The game's own album and the name of its photos ("Vestalo0.png"
    // stands for every number of it): photos a killed game left half-way
    // there are finished or moved aside and only the newest few damaged ones
    // kept (orphan_photos.h). Nothing else is looked at. Runs on the writer,
    // ahead of every photo saved after it.
    void tidyAlbum(const std::string& album, const std::string& photoName);
    using DeviceServices::saveImageToGallery;
    void share(const std::string& text,
               std::shared_ptr<const std::vector<std::uint8_t>> png) override;
    // The sheet shows `picture` as it is instead of decoding the PNG.
    void share(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
               const Sprite& shown) override;
    bool openUrl(const std::string& url) override;
    bool askGrownUp(const std::string& what, std::function<void()> passed) override;
    void getReadyToAsk() override;

    void quit() override { quitRequested_ = true; }
    bool quitRequested() const override { return quitRequested_; }
    void setScreenSleepNever() override;
    void setMultiTouch(bool enabled) override { multiTouch_ = enabled; }
    void setTargetFrameRate(int framesPerSecond) override { targetFrameRate_ = framesPerSecond; }
    int targetFrameRate() const override { return targetFrameRate_; }

    // What the desktop recorded.
    bool multiTouch() const { return multiTouch_; }
    bool screenSleepNever() const { return screenSleepNever_; }
    const std::filesystem::path& galleryDir() const { return galleryDir_; }

    // Delivers finished gallery writes (done callbacks, failure lines) and
    // moves the overlays; the world's input hook calls it every frame.
    void pump();
    // Blocks until every queued gallery write has finished (their done
    // callbacks still arrive at the next pump).
    void waitForWrites();
    // With writeOnFrameLoop: works on the queued writes for about this many
    // seconds; returns whether work is left.
    bool runWrites(double seconds);
    // Whether gallery writes are queued or running.
    bool writesPending();
    // Whether a save has not yet told its done (queued, being written, or
    // written and waiting to last).
    bool savesPending();

    // The game's look for the sheet and the check (its art and voice).
    void setLook(overlay::Look look);

    // The share sheet, for tests and the demo: is it open, and press one of
    // its buttons ("Copy", "Save", "Close") as a tap would.
    bool shareSheetOpen() const;
    bool pressShareButton(const std::string& label);
    // The grown-ups' check of the last link or share (null before the first).
    GrownUpCheck* grownUpCheck() const;
    // Whether the vibration cue is on screen now.
    bool vibrationShowing() const;
    // Whether the torch glow is on screen now.
    bool torchGlowShowing() const;

protected:
    // A photo written into its album is saved once it lasts: `lasted` is
    // called on the frame loop with the outcome (why when not). Here at
    // once: the writer flushed the file and its folder. (A browser syncs its
    // storage first, and takes back a photo that could not be kept.)
    using Lasted = std::function<void(bool ok, const std::string& why)>;
    virtual void whenLasting(const std::filesystem::path& file, Lasted lasted) {
        (void)file;
        lasted(true, {});
    }
    // Every frame, before finished writes are told: a browser hears how its syncs went.
    virtual void pumpLasting() {}
    // Whether photos are written and wait to last.
    virtual bool lastingPending() const { return false; }

    // A share a grown-up has let through: the sheet. (A browser tries its
    // own share first.)
    virtual void shareChecked(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
                              Sprite shown);

private:
    struct Impl;
    bool mayWrite(const std::string& album, const std::string& fileName, bool hasPicture) const;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path galleryDir_;
    bool quitRequested_ = false;
    bool multiTouch_ = true;
    bool screenSleepNever_ = false;
    int targetFrameRate_ = 60;
};

}  // namespace engine
