// The camera fit (once per installation, reused afterwards) and the shake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "old Script/CameraPropertiesCheck.h"
#include "old Script/CameraShake.h"
#include "old Script/PrefKeys.h"
#include "platform/core/log.h"
#include "platform/testing/harness.h"

namespace {

// Checks two camera components by their effect on a simulated scene: one walks the orthographic
// size until the view is about 10.24 wide and stores the result, the other fades a noise gain down
// to zero. A Fit does its work in the constructor: it writes any stored size, opens the scene,
// clears the static cameraSize and runs one frame, so a test only reads the outcome. The shake
// tests start a shake with shakeCamera and then step time by hand. What was logged tells a
// measured size from a reused one, and a skipped call from one that ran.
struct Fit {
    engine::Harness h;
    engine::Camera* camera = nullptr;
    engine::VirtualCamera* virtualCamera = nullptr;
    engine::Node* left = nullptr;
    engine::Node* right = nullptr;
    // Being the last member, the capture exists before the constructor body runs, so it also holds
    // what opening the scene and the first frame log.
    engine::log::LogCapture log;

    Fit(int width, int height, float startSize, std::optional<float> stored = std::nullopt)
        : h(width, height) {
        // The preference must be in place before the frame below, which is where the component
        // decides between reusing and measuring. With no value given the key stays absent, as on a
        // first launch.
        if (stored) h.prefs.setFloat(PrefKeys::CameraSize, *stored);
        h.open([&](engine::World& w) {
            engine::Node& cam = w.createNode("Main Camera");
            // The camera is off the origin on purpose: the markers' expected positions then depend
            // on where it stands, such as a bottom edge at 2 minus the size.
            cam.setLocalPosition({1.5f, 2, -10});
            camera = &cam.add<engine::Camera>();
            camera->orthographicSize = startSize;
            virtualCamera = &cam.add<engine::VirtualCamera>();
            virtualCamera->lens.orthographicSize = startSize;
            left = &w.createNode("LeftSide");
            right = &w.createNode("RightSide");
            auto& fit = cam.add<CameraPropertiesCheck>();
            fit.cam = virtualCamera;
            fit.mainCam = camera;
            fit.leftSide = left;
            fit.rightSide = right;
        });
        // This static outlives each Fit, so a size left by an earlier test would otherwise still
        // be there when the frame runs.
        CameraPropertiesCheck::cameraSize = 0;
        h.frame();
    }
    // The orthographic size is half the view's height, so the width is twice the size times the
    // aspect. On 2400 x 1080 a size of 2.3 gives 2 * 2.3 * 2400 / 1080 = 10.22.
    float widthAt(float size) const {
        return 2 * size * float(h.world.screenWidth()) / float(h.world.screenHeight());
    }
    int numberLines() const {
        int n = 0;
        for (const std::string& line : log.lines()) {
            char* end = nullptr;
            std::strtof(line.c_str(), &end);
            // A line counts only if strtof consumed all of it, so "10.26" adds one and "10.26
            // wide" adds none. An empty line would also end where it starts, hence the separate
            // check.
            n += !line.empty() && end == line.c_str() + line.size();
        }
        return n;
    }
};

// On a 2400 x 1080 screen the view is 4.44 x the size wide.
struct FitCase {
    const char* name;
    float startSize;
    // Picks the set of expectations in the test below: grow and shrink for a walk in either
    // direction, stopAtOnce for a single step.
    enum { grow, stopAtOnce, shrink } kind;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class CameraFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(CameraFit, FitsTheViewTo1024AndStoresTheSize) {
    const FitCase& c = GetParam();
    Fit f(2400, 1080, c.startSize);
    const float size = f.camera->orthographicSize;
    switch (c.kind) {
        case FitCase::grow:
            // The last size whose view is narrower than 10.24.
            EXPECT_LT(f.widthAt(size), 10.24f);
            // One more step of 0.01 must reach the target: 2.30 gives 10.22 and 2.31 gives 10.27.
            // The 1e-3 slack absorbs the rounding that builds up over repeated float steps.
            EXPECT_GE(f.widthAt(size + 0.01f), 10.24f - 1e-3f);
            EXPECT_EQ(f.numberLines(), 0);
            break;
        case FitCase::stopAtOnce:
            // A start of 2.3 is already within one step of 10.24, so the size moves once, to 2.31,
            // and stays there although the view is then slightly too wide.
            EXPECT_NEAR(size, c.startSize + 0.01f, 1e-5f);
            EXPECT_EQ(f.numberLines(), 0);
            break;
        case FitCase::shrink:
            // The last size whose view is wider than 10.24.
            EXPECT_GT(f.widthAt(size), 10.24f);
            EXPECT_LE(f.widthAt(size - 0.01f), 10.24f + 1e-3f);
            // Every shrink step logs the new width as a plain number.
            EXPECT_NEAR(f.numberLines(), (c.startSize - size) / 0.01f, 2);
            break;
    }
    // The preference, the static and both cameras must agree on one size; a difference would make
    // the next launch or the virtual camera show another view.
    EXPECT_FLOAT_EQ(f.h.prefs.getFloat(PrefKeys::CameraSize), size);
    EXPECT_FLOAT_EQ(CameraPropertiesCheck::cameraSize, size);
    EXPECT_FLOAT_EQ(f.virtualCamera->lens.orthographicSize, size);
    EXPECT_TRUE(f.log.contains("Setting Player Pref"));
    EXPECT_FALSE(f.log.contains("Getting Player Pref"));
    // The markers sit on the bottom corners of the last measured view.
    EXPECT_NEAR(f.left->worldPosition().y, 2 - f.camera->orthographicSize, 0.02f);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Widths, CameraFit,
    ::testing::Values(FitCase{"Narrow", 2.0f, FitCase::grow},          // 8.89 wide
                      FitCase{"JustBelow1014", 2.28f, FitCase::grow},  // 10.13 wide
                      FitCase{"Between", 2.3f, FitCase::stopAtOnce},   // 10.22 wide
                      FitCase{"Wide", 5.0f, FitCase::shrink}),         // 22.2 wide
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraFitStored, AStoredSizeIsUsedWithoutMeasuring) {
    // 3.25 differs from both the start size of 5 and the roughly 2.31 a fit would give, so finding
    // it proves that it came from the preference.
    Fit f(2400, 1080, 5.0f, 3.25f);
    EXPECT_FLOAT_EQ(f.camera->orthographicSize, 3.25f);
    EXPECT_FLOAT_EQ(f.virtualCamera->lens.orthographicSize, 3.25f);
    EXPECT_FLOAT_EQ(CameraPropertiesCheck::cameraSize, 3.25f);
    EXPECT_TRUE(f.log.contains("Getting Player Pref"));
    EXPECT_FALSE(f.log.contains("Setting Player Pref"));
    EXPECT_FLOAT_EQ(f.left->worldPosition().x, 0);  // never placed
}

// A stored size is kept unless it cannot fit this screen at all (its view
// under a quarter or over four times the fitted 10.24 wide); then it counts
// as never fitted: logged, fitted again, and the new size stored.
TEST(CameraFitStored, ASizeThatCannotFitThisScreenIsFittedAgain) {
    struct Case {
        const char* what;
        float stored;
        bool kept;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The limits in sizes: a quarter of 10.24 is 2.56 wide, a size of 0.576, and four times is
    // 40.96 wide, a size of 9.216. So 0.6 and 9.2 are kept while 9.5 is not. The NaN row matters
    // because NaN compares false with everything, so a check that only looks for too small or too
    // large would keep it.
    const Case cases[] = {
        {"fitted on a 4:3 screen (view 1.6 times as wide)", 3.84f, true},
        {"a view almost four times as wide", 9.2f, true},
        {"a view just over a quarter as wide", 0.6f, true},
        {"fitted on a 4096x128 strip", 0.16f, false},
        {"written by hand", 0.05f, false},
        {"a view over four times as wide", 9.5f, false},
        {"huge", 1e30f, false},
        {"negative", -2.31f, false},
        {"infinite", inf, false},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fit f(2400, 1080, 5.0f, c.stored);
        bool refitLogged = false;
        for (const std::string& line : f.log.lines())
            refitLogged = refitLogged || line.find("cannot fit a 2400x1080 screen") != std::string::npos;
        EXPECT_EQ(refitLogged, !c.kept);
        if (c.kept) {
            EXPECT_FLOAT_EQ(f.camera->orthographicSize, c.stored);
            EXPECT_TRUE(f.log.contains("Getting Player Pref"));
            // A kept size has nothing more to show; the checks after this describe a new fit.
            continue;
        }
        const float size = f.camera->orthographicSize;
        // One step of 0.01 changes the width by 0.044, so a walk that stops next to the target
        // lands within 0.05 of it.
        EXPECT_NEAR(f.widthAt(size), 10.24f, 0.05f);
        EXPECT_FLOAT_EQ(f.h.prefs.getFloat(PrefKeys::CameraSize), size);
        EXPECT_FLOAT_EQ(f.virtualCamera->lens.orthographicSize, size);
        EXPECT_TRUE(f.log.contains("Setting Player Pref"));
    }
}

// Here the key exists but holds 0, which must lead to a fit just like a missing key. A size below
// the starting 5 shows that the walk ran.
TEST(CameraFitStored, AStoredZeroCountsAsNotFitted) {
    Fit f(2400, 1080, 5.0f, 0.0f);
    EXPECT_TRUE(f.log.contains("Setting Player Pref"));
    EXPECT_LT(f.camera->orthographicSize, 5.0f);
}

TEST(CameraFitStored, TheNextLaunchReusesTheFittedSize) {
    Fit first(2400, 1080, 5.0f);
    const float fitted = first.h.prefs.getFloat(PrefKeys::CameraSize);
    // Each Fit has its own harness, so the stored value is carried over by hand. The constructor
    // clears the static, which leaves the preference as the only way for the size to arrive.
    Fit next(2400, 1080, 5.0f, fitted);
    EXPECT_FLOAT_EQ(next.camera->orthographicSize, fitted);
    EXPECT_TRUE(next.log.contains("Getting Player Pref"));
}

// 1200 / 540 and 2400 / 1080 are both 2.22, and the width depends on the pixels only through that
// ratio.
TEST(CameraFitStored, ScreensOfOneAspectGetOneSize) {
    Fit small(1200, 540, 5.0f);
    Fit large(2400, 1080, 5.0f);
    EXPECT_FLOAT_EQ(small.camera->orthographicSize, large.camera->orthographicSize);
}

TEST(CameraFitBounded, AViewThatHardlyFollowsTheSizeGivesUpAndLogs) {
    // A screen reported one pixel wide: the view barely widens with the size,
    // and the walk to 10.24 would take over half a million steps.
    Fit f(1, 1080, 4.0f);
    EXPECT_FLOAT_EQ(f.camera->orthographicSize, 4.0f);
    EXPECT_FLOAT_EQ(f.virtualCamera->lens.orthographicSize, 4.0f);
    // Giving up must leave both cameras at the start size and store nothing, so that no
    // half-walked size is reused by a later launch.
    EXPECT_FALSE(f.h.prefs.hasKey(PrefKeys::CameraSize));
    EXPECT_FALSE(f.log.contains("Setting Player Pref"));
    bool gaveUp = false;
    for (const std::string& line : f.log.lines())
        gaveUp = gaveUp || line.find("camera fit gave up") != std::string::npos;
    EXPECT_TRUE(gaveUp);
}

// ------------------------------------------------------------------ shake

struct Shake : ::testing::Test {
    engine::Harness h;
    CameraShake* shake = nullptr;
    engine::VirtualCamera* vcam = nullptr;
    void SetUp() override {
        h.open([this](engine::World& w) {
            engine::Node& n = w.createNode("CM vcam");
            n.add<engine::Camera>();
            vcam = &n.add<engine::VirtualCamera>();
            shake = &n.add<CameraShake>();
        });
        // Tests rely on this frame having run: registration and the lookup of the virtual camera
        // are expected to be complete when they begin.
        h.frame();
    }
};

TEST_F(Shake, RegistersAndFindsItsVirtualCamera) {
    EXPECT_EQ(CameraShake::Instance.get(), shake);
    // SetUp never assigns virtualCamera, so a match means the component found it on its own node.
    EXPECT_EQ(shake->virtualCamera, vcam);
}

TEST_F(Shake, FadesLinearlyOverItsTimeToExactlyZero) {
    shakeCamera(1.5f, 0.2f);
    EXPECT_FLOAT_EQ(vcam->noise.amplitudeGain, 1.5f);
    EXPECT_FLOAT_EQ(shake->shakeTimerTotal, 0.2f);
    const double dt = 0.02;
    // The gain falls by a tenth of 1.5 per frame: 1.35 after the first, 0.15 after the ninth. The
    // loop stops there because the tenth frame lands on the end of the shake, where rounding could
    // fall either way; the two frames after the loop step clearly past it.
    for (int k = 1; k <= 9; ++k) {
        h.frame(dt);
        EXPECT_NEAR(vcam->noise.amplitudeGain, 1.5f * (1 - float(k * dt) / 0.2f), 1e-4f) << k;
    }
    h.frame(dt);
    h.frame(dt);
    EXPECT_EQ(vcam->noise.amplitudeGain, 0.0f);
    vcam->noise.amplitudeGain = 0.7f;  // nothing touches it once the shake is over
    h.frame(dt);
    EXPECT_EQ(vcam->noise.amplitudeGain, 0.7f);
}

TEST_F(Shake, ANewShakeRestartsWithItsOwnValues) {
    shakeCamera(0.5f, 0.4f);
    h.advance(0.2);
    // Halfway through, the first shake would still be at 0.25. The weaker new one must replace it
    // rather than be ignored or added, and must end on its own 0.2 rather than the older 0.4.
    shakeCamera(0.1f, 0.2f);
    EXPECT_FLOAT_EQ(vcam->noise.amplitudeGain, 0.1f);
    EXPECT_FLOAT_EQ(shake->startingIntensity, 0.1f);
    h.advance(0.25);
    EXPECT_EQ(vcam->noise.amplitudeGain, 0.0f);
}

TEST_F(Shake, HoldsWhileAnAdvertHoldsTime) {
    shakeCamera(0.5f, 0.4f);
    h.advance(0.1);
    const float held = vcam->noise.amplitudeGain;
    // With time scaled to zero the gain must not move at all, hence the exact comparison. About
    // 0.3 of the shake remains, so the 0.4 advanced after resuming is enough to finish it.
    h.world.setTimeScale(0);
    h.advance(3.0);
    EXPECT_EQ(vcam->noise.amplitudeGain, held);
    h.world.setTimeScale(1);
    h.advance(0.4);
    EXPECT_EQ(vcam->noise.amplitudeGain, 0.0f);
}

TEST(ShakeRegistry, AShakeWithNoCameraShakeInTheSceneIsSkippedAndLogged) {
    engine::Harness h;
    h.open([](engine::World& w) { w.createNode("CM vcam").add<CameraShake>(); });
    h.frame();
    h.world.registerScene(1, [](engine::World& w) { w.createNode("Menu"); });
    h.loadScene(1);
    h.frame();  // the shake's scene is gone
    // Capturing starts only after the scene change, so the message found must come from the call
    // below.
    engine::log::LogCapture log;
    shakeCamera(1.5f, 0.2f);
    EXPECT_TRUE(log.contains("skipped ShakeCamera: nothing registered"));
}

}  // namespace
