#include "ScreenShoot/ScreenshotController.h"

#include <algorithm>
#include <limits>
#include <string>

#include "AdsScripts/AdsManager.h"
#include "ScreenShoot/SharingController.h"
#include "device/Android.h"
#include "old Script/BgSoundController.h"
#include "old Script/PrefKeys.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"
#include "platform/render/render_service.h"
#include "platform/services/device.h"
#include "platform/services/gallery_album.h"

engine::Registry<ScreenshotController> ScreenshotController::instance;

namespace {

// The notices' rhythm: grown in 0.2 s, kept 2 s, gone in 0.2 s.
constexpr float kNoticeGrow = 0.2f, kNoticeStay = 2.0f;

// "LastImage" after a photo saved as `savedAs`: one past its number (at the
// top of int it stays there; the gallery numbers on past it by itself).
void countSaved(engine::PrefStore& store, const std::string& savedAs, int asked) {
    const engine::NumberedName name = engine::NumberedName::of(savedAs);
    const bool ours = name.numbered && name.prefix == "Vestalo" && name.suffix == ".png";
    const std::uint64_t used = ours ? name.number : static_cast<std::uint64_t>(asked);
    constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    store.setInt(PrefKeys::LastImage, static_cast<int>(std::min(used, top - 1) + 1));
}

}  // namespace

void ScreenshotController::onCreate() {
    instance.set(this);
}

void ScreenshotController::onStart() {
    myCamera = node().get<engine::Camera>();
    // One and a half screens wide: an odd width of 1081 gives 1620.
    // At the device's full density, even while the screen is drawn below it.
    captureWidth = photoWidthFor(world().deviceScreenWidth());
    captureHeight = world().deviceScreenHeight();
    node().setActive(false);
}

void ScreenshotController::takeScreenShot() {
    if (FlashEffect) FlashEffect->setActive(true);
    callLater(&ScreenshotController::turnFlashOff, 0.5f);
    vibrateIfEnabled();

    node().setActive(true);
    photoTexture = GettingScreenShot();
    // The sprite shows the render itself: the panel draws it this very frame.
    temp = photoTexture && shot_ ? shot_->sprite : engine::Sprite{};
    node().setActive(false);

    SavingImage();

    // The panel opens with the photo whether or not it was saved.
    if (auto* sharing = node().get<SharingController>()) {
        if (sharing->SharingReference) sharing->SharingReference->sprite = temp;
        sharing->ActiveSharingPopup(photoTexture);
    } else {
        engine::log::warning("photo: no share panel beside the photo camera");
    }
}

bool ScreenshotController::picturesReady() {
    engine::RenderService* render = world().services().render;
    if (!render || !myCamera) return true;
    return render->readyFor(*myCamera, captureWidth, captureHeight);
}

void ScreenshotController::turnFlashOff() {
    if (FlashEffect) FlashEffect->setActive(false);
}

std::shared_ptr<engine::Image> ScreenshotController::GettingScreenShot() {
    if (!renderTexture)
        rect = {0, 0, static_cast<float>(captureWidth), static_cast<float>(captureHeight)};

    engine::RenderService* render = world().services().render;
    if (!render || !myCamera) {
        engine::log::error("photo: ", render ? "no photo camera" : "no renderer",
                           ", no photo taken");
        return nullptr;
    }
    shot_ = render->takePhoto(*myCamera, captureWidth, captureHeight, 100, {0.5f, 0.5f});
    if (!shot_ || !shot_->image || shot_->width <= 0 || shot_->height <= 0) {
        engine::log::error("photo: the ", captureWidth, "x", captureHeight,
                           " photo target was refused (the renderer takes at most ", kMaxPhotoSide,
                           " pixels a side); no photo taken, none saved");
        shot_.reset();
        renderTexture.reset();
        return nullptr;
    }
    if (shot_->width != static_cast<int>(rect.width) || shot_->height != static_cast<int>(rect.height))
        engine::log::warning("photo: the render is ", shot_->width, "x", shot_->height, ", not the asked ",
                             rect.width, "x", rect.height);
    // The renderer's target is the photo: opaque as drawn, its pixels read
    // back after this frame rather than waited for here.
    screenShot = shot_->image;

    // The PNG is made once, off the frame where it can be: the gallery
    // encodes on its writer and hands the bytes back for the share. Decoding
    // it back would give the very same pixels (lossless, opaque), so the
    // photo keeps the pixels it has and skips that round trip.
    photoPng_.reset();
    savedPng_.reset();

    std::shared_ptr<engine::Image> photo = std::move(screenShot);
    renderTexture.reset();
    screenShot.reset();
    return photo;
}

