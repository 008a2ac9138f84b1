/*
 * Stands in for a phone's services on a desktop: gallery saves, share sheet, vibration, torch,
 * permissions and opening links. Photos are checked, queued on a GalleryWriter and reported back
 * from pump(), which the world's input hook runs and which also animates the on-screen cues.
 * Sharing and links first go through the grown-up check and continue in a callback once it is
 * passed. Without a world nothing can be drawn or asked, and the caller must run pump() itself for
 * results to arrive. Callbacks that may outlive the device hold a weak token and do nothing once
 * it has expired.
 */
#include "desktop_device.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "gallery_album.h"
#include "gallery_writer.h"
#include "grownup_check.h"
#include "orphan_photos.h"
#include "overlay.h"
#include "png_hand_off.h"
#include "platform/core/log.h"
#include "platform/core/safe_file.h"
#include "platform/core/world.h"
#include "platform/render/image.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

constexpr double kVibrationSeconds = 0.35;
constexpr float kVibrationWiggle = 14;  // reference pixels
const Color kTorchGlow{1.0f, 0.78f, 0.38f, 0.85f};
const Color kVibrationFlash{1.0f, 1.0f, 1.0f, 0.9f};

std::string environment(const char* name) {
    // getenv gives null for an unset name, and a std::string must not be built from null. Unset
    // and empty therefore look the same to the callers, which test with empty().
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" from the user-dirs file, $HOME expanded.
std::filesystem::path picturesFromUserDirs(const std::filesystem::path& home) {
    std::filesystem::path configHome = environment("XDG_CONFIG_HOME");
    if (configHome.empty()) configHome = home / ".config";
    const files::Read dirs = files::readText(configHome / "user-dirs.dirs", files::Kind::userDirs);
    // Only a refused file is worth a warning. Other outcomes stay quiet here, and parsing simply
    // goes on with whatever text came back.
    if (dirs.outcome == files::Outcome::refused)
        log::warning("Gallery: not reading ", (configHome / "user-dirs.dirs").string(), ": ", dirs.problem);
    std::istringstream in(dirs.text);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        // The size test keeps a lone quote character from counting as both the opening and the
        // closing quote, which would make size() - 2 wrap around.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Skips the slash after $HOME as well: "$HOME/Pictures" leaves "Pictures", giving
        // home/Pictures. Keeping the slash would make the right side absolute, and operator/ would
        // then drop home altogether. A bare "$HOME" has five characters, so substr(5) is empty and
        // the result is home itself.
        if (value.rfind("$HOME", 0) == 0) return home / value.substr(value.size() > 5 ? 6 : 5);
        // Relative values are passed over and the search goes on, so the first usable line wins.
        // An empty path tells defaultGalleryDir() to fall back.
        if (!value.empty() && value.front() == '/') return value;
    }
    return {};
}

// The album the share sheet saves into, and the names it gives.
constexpr const char* kSharedAlbum = "Shared";
constexpr const char* kShareNameStart = "Vestalo share ";

// Tells the recovery task which files in the shared album are the sheet's own. It has to keep
// matching what shareFileName() produces, or interrupted saves would no longer be recognised.
bool isShareName(const std::string& name) {
    return name.starts_with(kShareNameStart) && name.ends_with(".png") && isSafeGalleryName(name);
}

// The stamp is local time to the second, and the counter separates saves made within one second.
// The third save, made at 14:05:09, ends in "-140509-3.png". The stamp takes 15 characters and a
// terminator, well within the buffer.
std::string shareFileName(int counter) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(kShareNameStart) + stamp + "-" + std::to_string(counter) + ".png";
}

class DesktopTorch : public TorchHandle {
public:
    explicit DesktopTorch(std::function<void(bool)> changed) : changed_(std::move(changed)) {}
    void on() override { set(true); }
    void off() override { set(false); }
    bool isOn() const override { return lit_; }

private:
    // The state is stored before the callback runs, so isOn() already gives the new value inside
    // it. The callback runs on each call, even when the state does not change.
    void set(bool lit) {
        lit_ = lit;
        changed_(lit);
    }
    std::function<void(bool)> changed_;
    bool lit_ = false;
};

}  // namespace

