// The one photo of a show: a flash overlay, a render of the stage through
// the photo camera into an off-screen target one and a half times as wide as
// the screen, a numbered PNG in the gallery (when the storage permissions
// are granted), then the share panel with the photo. Also leaves the show
// (Sceneload).
//
// Saved means written: the saved-photo notice, its vibration and the
// counter ("LastImage", one past the number the file really got) follow the
// gallery's own outcome, a few frames after the capture. A photo that is not
// saved (refused, a full or read-only album, no permission) shows a picture
// that needs no reading instead: the photo small, with a cloud and no tick.
// The log says why in one line; the share works from the photo in memory.
//
// The photo camera, this controller and the share panel controller sit on
// one node, which stays inactive except during a capture; the operations
// here are called directly and work while it is inactive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/render/image.h"
#include "platform/render/render_service.h"
#include "platform/render/sprite.h"
#include "platform/services/device.h"
#include "platform/services/png_hand_off.h"
#include "platform/ui/ui.h"

class ScreenshotController : public engine::Controller {
  public:
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };

    static engine::Registry<ScreenshotController> instance;

    // The photo's width for a screen this wide, and the widest photo target
    // the renderer makes; wider screens get no photo.
    static int photoWidthFor(int screenWidth) { return (screenWidth / 2) * 3; }
    static constexpr int kMaxPhotoSide = 16384;
    // The gallery's album and the name of photo number n in it.
    static constexpr const char* kAlbum = "Kelvaro";
    static std::string photoFileName(std::uint64_t n) { return "Vestalo" + std::to_string(n) + ".png"; }

    int captureWidth = 1018;
    int captureHeight = 656;
    engine::Node* SavedText = nullptr;
    // The not-saved picture, and the image in it that shows the photo.
    engine::Node* NotSavedNotice = nullptr;
    engine::ui::Image* NotSavedPhoto = nullptr;
    engine::Node* FlashEffect = nullptr;
    Rect rect;
    // Alive only during a capture.
    std::shared_ptr<engine::Image> renderTexture;
    std::shared_ptr<engine::Image> screenShot;
    engine::Camera* myCamera = nullptr;
    // The photo's pixels, until the gallery has its PNG (then null: the
    // panel shows the photo from its render target and a share sends the PNG).
    std::shared_ptr<engine::Image> photoTexture;
    engine::Sprite temp;
    engine::ui::Text* tx = nullptr;

    void takeScreenShot();
    // Whether the photo would find every picture it draws made (the browser
    // makes them away from the frame); what it lacks is asked for.
    bool picturesReady();
    void turnFlashOff();
    std::shared_ptr<engine::Image> GettingScreenShot();
    void SavingImage();
    void CRSaveScreenshot();
    void showPopup();
    // The picture of a photo that was not saved.
    void showNotSaved();

    // Where the last photo's save stands, and since when (real time).
    enum class Saving { none, writing, saved, notSaved };
    Saving saving() const { return saving_; }
    double savingSince() const { return savingSince_; }
    void ShareImage();
    void Sceneload();

    // The PNG of the last photo (empty before one): the very bytes the
    // gallery's writer made (waited for if it is still at it); encoded here
    // only when the photo was not saved.
    const std::shared_ptr<const std::vector<std::uint8_t>>& photoPng() const;

    void onCreate() override;
    void onStart() override;

  private:
    void vibrateIfEnabled();
    void setSaving(Saving state);
    // The gallery's outcome for the photo asked for as fileName.
    void saved(const engine::GallerySaved& outcome, const std::string& fileName,
               const std::shared_ptr<engine::Image>& photo);
    // Once the gallery has the photo's PNG: its pixels are let go.
    void keepOnlyThePng();
    // The photo as the renderer handed it over: shown at once, its pixels
    // read back over the next frames; the gallery gets them once all are in.
    std::shared_ptr<engine::Photo> shot_;
    mutable std::shared_ptr<const std::vector<std::uint8_t>> photoPng_;
    std::shared_ptr<engine::PngHandOff> savedPng_;  // filled by the gallery's writer
    Saving saving_ = Saving::none;
    double savingSince_ = 0;
};