void ScreenshotController::SavingImage() {
    engine::DeviceServices* device = world().services().device;
    if (!device) {
        engine::log::error("photo: no device services, not saved");
        showNotSaved();
        return;
    }
    if (device->hasPermission(engine::kWriteExternalStorage) &&
        device->hasPermission(engine::kReadExternalStorage)) {
        CRSaveScreenshot();
        return;
    }
    // Asked for, but this photo is not saved whatever the answer; no retry.
    if (!device->hasPermission(engine::kWriteExternalStorage))
        device->requestPermission(engine::kWriteExternalStorage);
    if (!device->hasPermission(engine::kReadExternalStorage))
        device->requestPermission(engine::kReadExternalStorage);
    engine::log::info("photo: not saved, the storage permissions are not granted");
    showNotSaved();
}

void ScreenshotController::CRSaveScreenshot() {
    engine::DeviceServices* device = world().services().device;
    // A damaged counter below 0 starts at 0: the gallery never writes over a
    // photo and numbers past the highest one already in the album.
    const int stored = prefs().getInt(PrefKeys::LastImage);
    const int n = std::max(stored, 0);
    if (stored < 0) engine::log::warning("photo: the stored LastImage was ", stored, "; numbering on from 0");
    const std::string fileName = photoFileName(static_cast<std::uint64_t>(n));
    if (!device || !photoTexture) {
        engine::log::error("photo ", fileName,
                           " not saved: ", device ? "no photo was taken" : "no device services");
        showNotSaved();
        return;
    }
    if (shot_ && !shot_->ready()) {
        // Saved as soon as its last rows are read (a few frames); leaving
        // the show or sharing first reads them at once.
        setSaving(Saving::writing);
        shot_->whenReady([self = weak(), photo = photoTexture] {
            auto* me = static_cast<ScreenshotController*>(self.get());
            if (me && me->photoTexture == photo) me->CRSaveScreenshot();
        });
        return;
    }
    setSaving(Saving::writing);
    auto encoded = std::make_shared<engine::PngHandOff>();
    // Counted when the gallery says it is written, even once the show is
    // left: the store outlives the scene, the controller may not.
    engine::PrefStore* store = &prefs();
    const bool handedOver = device->saveImageToGallery(
        std::shared_ptr<const engine::Image>(photoTexture), kAlbum, fileName,
        [fileName, n, store, self = weak(), photo = std::weak_ptr<engine::Image>(photoTexture)](
            const engine::GallerySaved& outcome) {
            if (outcome.ok) countSaved(*store, outcome.savedAs, n);
            auto* me = static_cast<ScreenshotController*>(self.get());
            if (me) me->saved(outcome, fileName, photo.lock());
            else if (!outcome.ok) engine::log::warning("photo ", fileName, " not saved: ", outcome.why);
        },
        encoded);
    if (!handedOver) {
        // Refused at once: the number stays free for the next photo.
        engine::log::error("photo ", fileName, " was refused by the gallery");
        showNotSaved();
        return;
    }
    savedPng_ = std::move(encoded);
}

void ScreenshotController::saved(const engine::GallerySaved& outcome, const std::string& fileName,
                                 const std::shared_ptr<engine::Image>& photo) {
    const bool thisPhoto = photo && photo == photoTexture;
    if (!outcome.ok) {
        engine::log::warning("photo ", fileName, " not saved: ", outcome.why);
        if (thisPhoto) showNotSaved();
        return;
    }
    if (!thisPhoto) return;
    setSaving(Saving::saved);
    keepOnlyThePng();
    showPopup();
}