// Looks in the environment first, then in the user-dirs file, then falls back to Pictures under
// HOME. Without HOME the result is empty, and mayWrite() then turns down each save.
std::filesystem::path defaultGalleryDir() {
    if (auto xdg = environment("XDG_PICTURES_DIR"); !xdg.empty()) return xdg;
    const std::filesystem::path home = environment("HOME");
    if (home.empty()) return {};
    if (auto fromFile = picturesFromUserDirs(home); !fromFile.empty()) return fromFile;
    return home / "Pictures";
}

// The order of the fields matters: world and writer are initialised from config, not from the
// constructor's argument, which has already been moved from by then. config must therefore stay
// declared before both.
struct DesktopDevice::Impl {
    explicit Impl(DesktopDevice& owner, DesktopDeviceConfig c)
        : self(owner), config(std::move(c)), world(config.world),
          writer(config.writeOnFrameLoop ? GalleryWriter::Threading::slicedOnFrameLoop
                                         : GalleryWriter::Threading::backgroundThread,
                 config.fileFault),
          torch([this](bool lit) { showTorch(lit); }) {}

    DesktopDevice& self;
    DesktopDeviceConfig config;
    World* world;
    // A lifetime token whose value is never read. Callbacks keep a weak_ptr to it and check
    // expired() before touching this object; the destructor resets it first.
    std::shared_ptr<char> alive = std::make_shared<char>(0);
    GalleryWriter writer;
    // Results taken from the writer and not yet told (a done waits for its photo to last).
    int telling = 0;
    DesktopTorch torch;

    // The nodes live in the world's tree and can go away on their own, so these are weak and are
    // checked again at each use.
    Weak<Node> cues;  // canvas of the vibration flash and the torch glow
    Weak<Node> vibration, torchGlow;
    double vibrationStart = 0;
    bool vibrating = false;

    // Built on first use: only a world can show it.
    std::unique_ptr<GrownUpCheck> grownUps;
    overlay::Look look;

    Weak<Node> sheet;
    // The sheet of the share a grown-up is being asked about: built hidden
    // while the check shows, its pictures made meanwhile, so the frame that
    // opens it makes none.
    Weak<Node> pendingSheet;
    std::string pendingText;
    std::shared_ptr<const std::vector<std::uint8_t>> pendingPng;
    std::string sheetText;
    std::shared_ptr<const std::vector<std::uint8_t>> sheetPng;
    int shareCounter = 0;

    double now() const { return world ? world->time().realTime : 0; }

    // Builds the canvas with both cues hidden on first use, and builds it again if the old one was
    // destroyed. All three handles are replaced together, so the glow and the flash always belong
    // to the current canvas. Returns null without a world.
    Node* cueCanvas() {
        if (!world) return nullptr;
        if (Node* node = cues.get(); node && !node->destroyed()) return node;
        Node& canvas = overlay::makeCanvas(*world, "Device cues", overlay::kDeviceCueOrder);
        const Vec2 screen = overlay::screenSize(*world, *canvas.get<ui::Canvas>());
        Node& glow = overlay::addEdgeGlows(canvas, "Torch glow", kTorchGlow, 150, screen);
        glow.setActive(false);
        Node& flash = overlay::addEdgeGlows(canvas, "Vibration", kVibrationFlash, 60, screen);
        flash.setActive(false);
        cues = canvas.weak();
        torchGlow = glow.weak();
        vibration = flash.weak();
        return &canvas;
    }

    void showTorch(bool lit) {
        log::debug("Torch ", lit ? "on" : "off");
        if (!lit && !torchGlow.get()) return;  // nothing built, nothing to hide
        if (!cueCanvas()) return;
        if (Node* glow = torchGlow.get()) glow->setActive(lit);
    }

    // A call during a running flash starts it over, so the flash ends 0.35 s after the latest
    // call.
    void startVibration() {
        log::debug("Vibrate");
        if (!cueCanvas()) return;
        vibrationStart = now();
        vibrating = true;
        if (Node* flash = vibration.get()) flash->setActive(true);
        // Run at once so that the flash appears at full strength and centred, not with the faded
        // alpha left on the edges by an earlier run.
        animateVibration();
    }

