// The browser's canvas density follows the frames: the device's own while
// they keep up, a step lower while they stay slow, back up once they
// recover, and never moves when fixed.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "platform/app/pixel_density.h"

namespace engine {
namespace {

// Frames at a given interval for a given time.
struct Stretch {
    double seconds;
    double interval;
};

struct Case {
    const char* name;
    double device, fixed;
    std::vector<Stretch> frames;
    double expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Densities : public testing::TestWithParam<Case> {};

TEST_P(Densities, FollowTheFrames) {
    const Case& c = GetParam();
    PixelDensity density(c.device, c.fixed);
    for (const Stretch& s : c.frames)
        for (double t = 0; t < s.seconds; t += s.interval) density.frame(s.interval);
    EXPECT_DOUBLE_EQ(density.density(), c.expected);
}

constexpr double k60Hz = 1.0 / 60.0;

INSTANTIATE_TEST_SUITE_P(
    Frames, Densities,
    testing::Values(
        Case{"keeping_up_keeps_the_device_density", 2.625, 0, {{20, k60Hz}}, 2.625},
        Case{"slow_for_a_moment_steps_down_once", 2.625, 0, {{5, k60Hz}, {1.0, 0.05}}, 2.0},
        Case{"slow_for_long_steps_down_to_one", 2.625, 0, {{10, 0.05}}, 1.0},
        Case{"a_single_stall_changes_nothing", 2.625, 0, {{2, k60Hz}, {0.6, 0.6}, {2, k60Hz}}, 2.625},
        Case{"slow_then_quick_again_steps_back_up", 2.625, 0, {{10, 0.05}, {20, k60Hz}}, 2.625},
        Case{"quick_for_a_short_while_is_not_enough", 2.625, 0, {{1.0, 0.05}, {2, k60Hz}}, 2.0},
        Case{"a_two_times_screen_steps_to_one_and_a_half", 2.0, 0, {{1.0, 0.05}}, 1.5},
        Case{"a_one_times_screen_has_nowhere_to_go", 1.0, 0, {{10, 0.05}}, 1.0},
        Case{"a_fixed_density_stays_when_slow", 2.625, 1.5, {{10, 0.05}}, 1.5},
        Case{"a_fixed_density_stays_when_quick", 1.0, 2.0, {{10, k60Hz}}, 2.0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Densities, AStepUpThatFailsWaitsLongerEachTime) {
    // Slow at the device's density, quick below it: it tries to go back up
    // now and then, less and less often.
    PixelDensity density(2.0);
    int ups = 0;
    double last = density.density();
    for (double t = 0; t < 120;) {
        const double interval = density.density() > 1.75 ? 0.04 : k60Hz;
        density.frame(interval);
        t += interval;
        if (density.density() > last) ++ups;
        last = density.density();
    }
    EXPECT_GE(ups, 2);
    EXPECT_LE(ups, 5);
}

// The photo's frames are slow by themselves (the stage drawn one and a half
// screens wide, its rows read back, the panel it opens): while held they
// do not step the density down, and slow frames after the hold still do.
TEST(Densities, AHeldMomentDoesNotCount) {
    struct Case {
        const char* name;
        double slowBefore, slowHeld, slowAfter;
        double expected;
    };
    for (const Case& c : {Case{"slow only while held", 0.5, 1.4, 0, 2.625},
                          Case{"slow before and while held, quick after", 0.3, 1.4, 0, 2.625},
                          Case{"slow on after the hold", 0, 1.4, 1.0, 2.0}}) {
        SCOPED_TRACE(c.name);
        PixelDensity density(2.625);
        for (double t = 0; t < 5; t += k60Hz) density.frame(k60Hz);
        for (double t = 0; t < c.slowBefore; t += 0.05) density.frame(0.05);
        density.hold(1.5);
        for (double t = 0; t < c.slowHeld; t += 0.05) density.frame(0.05);
        for (double t = 0; t < 0.1; t += k60Hz) density.frame(k60Hz);
        for (double t = 0; t < c.slowAfter; t += 0.05) density.frame(0.05);
        for (double t = 0; t < 1; t += k60Hz) density.frame(k60Hz);
        EXPECT_DOUBLE_EQ(density.density(), c.expected);
    }
}

TEST(Densities, TheStepsAreTheDeviceThenTwoOneAndAHalfAndOne) {
    EXPECT_EQ(PixelDensity(2.625).steps(), (std::vector<double>{2.625, 2.0, 1.5, 1.0}));
    EXPECT_EQ(PixelDensity(3).steps(), (std::vector<double>{3.0, 2.0, 1.5, 1.0}));
    EXPECT_EQ(PixelDensity(1.5).steps(), (std::vector<double>{1.5, 1.0}));
    EXPECT_EQ(PixelDensity(1).steps(), (std::vector<double>{1.0}));
    EXPECT_EQ(PixelDensity(0).steps(), (std::vector<double>{1.0})) << "no density known: one";
}

}  // namespace
}  // namespace engine
