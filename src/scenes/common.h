// Pieces several scenes share: the camera rig, the settings and exit popups
// with the sound and music switches, the rating popup, a popup frame.
#pragma once

#include <string>

#include "builder.h"
#include "platform/render/camera.h"
#include "platform/services/overlay.h"

class soundcontroll;
class RateUS;

namespace scenes {

// Warm colours of the UI.
inline const engine::Color kPlum = engine::Color::hex(0x4a2c40);
inline const engine::Color kCream = engine::Color::hex(0xfff6ec);

struct CameraRig {
    engine::Node* node = nullptr;
    engine::Camera* camera = nullptr;
    engine::VirtualCamera* virtualCamera = nullptr;
};
// The main camera with its virtual camera, the camera fit and the shake;
// `follow` (optional) keeps the camera on a node with an offset.
CameraRig buildCameraRig(engine::World& world, Assets& assets, engine::Vec3 at,
                         engine::Node* follow = nullptr, engine::Vec3 offset = {});

// A popup: an inactive node under `canvas` with a dimming backdrop that
// takes every tap, a panel, a title; PopUpAnimation fades it in when shown.
struct Popup {
    N node;
    N panel;
};
Popup buildPopup(const N& canvas, const std::string& name, const std::string& title,
                 const std::string& panelArt = "ui/panel.svg");

// A round button with an icon under `parent`.
N iconButton(const N& parent, const std::string& name, const std::string& art, float x, float y,
             float ax, float ay);

// The settings popup (sound and music switches, close) and the exit popup
// (yes / no) on the `popups` canvas, the settings button on `canvas`, wired
// to a soundcontroll on `host`.
soundcontroll& buildSettings(const N& canvas, const N& popups, engine::Node& host,
                             bool withSettingsButton);

// The star-rating popup on the `popups` canvas; returns its node (inactive)
// and wires RateUS.
N buildRatePopup(const N& popups, const std::string& storeUrl);

// The game's glossy art and the rabbit's voice for the phone stand-ins'
// sheets and the grown-ups' check.
engine::overlay::Look overlayLook(Assets& assets);

// The canvas popups open on: above every other canvas of a scene except the
// photo's flash and notice.
inline constexpr int kPopupCanvasOrder = 10;

}  // namespace scenes