    void animateVibration() {
        Node* flash = vibration.get();
        if (!vibrating || !flash) return;
        const double t = now() - vibrationStart;
        // Moves the node back to its origin as well as hiding it, so no leftover wiggle offset
        // remains.
        if (t >= kVibrationSeconds) {
            vibrating = false;
            flash->setActive(false);
            flash->setLocalPosition({});
            return;
        }
        // Falls in a straight line from 1 to 0 and scales both brightness and movement. At t =
        // 0.175 s it is 0.5: the alpha is 0.45 and the swing is at most 7 pixels. sin(t * 70)
        // repeats about every 0.09 s, so a flash holds nearly four swings.
        const float fade = 1.0f - static_cast<float>(t / kVibrationSeconds);
        for (const auto& edge : flash->children()) {
            if (auto* image = edge->get<ui::Image>()) image->color.a = kVibrationFlash.a * fade;
        }
        const float wiggle = kVibrationWiggle * fade * static_cast<float>(std::sin(t * 70.0));
        flash->setLocalPosition({wiggle, 0, 0});
    }

    // Runs every frame so the edges follow a resized window. The widths 150 and 60 are the ones
    // given to addEdgeGlows() in cueCanvas() and must be changed in both places.
    void resizeCues() {
        Node* canvas = cues.get();
        if (!canvas || !world) return;
        const Vec2 screen = overlay::screenSize(*world, *canvas->get<ui::Canvas>());
        if (Node* glow = torchGlow.get()) overlay::resizeEdgeGlows(*glow, 150, screen);
        if (Node* flash = vibration.get()) overlay::resizeEdgeGlows(*flash, 60, screen);
    }

    // Serves as the Close button's action and also clears the way for a new sheet. Dropping
    // sheetPng does not disturb a save already queued, because the writer's job holds its own
    // reference.
    void closeSheet() {
        if (Node* node = sheet.get()) node->destroy();
        sheet = {};
        sheetPng.reset();
    }

    void dropPendingSheet() {
        if (Node* node = pendingSheet.get()) node->destroy();
        pendingSheet = {};
        pendingPng.reset();
        pendingText.clear();
    }

    // Built hidden now, shown by openSheet() once a grown-up lets it through.
    void prepareSheet(const std::string& text, const std::shared_ptr<const std::vector<std::uint8_t>>& png,
                      const Sprite& photo) {
        // Only one sheet waits at a time. If the previous question was never passed, its hidden
        // sheet is still there and is destroyed here.
        dropPendingSheet();
        if (!world) return;
        Node& node = buildSheet(text, png, photo);
        node.setActive(false);
        pendingSheet = node.weak();
        pendingText = text;
        pendingPng = png;
        overlay::makePicturesAhead(*world, node);
    }

    void openSheet(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
                   Sprite photo) {
        closeSheet();
        log::info("Share sheet: \"", text, "\"");
        Node* node = pendingSheet.get();
        // The picture is compared by pointer, not by content; share() hands the same pointer to
        // both steps, so the usual path matches. Should the callback of share A run after share B
        // has prepared its sheet, nothing matches: B's sheet is dropped and A's is built afresh.
        const bool prepared = node && !node->destroyed() && pendingText == text && pendingPng == png;
        if (!prepared) dropPendingSheet();
        // Only the handle is cleared here. The prepared node is about to become the open sheet,
        // and a later dropPendingSheet() must not destroy it.
        pendingSheet = {};
        pendingPng.reset();
        sheetText = text;
        sheetPng = std::move(png);
        if (!world) return;
        if (!prepared) node = &buildSheet(text, sheetPng, photo);
        node->setActive(true);
        sheet = node->weak();
    }

