// What is made ahead, and when: a scene's copy made from the scene before
// it asks for its hidden popups only where asked to (the menu's consent may
// open at once), and the collection makes its own popups and its large
// photo view a moment after it shows, not beside the show.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/render_service.h"
#include "platform/testing/harness.h"
#include "scenes/scene_ahead.h"
#include "scenes/scenes.h"

namespace {

// Records what is asked for ahead; draws nothing.
class WarmSpy : public engine::RenderService {
public:
    std::vector<std::string> warmed;
    std::shared_ptr<engine::Image> renderOnce(engine::Camera&, int, int) override { return nullptr; }
    std::shared_ptr<engine::Image> screenshot() override { return nullptr; }
    void warm(engine::Node& subtree, engine::Camera&, int, int) override { warmed.push_back(subtree.name()); }
    bool asked(const std::string& name) const { return std::find(warmed.begin(), warmed.end(), name) != warmed.end(); }
};

const char* const kCollectionPopups[] = {"SettingsPopup", "ExitPopup", "Large"};

std::shared_ptr<scenes::SceneContext> context() {
    return std::make_shared<scenes::SceneContext>(VESTALO_ASSET_DIR, std::filesystem::path{}, GameSettings::parse(""));
}

TEST(PanelsAhead, TheCollectionAsksForItsPopupsAMomentAfterItShows) {
    engine::Harness h;
    WarmSpy spy;
    h.world.services().render = &spy;
    scenes::registerGameScenes(h.world, context());
    h.loadScene(scenes::kCollectionScene);
    h.advance(0.5);
    for (const char* popup : kCollectionPopups) EXPECT_FALSE(spy.asked(popup)) << popup << " asked for at once";
    h.advance(1.0);
    for (const char* popup : kCollectionPopups) EXPECT_TRUE(spy.asked(popup)) << popup;
    h.world.services().render = nullptr;
}

struct AheadCase {
    const char* name;
    bool hiddenPanels;
};
void PrintTo(const AheadCase& c, std::ostream* os) { *os << c.name; }

class CollectionAhead : public ::testing::TestWithParam<AheadCase> {};

TEST_P(CollectionAhead, AsksForItsPopupsOnlyWhenToldTo) {
    engine::Harness h;
    WarmSpy spy;
    h.world.services().render = &spy;
    auto played = context();
    h.open([&](engine::World& world) {
        engine::Node& asker = world.createNode("Asker");
        auto& camera = world.createNode("Camera").add<engine::Camera>();
        camera.orthographicSize = 2.3f;
        auto& ahead = asker.add<scenes::SceneAhead>();
        ahead.camera = &camera;
        ahead.hiddenPanels = GetParam().hiddenPanels;
        ahead.build = [played](engine::World& w) { scenes::buildCollectionScene(w, *played); };
    });
    h.advance(0.2);
    EXPECT_TRUE(spy.asked("Background")) << "what shows at once";
    for (const char* popup : kCollectionPopups) EXPECT_EQ(spy.asked(popup), GetParam().hiddenPanels) << popup;
    h.world.services().render = nullptr;
}

INSTANTIATE_TEST_SUITE_P(HiddenPanels, CollectionAhead,
                         ::testing::Values(AheadCase{"WithItsPopups", true}, AheadCase{"LeftToTheScene", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
