// Small helpers the desktop stand-ins share to draw over the game with the
// ui widgets: a canvas node kept across scene loads, plain colour and edge
// glow sprites, and full-screen sizes in reference pixels.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/node.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

namespace engine::overlay {

// The game's own look for the stand-ins' sheets and checks: its glossy art
// and a voice, handed over by the game (the platform knows no game assets).
// A part left empty falls back to a plain colour (tests, the demo).
struct Look {
    Sprite panel;                   // the card behind a sheet or a check
    Sprite key;                     // a candy key with a printed digit
    Sprite pill, quietPill;         // wide candy keys with a printed word
    Sprite close, copy, save;       // round icon buttons
    AudioClip askGrownUp;           // spoken when the grown-ups' check opens
};

// Canvas order of the stand-ins' overlays (above every game canvas).
inline constexpr int kShareSheetOrder = 30000;
inline constexpr int kDeviceCueOrder = 31000;
inline constexpr int kAdOrder = 32000;

// A top-level node with a screen canvas, kept across scene loads.
Node& makeCanvas(World& world, const std::string& name, int sortingOrder);
// One white pixel, to be tinted by an image's colour. (Made afresh for each
// overlay, so no sprite outlives the renderer in a static.)
Sprite solid();
enum class Edge { left, right, top, bottom };
// White fading to transparent away from the given screen edge.
Sprite edgeGlow(Edge edge);
// The screen's size in the canvas's reference pixels (for a widget that
// fills the screen), and the safe area's (where the rest is laid out).
Vec2 screenSize(const World& world, const ui::Canvas& canvas);
Vec2 safeAreaSize(const World& world, const ui::Canvas& canvas);
// Asks the renderer for the pictures an overlay's canvas (hidden, maybe)
// will draw on the screen, so the frame that shows it makes none.
void makePicturesAhead(World& world, Node& canvasNode);
// A plain colour image widget on a new child node.
ui::Image& addPanel(Node& parent, const std::string& name, Vec2 size, Color color,
                    bool raycastTarget);
// A text label on a new child node (takes no pointer hits).
ui::Text& addText(Node& parent, const std::string& name, const std::string& text,
                  float fontSize, Color color, Vec2 size);
// Four edge glows under a new child node, sized to the screen.
Node& addEdgeGlows(Node& parent, const std::string& name, Color color, float thickness,
                   Vec2 screen);
void resizeEdgeGlows(Node& glows, float thickness, Vec2 screen);
// A picture on a new child node, stretched to `size` (takes no pointer hits);
// a plain colour panel when the sprite is empty.
ui::Image& addPicture(Node& parent, const std::string& name, const Sprite& sprite, Vec2 size,
                      Color fallback);
// A button on a new child node: its look is `sprite` at `size` (or a plain
// `fallback` panel), `label` printed on it (none when empty).
ui::Button& addButton(Node& parent, const std::string& name, const Sprite& sprite, Vec2 size,
                      Color fallback, const std::string& label, float fontSize, Color labelColor);
// Scales a panel of `size` reference pixels down, when needed, so that it
// fits the canvas's screen with a margin (a 4:3 screen is narrower).
void fitToScreen(Node& panel, Vec2 size, const World& world, const ui::Canvas& canvas);
// A round dark disc with a white cross: the close mark everybody knows.
Sprite crossMark();
// Presses the shown button at "Panel/<label>" under `overlay` as a tap would
// (tests, the demo, the autoplay); false when there is no such button.
bool pressPanelButton(Node* overlay, const std::string& label);

}  // namespace engine::overlay