    // Needs a world, which both callers check first. The canvas comes back active, so
    // prepareSheet() has to hide it. The buttons read sheetText and sheetPng when pressed, not the
    // arguments given here, so a prepared sheet has its data only after openSheet() has set them.
    Node& buildSheet(const std::string& text, const std::shared_ptr<const std::vector<std::uint8_t>>& png,
                     Sprite photo) {
        Node& canvasNode = overlay::makeCanvas(*world, "Share sheet", overlay::kShareSheetOrder);
        auto& canvas = *canvasNode.get<ui::Canvas>();
        // The dim backdrop covers the screen so taps do not reach the game.
        overlay::addPanel(canvasNode, "Backdrop", overlay::screenSize(*world, canvas) * 1.05f,
                          {0.18f, 0.08f, 0.16f, 0.6f}, true).fillsScreen = true;
        auto& panel = overlay::addPicture(canvasNode, "Panel", look.panel, {1500, 980},
                                          {0.98f, 0.95f, 0.9f, 1});
        panel.raycastTarget = true;
        Node& panelNode = panel.node();
        overlay::fitToScreen(panelNode, panel.size, *world, canvas);

        if (!png || png->empty()) photo = {};  // nothing to share, nothing to show
        // Decoded only when the game did not hand over the picture it shows.
        if (!photo.valid() && png && !png->empty()) {
            if (auto decoded = decodePng(*png))
                photo = Sprite::fromImage(std::make_shared<Image>(std::move(*decoded)), 100);
        }
        const Vec2 photoSize = photo.valid() ? photo.worldSize() : Vec2{};
        // Guards the division below. A missing, undecodable or zero-sized picture leaves a sheet
        // with only the message and the buttons.
        if (photoSize.x > 0 && photoSize.y > 0) {
            Node& photoNode = panelNode.createChild("Photo");
            auto& image = photoNode.add<ui::Image>(std::move(photo));
            const float aspect = photoSize.x / photoSize.y;
            // From the top: the photo, the message, the buttons and their
            // captions, each clear of the next and of the panel's bottom band.
            Vec2 size{1240, 1240 / aspect};
            // Fits the photo into 1240 by 410 without distorting it. A 16:9 picture would be 1240
            // by 697.5, so it becomes about 729 by 410; a 4:1 strip is 1240 by 310 and stays as it
            // is.
            if (size.y > 410) size = {410 * aspect, 410};
            image.size = size;
            image.raycastTarget = false;
            photoNode.setLocalPosition({0, 206, 0});
        } else {
            log::warning("Share sheet: the image could not be read; showing the text only");
        }
        auto& message = overlay::addText(panelNode, "Message", text, 44, {0.29f, 0.17f, 0.25f, 1},
                                         {1360, 80});
        message.outline.a = 0;
        message.node().setLocalPosition({0, -60, 0});

        // Round icon buttons a child knows from the game, each with a small
        // caption for the grown-up.
        struct Choice {
            const char* name;
            std::string caption;
            const Sprite* art;
            Color fallback;
            float x;
            // A pointer to a member function lets the three buttons share one click handler. Each
            // action must therefore be an Impl method without arguments.
            void (Impl::*action)();
        };
        const Choice choices[] = {
            {"Copy", "Copy text", &look.copy, {0.3f, 0.65f, 0.88f, 1}, -420, &Impl::copyText},
            {"Save", config.saveLabel, &look.save, {0.31f, 0.75f, 0.6f, 1}, 0, &Impl::saveShared},
            {"Close", "Close", &look.close, {0.91f, 0.38f, 0.6f, 1}, 420, &Impl::closeSheet}};
        const std::weak_ptr<char> token = alive;
        for (const Choice& choice : choices) {
            auto& button = overlay::addButton(panelNode, choice.name, *choice.art, {150, 150},
                                              choice.fallback, "", 0, Color::white());
            Node& buttonNode = button.node();
            buttonNode.setLocalPosition({choice.x, -190, 0});
            // The handler outlives this function along with its button, while the choices array
            // does not. It therefore captures copies of what it needs and no reference to choice.
            Impl* impl = this;
            const auto action = choice.action;
            button.onClick(button, [token, impl, action] {
                if (!token.expired()) (impl->*action)();
            });
            auto& caption = overlay::addText(panelNode, std::string(choice.name) + "Caption", choice.caption, 36,
                                             {0.29f, 0.17f, 0.25f, 1}, {400, 56});
            caption.outline.a = 0;
            caption.node().setLocalPosition({choice.x, -315, 0});
        }
        return canvasNode;
    }

    // A configured clipboard function takes the place of SDL's and reports success as true,
    // whereas SDL_SetClipboardText returns 0 for success. The sheet stays open either way.
    void copyText() {
        const bool ok = config.clipboard
                            ? config.clipboard(sheetText)
                            : SDL_SetClipboardText(sheetText.c_str()) == 0;
        if (ok)
            log::info("Share sheet: text copied");
        else
            log::warning("Share sheet: could not copy the text: ", SDL_GetError());
    }

