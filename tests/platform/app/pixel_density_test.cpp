// The browser's canvas density: crisp first, then smooth. The device's own
// density while frames hold 30 a second; a step lower only when they stay
// slower than that for a second, at most once a scene and never in a
// scene's first second or around the photo; back up once they recover; and
// never moved when fixed. Each case is a sequence of frame intervals (no
// clock: the intervals are the rule's only input).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/app/pixel_density.h"

namespace engine {
namespace {

constexpr double k60Hz = 1.0 / 60.0;

// What the frames do for a while: at a fixed interval, or at one that
// depends on the density drawn at (a fill-bound GPU: fewer pixels, quicker
// frames). A stretch may begin a scene or a photo.
struct Stretch {
    enum Begins { nothing, scene, photo };
    double seconds;
    double interval;                        // used when `at` is empty
    std::function<double(double)> at = {};  // density -> interval
    Begins begins = nothing;
};

Stretch frames(double seconds, double interval) { return {seconds, interval}; }
Stretch scene(double seconds, double interval) { return {seconds, interval, {}, Stretch::scene}; }
Stretch photo(double seconds, double interval) { return {seconds, interval, {}, Stretch::photo}; }
// Scenes of `seconds` each, `count` of them, at an interval set by the density.
std::vector<Stretch> scenes(int count, double seconds, std::function<double(double)> at) {
    return std::vector<Stretch>(static_cast<std::size_t>(count), Stretch{seconds, 0, std::move(at), Stretch::scene});
}

struct Case {
    const char* name;
    double device, fixed;
    std::vector<Stretch> frames;
    double expected;
    int mostChanges = 99;  // changes over the whole sequence
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each frame at `interval`: drives the sequence, returns how many times the density changed.
int play(PixelDensity& density, const std::vector<Stretch>& stretches) {
    int changes = 0;
    for (const Stretch& s : stretches) {
        if (s.begins == Stretch::scene) density.sceneStarted();
        if (s.begins == Stretch::photo) density.hold(1.5);
        for (double t = 0; t < s.seconds;) {
            const double interval = s.at ? s.at(density.density()) : s.interval;
            if (density.frame(interval)) ++changes;
            t += interval;
        }
    }
    return changes;
}

// A GPU that draws 2.625 at `atDevice` seconds a frame, and the pixels' share of that at a lower density.
std::function<double(double)> fillBound(double atDevice, double device = 2.625) {
    return [=](double d) { return atDevice * (d * d) / (device * device); };
}

class Densities : public testing::TestWithParam<Case> {};

TEST_P(Densities, FollowTheFrames) {
    const Case& c = GetParam();
    PixelDensity density(c.device, c.fixed);
    const int changes = play(density, c.frames);
    EXPECT_DOUBLE_EQ(density.density(), c.expected);
    EXPECT_LE(changes, c.mostChanges);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Densities,
    testing::Values(
        Case{"keeping_up_keeps_the_device_density", 2.625, 0, {scene(20, k60Hz)}, 2.625, 0},
        // Crisp first: 40 and 31 frames a second are smooth enough.
        Case{"forty_a_second_keeps_the_device_density", 2.625, 0, {scene(20, 0.025)}, 2.625, 0},
        Case{"thirty_one_a_second_keeps_the_device_density", 2.625, 0, {scene(20, 0.032)}, 2.625, 0},
        Case{"slow_for_a_second_steps_down_once", 2.625, 0, {scene(5, k60Hz), frames(1.2, 0.05)}, 2.0, 1},
        Case{"slow_for_under_a_second_changes_nothing", 2.625, 0, {scene(5, k60Hz), frames(0.8, 0.05), frames(3, k60Hz)},
             2.625, 0},
        Case{"slow_with_the_odd_quick_frame_steps_down", 2.625, 0,
             {scene(3, k60Hz), Stretch{3, 0, [n = std::make_shared<int>(0)](double) { return ++*n % 3 ? 0.05 : 0.02; }}},
             2.0, 1},
        // Half the frames slow, half quick: 30 a second on the whole.
        Case{"every_other_frame_slow_changes_nothing", 2.625, 0,
             {Stretch{10, 0, [n = std::make_shared<int>(0)](double) { return ++*n % 2 ? 0.045 : 0.02; }, Stretch::scene}},
             2.625, 0},
        Case{"slow_all_scene_long_steps_once_in_it", 2.625, 0, {scene(10, 0.05)}, 2.0, 1},
        Case{"slow_over_three_scenes_steps_once_in_each", 2.625, 0,
             {scene(4, 0.05), scene(4, 0.05), scene(4, 0.05)}, 1.0, 3},
        Case{"a_scenes_first_second_does_not_count", 2.625, 0,
             {scene(3, k60Hz), scene(0.95, 0.1), frames(5, k60Hz)}, 2.625, 0},
        Case{"slow_after_a_scenes_first_second_counts", 2.625, 0, {scene(3, k60Hz), scene(2.5, 0.05)}, 2.0, 1},
        Case{"the_photo_does_not_count", 2.625, 0, {scene(5, k60Hz), photo(1.4, 0.05), frames(3, k60Hz)}, 2.625, 0},
        Case{"slow_on_after_the_photo_counts", 2.625, 0, {scene(5, k60Hz), photo(1.5, 0.05), frames(1.2, 0.05)}, 2.0, 1},
        Case{"a_single_stall_changes_nothing", 2.625, 0, {scene(2, k60Hz), frames(0.6, 0.6), frames(2, k60Hz)}, 2.625, 0},
        Case{"a_long_stall_among_slow_frames_changes_nothing", 2.625, 0,
             {scene(2, k60Hz), frames(0.2, 0.05), frames(1, 1.0), frames(0.2, 0.05), frames(2, k60Hz)}, 2.625, 0},
        Case{"ten_frames_a_second_step_down", 2.625, 0, {scene(2, k60Hz), frames(1.5, 0.1)}, 2.0, 1},
        // Stepped down, then quick: back up in a later scene, never twice in one.
        Case{"quick_again_steps_back_up_in_the_next_scene", 2.625, 0,
             {scene(3, 0.05), frames(10, k60Hz), scene(10, k60Hz)}, 2.625, 2},
        Case{"quick_again_in_the_same_scene_stays_down", 2.625, 0, {scene(3, 0.05), frames(20, k60Hz)}, 2.0, 1},
        // A fill-bound GPU slow at the device's density: down to where 30 a second hold.
        Case{"fill_bound_stops_where_thirty_a_second_hold", 2.625, 0, scenes(8, 5, fillBound(0.05)), 2.0},
        Case{"fill_bound_and_slower_stops_at_one_and_a_half", 2.625, 0, scenes(8, 5, fillBound(0.07)), 1.5},
        // On a screen of density 2 or more, below 1.5 only while 30 a second fail there.
        Case{"never_below_one_and_a_half_while_thirty_hold_there", 2.0, 0,
             scenes(10, 5, [](double d) { return d > 1.75 ? 0.06 : 0.032; }), 1.5},
        Case{"below_one_and_a_half_when_slow_there_too", 2.0, 0,
             scenes(10, 5, [](double d) { return d > 1.25 ? 0.06 : 0.02; }), 1.0},
        Case{"a_two_times_screen_steps_to_one_and_a_half", 2.0, 0, {scene(3, 0.05)}, 1.5, 1},
        Case{"a_one_times_screen_has_nowhere_to_go", 1.0, 0, {scene(10, 0.05)}, 1.0, 0},
        Case{"a_fixed_density_stays_when_slow", 2.625, 1.5, {scene(10, 0.05), scene(10, 0.05)}, 1.5, 0},
        Case{"a_fixed_density_stays_when_quick", 1.0, 2.0, {scene(10, k60Hz)}, 2.0, 0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Densities, AStepUpThatFailsWaitsLongerEachTime) {
    // Slow at the device's density, quick below it, scene after scene: it
    // tries to go back up now and then, less and less often.
    PixelDensity density(2.0);
    int ups = 0;
    double last = density.density();
    for (int scene = 0; scene < 30; ++scene) {
        density.sceneStarted();
        for (double t = 0; t < 20;) {
            const double interval = density.density() > 1.75 ? 0.05 : k60Hz;
            density.frame(interval);
            t += interval;
            if (density.density() > last) ++ups;
            last = density.density();
        }
    }
    EXPECT_GE(ups, 2);
    EXPECT_LE(ups, 8);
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
