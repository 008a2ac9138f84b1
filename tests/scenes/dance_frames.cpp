// dance_frames: a look at the show's dance frame by frame. Plays the real
// dress-up scene headless, dresses the girl in each top, switches to the
// show and writes what the screen shows at sampled times of the dance, with
// a close-up of the girl beside it.
//
//   dance_frames OUT [--size WxH]... [--tops 1,6,9] [--hair N] [--from S] [--to S] [--step S] [--no-close]
//
// Files: OUT/WxH_dressK_tNNNN.png (NNNN = milliseconds into the dance),
// OUT/close_dressK_tNNNN.png, the close-ups before the show (at rest, and
// pointing) OUT/close_dressK_rest.png and _points.png, and all of a top's
// close-ups on one contact sheet, OUT/sheet_dressK.png. Not a test: nothing
// is checked, it is for eyes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Scriptes/StartUpDressController.h"
#include "Scriptes/Switchsce.h"
#include "old Script/GameSettings.h"
#include "old Script/PrefKeys.h"
#include "platform/anim/anim.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/image.h"
#include "platform/testing/harness.h"
#include "scenes/scenes.h"

namespace {

struct Size {
    int w, h;
};

void save(const engine::Image& image, const std::filesystem::path& file) {
    const auto png = engine::encodePng(image);
    if (std::FILE* f = std::fopen(file.string().c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    } else {
        std::cerr << "dance_frames: cannot write " << file << "\n";
    }
}

// Close-ups side by side, half size, six to a row: a contact sheet.
class Sheet {
public:
    void add(const engine::Image& picture) { cells_.push_back(engine::shrinkImage(picture, picture.width() / 2)); }
    void save(const std::filesystem::path& file) const {
        if (cells_.empty()) return;
        const int cw = cells_.front().width(), ch = cells_.front().height();
        const int cols = std::min<int>(6, static_cast<int>(cells_.size()));
        const int rows = (static_cast<int>(cells_.size()) + cols - 1) / cols;
        engine::Image sheet(cols * cw, rows * ch);
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const int ox = static_cast<int>(i) % cols * cw, oy = static_cast<int>(i) / cols * ch;
            for (int y = 0; y < std::min(ch, cells_[i].height()); ++y)
                for (int x = 0; x < std::min(cw, cells_[i].width()); ++x) sheet.setPixel(ox + x, oy + y, cells_[i].pixel(x, y));
        }
        ::save(sheet, file);
    }

private:
    std::vector<engine::Image> cells_;
};

std::vector<int> numbers(const std::string& list) {
    std::vector<int> out;
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
}

engine::Camera* mainCamera(engine::World& world) {
    engine::Camera* found = nullptr;
    world.forEachNode([&](engine::Node& n) {
        if (found || !n.activeInHierarchy()) return;
        if (auto* c = n.get<engine::Camera>(); c && c->isMain) found = c;
    });
    return found;
}

void run(const std::filesystem::path& out, Size size, int top, int hair, double from, double to, double step,
         bool close) {
    engine::Harness h(size.w, size.h);
    auto display = engine::Display::openHeadless(size.w, size.h);
    if (!display) return;
    engine::SdlRenderService render(h.world, *display);
    h.world.services().render = &render;
    h.prefs.setInt(PrefKeys::FirstTermPolicy, 1);
    h.prefs.setInt(PrefKeys::Petnu, (top - 1) % 6 + 1);
    auto context = std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, std::filesystem::path{},
                                                          GameSettings::parse(""));
    scenes::registerGameScenes(h.world, context);
    h.loadScene(scenes::kDressUpScene);
    h.advance(0.3);
    StartUpDressController* dress = StartUpDressController::instance.get();
    Switchsce* flash = Switchsce::instance.get();
    if (!dress || !flash) {
        std::cerr << "dance_frames: the dress-up scene has no dress-up controller or stage switch\n";
        return;
    }
    dress->FindDress("dress" + std::to_string(top));
    if (hair > 0) dress->FindHair("hair" + std::to_string(hair));
    engine::Camera* closeCam = nullptr;
    Sheet sheet;
    auto closeUp = [&](const std::string& stamp) {
        if (!closeCam) return;
        engine::Node* group = h.world.find("Characters");
        const engine::Vec3 p = group->worldPosition();
        closeCam->node().setWorldPosition({p.x, p.y + 2.0f, -10});
        if (auto picture = render.renderOnce(*closeCam, 720, 720)) {
            save(*picture, out / (std::string("close_") + stamp + ".png"));
            sheet.add(*picture);
        }
    };
    if (close) {
        scenes::N cam = scenes::root(h.world, context->assets, "CloseCamera");
        closeCam = &cam.add<engine::Camera>();
        closeCam->isMain = false;
        closeCam->orthographicSize = 2.3f;
        h.frame();
        closeUp("dress" + std::to_string(top) + "_rest");
        // And her answer to a tap on a side, as she points.
        if (engine::Node* b = h.world.find("Characters/Body"))
            if (auto* a = b->get<engine::AnimController>()) {
                a->setTrigger("right");
                h.advance(0.35);
                closeUp("dress" + std::to_string(top) + "_points");
                h.advance(0.6);
            }
    }
    flash->StartFlash();
    engine::Node* body = h.world.find("Characters/Body");
    auto* anim = body ? body->get<engine::AnimController>() : nullptr;
    for (int i = 0; i < 600 && anim && !anim->getBool("dance"); ++i) h.frame();
    if (!anim || !anim->getBool("dance")) {
        std::cerr << "dance_frames: the show never started\n";
        return;
    }
    // The dance started this frame; from here on sample it.
    long long frames = 0;  // frames of the dance so far, at 60 a second
    for (double at = from; at <= to + 1e-6; at += step) {
        for (; frames < std::llround(at * 60); ++frames) h.frame();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "dress%d_t%05d", top, static_cast<int>(std::lround(at * 1000)));
        if (engine::Camera* cam = mainCamera(h.world)) {
            if (auto picture = render.renderOnce(*cam, size.w, size.h))
                save(*picture, out / (std::to_string(size.w) + "x" + std::to_string(size.h) + "_" + stamp + ".png"));
        }
        closeUp(stamp);
    }
    sheet.save(out / ("sheet_dress" + std::to_string(top) + ".png"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: dance_frames OUT [--size WxH]... [--tops 1,6,9] [--hair N] [--from S] [--to S] [--step S] [--no-close]\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    std::vector<Size> sizes;
    std::vector<int> tops{1, 2, 3, 4, 5, 6, 7, 8, 9};
    double from = 0.5, to = 8.5, step = 0.25;
    bool close = true;
    int hair = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--size") {
            Size s{};
            if (std::sscanf(next().c_str(), "%dx%d", &s.w, &s.h) == 2) sizes.push_back(s);
        } else if (a == "--tops") {
            tops = numbers(next());
        } else if (a == "--from") {
            from = std::atof(next().c_str());
        } else if (a == "--to") {
            to = std::atof(next().c_str());
        } else if (a == "--step") {
            step = std::max(0.01, std::atof(next().c_str()));
        } else if (a == "--hair") {
            hair = std::atoi(next().c_str());
        } else if (a == "--no-close") {
            close = false;
        }
    }
    if (sizes.empty()) sizes.push_back({1280, 720});
    for (const Size& s : sizes)
        for (int top : tops) run(out, s, top, hair, from, to, step, close && &s == &sizes.front());
    return 0;
}