    // Does nothing when no picture is held. The counter goes up on each attempt, so pressing Save
    // twice asks for two different names. A configured saveShared replaces the gallery write and
    // answers at once; otherwise the result comes later through pump().
    void saveShared() {
        if (!sheetPng) return;
        const std::string name = shareFileName(++shareCounter);
        if (config.saveShared) {
            if (config.saveShared(*sheetPng, name))
                log::info("Share sheet: saved ", name);
            else
                log::warning("Share sheet: could not save ", name);
            return;
        }
        self.saveImageToGallery(sheetPng, kSharedAlbum, name, [name](bool ok) {
            if (ok) log::info("Share sheet: saved Shared/", name);
        });
    }

    // Runs on the caller's thread, so done callbacks are never called from the writer's. A failed
    // write is told straight away; a successful one is told only after whenLasting() has reported
    // on the file.
    void deliverWrites() {
        for (auto& result : writer.takeResults()) {
            for (const auto& line : result.lines) log::warning("Gallery: ", line);
            // Recovery tasks have no photo and nobody to tell; their log lines above are all they
            // deliver.
            if (result.job.task) continue;
            GalleryDone done = std::move(result.job.done);
            const std::string asked = result.job.name;
            if (!result.ok) {
                // Said once: by whoever asked, else here.
                if (!done) log::error("Gallery: could not save ", asked, ": ", result.error);
                if (done) done({false, {}, result.error});
                continue;
            }
            if (!result.note.empty()) log::warning("Gallery: ", result.note);
            // Counted before whenLasting() is called, so the decrement in the callback balances
            // whether it runs at once or in a later frame. savesPending() relies on this count.
            ++telling;
            const std::weak_ptr<char> token = alive;
            const std::string savedAs = result.savedAs;
            self.whenLasting(result.job.folder / savedAs,
                             [this, token, done = std::move(done), asked, savedAs](bool ok, const std::string& why) {
                                 // Must come before any use of this, since telling belongs to the
                                 // Impl that may be gone.
                                 if (token.expired()) return;
                                 --telling;
                                 if (!ok && !done) log::error("Gallery: could not keep ", savedAs, ": ", why);
                                 if (done) done({ok, savedAs, ok ? std::string() : why});
                             });
        }
    }
};

DesktopDevice::DesktopDevice(DesktopDeviceConfig config)
    : galleryDir_(config.galleryDir.empty() ? defaultGalleryDir() : config.galleryDir) {
    // Read before config is moved into Impl; galleryDir_ above is set from it early for the same
    // reason.
    World* world = config.world;
    impl_ = std::make_unique<Impl>(*this, std::move(config));
    // The share sheet's own album: its saves a killed game left half-way.
    if (!galleryDir_.empty()) {
        const std::filesystem::path shared = galleryDir_ / kSharedAlbum;
        // Queued in the constructor, ahead of any save made through this object. The path is
        // captured by value because the task may run after the constructor has returned.
        impl_->writer.enqueueTask([shared] { return recoverInterruptedPhotos(shared, isShareName); });
    }
    if (world) {
        const std::weak_ptr<char> token = impl_->alive;
        // The destructor does not remove this hook from the world; the expired token is what stops
        // it from calling pump() on a destroyed device.
        world->addHook(Hook::input, [token, this] {
            if (!token.expired()) pump();
        });
    }
}

DesktopDevice::~DesktopDevice() {
    impl_->alive.reset();  // the frame hook stands down from here on
    impl_->closeSheet();
    if (Node* cues = impl_->cues.get()) cues->destroy();
    // Every accepted photo is written before we go; no frame loop is left to
    // hear about it, so only failures are noted.
    impl_->writer.waitIdle();
    // Taken after the wait so that jobs finished during it are included. Their done callbacks are
    // dropped without being called.
    for (auto& result : impl_->writer.takeResults()) {
        for (const auto& line : result.lines) log::warning("Gallery: ", line);
        if (!result.ok) log::error("Gallery: could not save ", result.job.name, ": ", result.error);
        else if (!result.note.empty()) log::warning("Gallery: ", result.note);
    }
}

