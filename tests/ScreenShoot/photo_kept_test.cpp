// The photo as it is kept through the share panel, on the real renderer and
// gallery: once the gallery has the PNG, the photo's pixels go (nothing
// holds them any more), the panel still shows the photo from its render
// target, and a share shows that same picture and sends the gallery's bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "photo_stage.h"
#include "platform/core/log.h"
#include "platform/render/display.h"
#include "platform/render/image.h"
#include "platform/services/desktop_device.h"
#include "platform/testing/harness.h"

namespace {

constexpr int kScreenW = 240, kScreenH = 120;

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PhotoKept : ::testing::Test {
    std::filesystem::path gallery = std::filesystem::temp_directory_path() /
                                    ("vestalo-photo-kept-" + std::to_string(::getpid()));
    engine::Harness h{kScreenW, kScreenH};
    std::unique_ptr<engine::Display> display = engine::Display::openHeadless(kScreenW, kScreenH);
    std::optional<engine::SdlRenderService> render;
    std::optional<engine::DesktopDevice> device;
    vestalo_test::PhotoStage stage;

    void SetUp() override {
        ASSERT_TRUE(display);
        std::filesystem::remove_all(gallery);
        render.emplace(h.world, *display);
        h.world.services().render = &*render;
        engine::DesktopDeviceConfig config;
        config.galleryDir = gallery;
        config.world = &h.world;
        device.emplace(std::move(config));
        h.world.services().device = &*device;
        h.open([&](engine::World& w) { stage.build(w); });
        frame();
        stage.photoCamera->orthographicSize = 1;
        stage.photoCamera->background = engine::Color::hex(0x7a3a9c);
    }
    void TearDown() override {
        h.world.services().device = &h.device;
        h.world.services().render = nullptr;
        device.reset();
        std::filesystem::remove_all(gallery);
    }
    // A frame as the app runs it: the world, then the photo's next rows.
    void frame() {
        h.frame();
        render->readStep();
    }
};

TEST_F(PhotoKept, OnceTheGalleryHasThePngThePixelsGoAndTheTargetStaysShown) {
    stage.shot->takeScreenShot();
    ASSERT_TRUE(stage.shot->photoTexture);
    const std::weak_ptr<engine::Image> pixels = stage.shot->photoTexture;
    const engine::Sprite shown = stage.sharing->SharingReference->sprite;
    ASSERT_TRUE(shown.valid());

    for (int i = 0; i < 60 && stage.shot->photoTexture; ++i) {
        frame();
        device->waitForWrites();
    }
    EXPECT_FALSE(stage.shot->photoTexture);
    EXPECT_FALSE(stage.sharing->texture);
    EXPECT_TRUE(pixels.expired()) << "something still holds the photo's pixels";
    // The panel's picture is the target's own, drawn without those pixels.
    EXPECT_EQ(stage.sharing->SharingReference->sprite, shown);
    EXPECT_FALSE(shown.image());

    const auto saved = fileBytes(gallery / "Kelvaro" / "Vestalo0.png");
    ASSERT_FALSE(saved.empty());
    const auto decoded = engine::decodePng(saved);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), stage.shot->captureWidth);
    EXPECT_EQ(decoded->pixel(decoded->width() / 2, decoded->height() / 2), (engine::Rgba8{0x7a, 0x3a, 0x9c, 255}));

    // The share sends the gallery's very bytes, and its sheet shows the
    // target's picture rather than decoding them.
    const auto png = stage.shot->photoPng();
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, saved);
    stage.shot->ShareImage();
    engine::GrownUpCheck* check = device->grownUpCheck();
    ASSERT_NE(check, nullptr);
    ASSERT_NE(check->sum(), nullptr);
    for (char digit : std::to_string(check->sum()->answer())) ASSERT_TRUE(check->press(std::string(1, digit)));
    ASSERT_TRUE(check->press("OK"));
    engine::Node* sheet = h.world.find("Share sheet");
    ASSERT_NE(sheet, nullptr);
    engine::Node* sheetPhoto = sheet->find("Panel/Photo");
    ASSERT_NE(sheetPhoto, nullptr);
    EXPECT_EQ(sheetPhoto->get<engine::ui::Image>()->sprite, shown);
}

TEST_F(PhotoKept, APhotoNotSavedKeepsItsPixelsForTheShare) {
    engine::DesktopDeviceConfig config;
    config.galleryDir = gallery;
    config.world = &h.world;
    config.denyStorage = true;
    h.world.services().device = &h.device;
    device.reset();
    device.emplace(std::move(config));
    h.world.services().device = &*device;
    engine::log::LogCapture quiet;

    stage.shot->takeScreenShot();
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_TRUE(stage.shot->photoTexture);  // the only copy: a share encodes it
    const auto png = stage.shot->photoPng();
    ASSERT_TRUE(png);
    const auto decoded = engine::decodePng(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), stage.shot->captureWidth);
}

}  // namespace