void ScreenshotController::keepOnlyThePng() {
    // The gallery has the photo's file and its bytes are kept for a share:
    // the panel and a share sheet show the photo from its render target, so
    // its pixels (four bytes a pixel of a photo one and a half screens wide)
    // need not stay for the rest of the share panel.
    if (!savedPng_ || !savedPng_->ready() || !shot_ || !shot_->ready()) return;
    photoPng_ = savedPng_->wait();  // ready: returns at once
    if (!photoPng_) return;         // the encoding failed: keep the pixels to encode again
    photoTexture.reset();
    shot_->releasePixels();
    if (auto* sharing = node().get<SharingController>()) sharing->texture.reset();
}

void ScreenshotController::showPopup() {
    engine::log::debug("photo: the saved-photo notice shows");
    vibrateIfEnabled();
    if (!SavedText) return;
    engine::Node* notice = SavedText;
    tweenScale(*notice, {1, 1, 0}, kNoticeGrow).onComplete([this, notice] {
        tweenScale(*notice, {0, 0, 0}, kNoticeGrow).setDelay(kNoticeStay);
    });
}

void ScreenshotController::showNotSaved() {
    setSaving(Saving::notSaved);
    // Nothing to show without a photo, nowhere to show it without the picture.
    if (!NotSavedNotice || !temp.valid()) return;
    engine::log::debug("photo: the not-saved picture shows");
    if (NotSavedPhoto) NotSavedPhoto->sprite = temp;
    engine::Node* notice = NotSavedNotice;
    notice->setActive(true);
    tweenScale(*notice, {1, 1, 1}, kNoticeGrow).onComplete([this, notice] {
        tweenScale(*notice, {0, 0, 0}, kNoticeGrow).setDelay(kNoticeStay).onComplete([notice] {
            notice->setActive(false);
        });
    });
}

void ScreenshotController::setSaving(Saving state) {
    saving_ = state;
    savingSince_ = world().time().realTime;
}

void ScreenshotController::ShareImage() {
    const std::string Message =
        "In Vestalo I Achieve  " + (tx ? tx->text : std::string()) + " Views";
    Android::instacne.call(
        "share", [&](Android& bridge) {
            bridge.share(Message, photoTexture, photoPng(), shot_ ? shot_->sprite : engine::Sprite{});
        });
}

void ScreenshotController::Sceneload() {
    // A photo whose pixels are still coming is saved before the show goes.
    if (shot_) shot_->finishNow();
    engine::PrefStore& store = prefs();
    if (store.hasKey(PrefKeys::New)) {
        store.setString(PrefKeys::Complete, PrefKeys::Yes);
    } else {
        store.setString(PrefKeys::FirstTime, PrefKeys::No);
        store.setString(PrefKeys::New, PrefKeys::No);
    }
    BgSoundController::instance.call("ChangeClipgameplay",
                                     [](BgSoundController& music) { music.ChangeClipgameplay(); });
    showInterstitial();
    world().loadScene(3);
}

void ScreenshotController::vibrateIfEnabled() {
    if (prefs().getInt(PrefKeys::Vibration) != 1) return;
    if (engine::DeviceServices* device = world().services().device) device->vibrate();
}

const std::shared_ptr<const std::vector<std::uint8_t>>& ScreenshotController::photoPng() const {
    // The share comes seconds after the photo: the writer is long done.
    if (shot_) shot_->finishNow();
    if (!photoPng_ && savedPng_) photoPng_ = savedPng_->wait();
    if (!photoPng_ && photoTexture) {
        auto png = std::make_shared<std::vector<std::uint8_t>>(engine::encodePng(*photoTexture));
        if (png->empty())
            engine::log::error("photo: PNG encoding failed, the photo cannot be shared as a file");
        else
            photoPng_ = std::move(png);
    }
    return photoPng_;
}