void DesktopDevice::tidyAlbum(const std::string& album, const std::string& photoName) {
    if (galleryDir_.empty() || !isSafeGalleryName(album)) return;
    const std::filesystem::path folder = galleryDir_ / album;
    // The name filter is made now, on the calling thread, and moved into the task. Whatever the
    // recovery reports is logged later by deliverWrites().
    impl_->writer.enqueueTask(
        [folder, ours = photosNamedLike(photoName)] { return recoverInterruptedPhotos(folder, ours); });
}

void DesktopDevice::vibrate() {
    // A configured vibrator that returns true has handled the request. If it returns false, or
    // there is none, the screen flash takes its place.
    if (impl_->config.vibrator && impl_->config.vibrator()) return;
    impl_->startVibration();
}

TorchHandle& DesktopDevice::torch() { return impl_->torch; }

// Every permission counts as granted, except the two storage ones when the device was configured
// to deny them.
bool DesktopDevice::hasPermission(const std::string& permission) const {
    const bool storage = permission == kWriteExternalStorage || permission == kReadExternalStorage;
    return !(storage && impl_->config.denyStorage);
}

// No question is asked and the answer cannot change; a denied permission only leaves a log line.
void DesktopDevice::requestPermission(const std::string& permission) {
    if (hasPermission(permission)) return;
    log::info("Permission ", permission, " refused (started without storage access)");
}

// What every gallery write must pass before it is queued.
bool DesktopDevice::mayWrite(const std::string& album, const std::string& fileName,
                             bool hasPicture) const {
    // The checks stop at the first failure, so one refused save logs one reason. The names are
    // checked before they become part of a path.
    if (!isSafeGalleryName(album) || !isSafeGalleryName(fileName)) {
        log::error("Gallery: refused the unsafe name \"", album, "\" / \"", fileName, "\"");
        return false;
    }
    if (!hasPermission(kWriteExternalStorage)) {
        log::error("Gallery: no storage permission; ", fileName, " not saved");
        return false;
    }
    if (galleryDir_.empty()) {
        log::error("Gallery: no pictures folder is known; ", fileName, " not saved");
        return false;
    }
    if (!hasPicture) {
        log::error("Gallery: no image to save as ", fileName);
        return false;
    }
    return true;
}

// Returning true means queued, not saved; the outcome reaches done from a later pump(). After
// false, done is never called. A null pointer and an empty buffer both count as no picture.
bool DesktopDevice::saveImageToGallery(std::shared_ptr<const std::vector<std::uint8_t>> png,
                                       const std::string& album, const std::string& fileName,
                                       GalleryDone done) {
    if (!mayWrite(album, fileName, png && !png->empty())) return false;
    impl_->writer.enqueue({galleryDir_ / album, fileName, std::move(png), nullptr, std::move(done), nullptr});
    return true;
}

bool DesktopDevice::saveImageToGallery(std::shared_ptr<const Image> image, const std::string& album,
                                       const std::string& fileName, GalleryDone done,
                                       std::shared_ptr<PngHandOff> encoded) {
    if (!mayWrite(album, fileName, image && !image->empty())) return false;
    // The job is filled by position: this overload leaves the PNG slot null and gives the pixels,
    // the other does the reverse. A new field in the job means checking both.
    impl_->writer.enqueue(
        {galleryDir_ / album, fileName, nullptr, std::move(image), std::move(done), std::move(encoded)});
    return true;
}

void DesktopDevice::share(const std::string& text,
                          std::shared_ptr<const std::vector<std::uint8_t>> png) {
    // With an empty sprite, buildSheet() decodes the PNG to get a picture to show.
    share(text, std::move(png), Sprite{});
}

void DesktopDevice::share(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
                          const Sprite& shown) {
    // Nothing leaves the game before a grown-up has passed the check.
    const std::weak_ptr<char> token = impl_->alive;
    // Has to come before png is moved into the callback below. Both then hold the same pointer,
    // which is how openSheet() recognises the prepared sheet.
    impl_->prepareSheet(text, png, shown);
    askGrownUp("the share sheet", [this, token, text, png = std::move(png), shown] {
        if (!token.expired()) shareChecked(text, png, shown);
    });
}

void DesktopDevice::shareChecked(const std::string& text, std::shared_ptr<const std::vector<std::uint8_t>> png,
                                 Sprite shown) {
    impl_->openSheet(text, std::move(png), std::move(shown));
}

