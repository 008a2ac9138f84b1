// A stand-in renderer for headless tests: renderOnce gives an image of the
// asked size with a recognisable pattern (translucent pixels included, so a
// test sees the photo made opaque) and records what it was asked.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_service.h"
#include "platform/ui/ui.h"

namespace vestalo_test {

class FakeRender : public engine::RenderService {
  public:
    struct Call {
        engine::Camera* camera;
        int width, height;
        bool cameraNodeActive;
        int canvasesOnCamera;  // canvases drawn into this render
    };

    explicit FakeRender(engine::World& world) : world_(world) {}

    static engine::Rgba8 patternAt(int x, int y) {
        return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 13),
                static_cast<std::uint8_t>((x + y) * 3),
                static_cast<std::uint8_t>(x % 2 ? 128 : 255)};
    }

    std::shared_ptr<engine::Image> renderOnce(engine::Camera& camera, int width,
                                              int height) override {
        int canvases = 0;
        world_.forEachNode([&](engine::Node& node) {
            if (auto* canvas = node.get<engine::ui::Canvas>();
                canvas && canvas->renderCamera == &camera)
                ++canvases;
        });
        calls.push_back({&camera, width, height, camera.node().activeInHierarchy(), canvases});
        auto image = std::make_shared<engine::Image>(width, height);
        std::uint8_t* p = image->data();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const engine::Rgba8 c = patternAt(x, y);
                std::uint8_t* px = p + (static_cast<std::size_t>(y) * width + x) * 4;
                px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = c.a;
            }
        return image;
    }
    std::shared_ptr<engine::Image> screenshot() override {
        return std::make_shared<engine::Image>(world_.screenWidth(), world_.screenHeight());
    }

    std::vector<Call> calls;

  private:
    engine::World& world_;
};

}  // namespace vestalo_test
