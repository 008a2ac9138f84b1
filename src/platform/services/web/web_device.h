// WebDevice: the phone's services in a browser page.
//
// - Gallery: <galleryDir>/<album>/<fileName> in the page's storage (an
//   IndexedDB-backed folder); no threads, so the writer encodes and writes
//   in slices after frames (runWrites). A write lands in the page's memory
//   first: a photo is saved only once a sync of the storage that holds it
//   has succeeded. One that fails (the site's storage full, say) is taken
//   back out of memory, so later syncs keep the progress, and told as not
//   saved with the browser's reason. The first saved photo asks the browser
//   to keep the site's storage (navigator.storage.persist, where it exists).
// - Share: only after the grown-ups' check, as on the desktop; then the Web
//   Share API with the photo as a PNG file and the text, where the browser
//   can share files (the page's vestaloShare); otherwise the in-game share
//   sheet, whose save button ("Save", to the phone's pictures) downloads the
//   PNG and whose copy button uses the page's clipboard.
// - Vibration: navigator.vibrate where it exists, else the on-screen cue.
//   The torch is the on-screen glow (a page reaches the torch only through
//   the camera, and the game never asks for the camera).
// - openUrl: https only (the shared rule), in a new tab with noopener.
// Everything else is the desktop stand-in's behaviour.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/services/desktop_device.h"

namespace engine {

class WebDevice : public DesktopDevice {
public:
    explicit WebDevice(DesktopDeviceConfig config);

protected:
    void shareChecked(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
                      Sprite shown) override;
    void whenLasting(const std::filesystem::path& file, Lasted lasted) override;
    void pumpLasting() override;
    bool lastingPending() const override { return !waiting_.empty(); }

private:
    // A photo written into the page's memory, waiting for a sync that covers it.
    struct Waiting {
        std::filesystem::path file;
        int ticket = 0;
        Lasted lasted;
    };
    std::vector<Waiting> waiting_;
    bool askedToKeep_ = false;
};

// The hooks a page gives the desktop stand-in (exposed for tests).
DesktopDeviceConfig webDeviceConfig(DesktopDeviceConfig config);

}  // namespace engine
