// The self-hiding flash: shown, it hides itself after its time, every time.
#include <gtest/gtest.h>

#include "Scriptes/flashoff.h"
#include "platform/testing/harness.h"

namespace {

// Each test puts the component on one node with a time of 0.5 s, moves the harness clock to just
// before or past that time, and reads the node's own active flag.
struct FlashoffTest : ::testing::Test {
    engine::Harness h;
    engine::Node* node = nullptr;

    void build(bool startsActive) {
        h.open([&](engine::World& w) {
            node = &w.createNode("Flash");
            node->add<flashoff>().timess = 0.5f;
            node->setActive(startsActive);
        });
        h.frame();
    }
};

TEST_F(FlashoffTest, HidesItsNodeAfterEachActivation) {
    build(false);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        node->setActive(true);
        // 0.45 s falls short of 0.5 s and the next 0.1 s passes it; the second round shows that
        // the count restarts.
        h.advance(0.45);
        EXPECT_TRUE(node->activeSelf());
        h.advance(0.1);
        EXPECT_FALSE(node->activeSelf());
    }
}

TEST_F(FlashoffTest, ANodeThatStartsShownHidesToo) {
    build(true);
    h.advance(0.55);
    EXPECT_FALSE(node->activeSelf());
}

TEST_F(FlashoffTest, CountsScaledTime) {
    build(false);
    h.world.setTimeScale(0);
    node->setActive(true);
    // Two seconds at scale 0 count for nothing.
    h.advance(2);
    EXPECT_TRUE(node->activeSelf());
    h.world.setTimeScale(1);
    h.advance(0.55);
    EXPECT_FALSE(node->activeSelf());
}

}  // namespace
