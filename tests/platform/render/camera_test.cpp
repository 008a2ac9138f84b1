/*
 * Checks how an orthographic camera maps screen pixels to world units, and how a virtual camera
 * drives its lens and shake. The base stage puts the camera at (1, 2) with ten units of visible
 * height on a 2400 by 1080 screen, and the expected numbers follow from that. The derived stage
 * adds the virtual camera to the same node, applies it after every world frame and gathers the
 * shake offsets, so that tests can judge them as a sequence.
 */
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace engine {
namespace {

struct CameraStage : ::testing::Test {
    World world;
    Node& node = world.createNode("Main Camera");
    Camera& camera = node.add<Camera>();
    void SetUp() override {
        world.setScreenSize(2400, 1080);
        node.setLocalPosition({1, 2, -10});
        camera.orthographicSize = 5;
    }
};

TEST_F(CameraStage, ScreenAndWorldPointsMapBothWays) {
    // 10 world units of height over 1080 pixels; width follows the screen's proportions.
    struct Case {
        Vec2 screen;
        Vec2 world;
    } cases[] = {
        {{1200, 540}, {1, 2}},                      // centre
        {{0, 0}, {1 - 5 * 2400.0f / 1080, -3}},     // bottom-left corner
        {{2400, 1080}, {1 + 5 * 2400.0f / 1080, 7}},  // top-right corner
        {{1200, 1080}, {1, 7}},                     // top edge: y up
        {{1800, 270}, {1 + 2.5f * 2400.0f / 1080, -0.5f}},
    };
    // For (1800, 270): 600 pixels right of centre is half the half-width, so x is 1 + 2.5 * 2400 /
    // 1080, and 270 pixels below centre is 2.5 units, so y is -0.5.
    for (const auto& c : cases) {
        const Vec3 w = camera.screenToWorldPoint({c.screen.x, c.screen.y, 10});
        EXPECT_NEAR(w.x, c.world.x, 1e-4) << c.screen.x << "," << c.screen.y;
        EXPECT_NEAR(w.y, c.world.y, 1e-4) << c.screen.x << "," << c.screen.y;
        const Vec3 s = camera.worldToScreenPoint({c.world.x, c.world.y, 0});
        EXPECT_NEAR(s.x, c.screen.x, 1e-2);
        EXPECT_NEAR(s.y, c.screen.y, 1e-2);
    }
}

TEST_F(CameraStage, VisibleSizeFollowsOrthographicSizeAndViewport) {
    EXPECT_FLOAT_EQ(camera.viewWidth(2400, 1080), 10 * 2400.0f / 1080);
    EXPECT_FLOAT_EQ(camera.viewWidth(1080, 1080), 10);
    camera.orthographicSize = 3;
    EXPECT_FLOAT_EQ(camera.viewWidth(3600, 1080), 6 * 3600.0f / 1080);
    // A target of its own size: the same world point lands proportionally.
    const Vec3 s = camera.worldToScreenPoint({1, 5, 0}, 3600, 1080);
    // The point is 3 units above the camera, which is half of the 6 visible, so it lands on the
    // top edge and in the middle of the 3600 pixels.
    EXPECT_NEAR(s.x, 1800, 1e-2);
    EXPECT_NEAR(s.y, 1080, 1e-2);
}

TEST_F(CameraStage, ShakeOffsetMovesTheViewNotTheNode) {
    camera.shakeOffset = {0.5f, -0.25f, 0};
    EXPECT_EQ(node.localPosition(), (Vec3{1, 2, -10}));
    const Vec3 w = camera.screenToWorldPoint({1200, 540, 0});
    EXPECT_NEAR(w.x, 1.5f, 1e-5);
    EXPECT_NEAR(w.y, 1.75f, 1e-5);
}

struct VirtualStage : CameraStage {
    // Base members are initialised first, so the node already exists here.
    VirtualCamera& rig = node.add<VirtualCamera>();
    void run(int frames, float timeScale = 1, double dt = 1.0 / 60) {
        world.setTimeScale(timeScale);
        for (int i = 0; i < frames; ++i) {
            world.frame(dt, {});
            rig.apply();
            offsets.push_back(camera.shakeOffset);
        }
    }
    std::vector<Vec3> offsets;
};

TEST_F(VirtualStage, GainZeroKeepsTheCameraStillAndAppliesTheLens) {
    rig.lens.orthographicSize = 6.5f;
    rig.noise.amplitudeGain = 0;
    run(30);
    EXPECT_FLOAT_EQ(camera.orthographicSize, 6.5f);
    for (const Vec3& o : offsets) EXPECT_EQ(o, Vec3{});
}

TEST_F(VirtualStage, GainMovesTheCameraSmoothlyWithinTheAmplitude) {
    rig.noise.amplitudeGain = 2;
    run(480, 1, 1.0 / 240);  // two seconds at a fast display's rate
    // The gain of 2 scales the amplitude, and the extra 0.1 percent leaves room for rounding.
    const float limit = rig.noise.amplitude * 2 * 1.001f;
    float largest = 0, largestStep = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        largest = std::max({largest, std::abs(offsets[i].x), std::abs(offsets[i].y)});
        EXPECT_LE(std::abs(offsets[i].x), limit);
        EXPECT_LE(std::abs(offsets[i].y), limit);
        if (i > 0) largestStep = std::max(largestStep, distance(offsets[i], offsets[i - 1]));
    }
    EXPECT_GT(largest, rig.noise.amplitude * 0.3f);  // it does shake
    EXPECT_LT(largestStep, limit * 0.5f);            // and never jumps across its range in a frame
    EXPECT_EQ(node.localPosition(), (Vec3{1, 2, -10}));
}

TEST_F(VirtualStage, NoiseStandsStillWhileTimeIsStopped) {
    rig.noise.amplitudeGain = 1;
    run(10);
    // Drops the offsets from running time, so the first one left is already from a stopped frame.
    // The shake is held where it was, which need not be zero.
    offsets.clear();
    run(20, 0);
    for (const Vec3& o : offsets) EXPECT_EQ(o, offsets.front());
}

}  // namespace
}  // namespace engine