// Returns true when the question was put, not when it was passed. Without a world the callback is
// dropped and never runs. The check is built once and reused.
bool DesktopDevice::askGrownUp(const std::string& what, std::function<void()> passed) {
    if (!impl_->world) {
        log::warning("No screen to ask a grown-up on: ", what, " stays closed");
        return false;
    }
    if (!impl_->grownUps) impl_->grownUps = std::make_unique<GrownUpCheck>(*impl_->world, impl_->look);
    impl_->grownUps->open(std::move(passed));
    return true;
}

// The look is kept for whatever is built later and passed on to an existing check. A share sheet
// already built keeps its old pictures.
void DesktopDevice::setLook(overlay::Look look) {
    impl_->look = std::move(look);
    if (impl_->grownUps) impl_->grownUps->setLook(impl_->look);
}

bool DesktopDevice::openUrl(const std::string& url) {
    if (!isHttpsUrl(url)) {
        log::error("Refused to open a URL that is not https: \"", url, "\"");
        return false;
    }
    const std::weak_ptr<char> token = impl_->alive;
    Impl* impl = impl_.get();
    // The return value says only that a grown-up is being asked. Whether the link opened is known
    // later, and a failure is just logged. SDL_OpenURL returns 0 for success.
    return askGrownUp(url, [token, impl, url] {
        if (token.expired()) return;
        const bool ok = impl->config.urlOpener ? impl->config.urlOpener(url)
                                               : SDL_OpenURL(url.c_str()) == 0;
        if (!ok) log::warning("Could not open ", url);
    });
}

// Builds the check before it is needed, so the first question finds it already made.
void DesktopDevice::getReadyToAsk() {
    if (!impl_->world) return;
    if (!impl_->grownUps) impl_->grownUps = std::make_unique<GrownUpCheck>(*impl_->world, impl_->look);
    impl_->grownUps->makeAhead();
}

GrownUpCheck* DesktopDevice::grownUpCheck() const { return impl_->grownUps.get(); }

void DesktopDevice::setScreenSleepNever() {
    screenSleepNever_ = true;
    SDL_DisableScreenSaver();
}

void DesktopDevice::pump() {
    // Comes before deliverWrites(), so a photo handed to whenLasting() in this frame is looked at
    // by pumpLasting() in the next one at the earliest.
    pumpLasting();
    impl_->deliverWrites();
    impl_->animateVibration();
    impl_->resizeCues();
    // Keeps the open sheet's backdrop covering a resized window, with the same 5 percent margin as
    // when it was built. It is found by the name buildSheet() gave it.
    if (Node* sheet = impl_->sheet.get(); sheet && impl_->world) {
        if (Node* backdrop = sheet->find("Backdrop")) {
            if (auto* image = backdrop->get<ui::Image>())
                image->size = overlay::screenSize(*impl_->world, *sheet->get<ui::Canvas>()) * 1.05f;
        }
    }
}

// Waits for the writing only. The results stay with the writer, and done callbacks still need a
// pump().
void DesktopDevice::waitForWrites() { impl_->writer.waitIdle(); }

bool DesktopDevice::runWrites(double seconds) { return impl_->writer.runFor(seconds); }

bool DesktopDevice::writesPending() { return !impl_->writer.idle(); }

bool DesktopDevice::savesPending() {
    // Follows a save through each stage: being written, finished but not collected, collected but
    // not told, and still watched for lasting. Checking writesPending() alone would miss the last
    // three.
    return writesPending() || impl_->writer.hasResults() || impl_->telling > 0 || lastingPending();
}

bool DesktopDevice::shareSheetOpen() const {
    Node* node = impl_->sheet.get();
    return node && !node->destroyed();
}

bool DesktopDevice::pressShareButton(const std::string& label) {
    // Looks only at the opened sheet, so the buttons of one still waiting behind the grown-up
    // check cannot be pressed.
    return overlay::pressPanelButton(impl_->sheet.get(), label);
}

bool DesktopDevice::vibrationShowing() const {
    Node* flash = impl_->vibration.get();
    return flash && flash->activeInHierarchy();
}

bool DesktopDevice::torchGlowShowing() const {
    Node* glow = impl_->torchGlow.get();
    return glow && glow->activeInHierarchy();
}

}  // namespace engine
