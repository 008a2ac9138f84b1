// Nodes: world positions under moved, scaled and turned parents, copies at a
// position, children by index, active flags, deferred destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// The tolerance is absolute, 1e-4 on each axis, which leaves room for float rounding in the sines
// and cosines of turned parents. EXPECT rather than ASSERT lets all three axes report, and the
// label names the table row that failed.
void expectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

TEST(Node, WorldPositionReadsAndWritesThroughParents) {
    struct Case {
        const char* what;
        Vec3 parentPosition, parentScale;
        float parentRotation;
        Vec3 childLocal, expectedWorld;
    };
    // A point is scaled, then turned, then moved. In "all three", (1, 0) scales to (2, 0), a
    // quarter turn makes it (0, 2), and the parent's (5, 5) brings it to (5, 7). No scale is zero,
    // because the world position written below has to be turned back into a local one through the
    // same parent.
    const std::vector<Case> cases = {
        {"plain", {0, 0, 0}, {1, 1, 1}, 0, {1, 2, 3}, {1, 2, 3}},
        {"moved", {10, -2, 1}, {1, 1, 1}, 0, {1, 2, 3}, {11, 0, 4}},
        {"scaled", {0, 0, 0}, {2, 3, 1}, 0, {1, 1, 0}, {2, 3, 0}},
        {"negative scale", {1, 1, 0}, {-1, 1, 1}, 0, {2, 0, 0}, {-1, 1, 0}},
        {"turned a quarter", {0, 0, 0}, {1, 1, 1}, 90, {1, 0, 0}, {0, 1, 0}},
        {"turned half", {0, 0, 0}, {1, 1, 1}, 180, {1, 2, 0}, {-1, -2, 0}},
        {"all three", {5, 5, 0}, {2, 2, 1}, 90, {1, 0, 0}, {5, 7, 0}},
    };
    for (const auto& c : cases) {
        World world;
        Node& parent = world.createNode("parent");
        parent.setLocalPosition(c.parentPosition);
        parent.setLocalScale(c.parentScale);
        parent.setRotationZ(c.parentRotation);
        Node& child = parent.createChild("child");
        child.setLocalPosition(c.childLocal);
        expectNear(child.worldPosition(), c.expectedWorld, c.what);
        // Writing a world position puts the child exactly there.
        child.setWorldPosition({-3, 4, 0.5f});
        expectNear(child.worldPosition(), {-3, 4, 0.5f}, c.what);
        // A grandchild under both follows them.
        Node& grandchild = child.createChild("grandchild");
        // This write has to undo two levels: the parent's transform and the offset the child has
        // just been given.
        grandchild.setWorldPosition({7, 8, 0});
        expectNear(grandchild.worldPosition(), {7, 8, 0}, c.what);
    }
}

// What the renderer draws a part with, its world scale and its world turn,
// lands each of its points where the nodes' own transforms put them, also
// under mirrored parents (a mirror turns what lies under it the other way).
TEST(Node, WorldScaleAndTurnDrawAPartWhereItsTransformsPutIt) {
    struct Level {
        Vec3 scale;
        float rotation;
    };
    struct Case {
        const char* what;
        std::vector<Level> chain;  // from the top down; the last is the part
    };
    // A mirror reverses the turns below it, so adding up angles is not enough. In "mirrored twice
    // over" the middle turn sits under one mirror and the last under two, which gives 10 - 35 + 50
    // = 25 degrees. Each scale has the same size in x and y: an uneven scale above a turned child
    // would skew it, and no single scale and turn could then describe the part.
    const std::vector<Case> cases = {
        {"turned parent, turned child", {{{1, 1, 1}, 30}, {{1, 1, 1}, 20}}},
        {"mirrored parent, turned child", {{{-1, 1, 1}, 0}, {{1, 1, 1}, 40}}},
        {"parent mirrored upside down, turned child", {{{1, -1, 1}, 0}, {{1, 1, 1}, 40}}},
        {"mirrored and turned parent, turned child", {{{-2, 2, 1}, 25}, {{1, 1, 1}, -60}}},
        {"mirrored twice over", {{{-1, 1, 1}, 10}, {{-1, 1, 1}, 35}, {{1, 1, 1}, 50}}},
        {"mirrored grandparent, turned parent and child", {{{-1, 1, 1}, 0}, {{1, 1, 1}, 30}, {{1, 1, 1}, 45}}},
        {"mirrored part itself", {{{1, 1, 1}, 20}, {{-1, 1, 1}, 30}}},
    };
    for (const auto& c : cases) {
        World world;
        Node* n = &world.createNode("top");
        for (std::size_t i = 0; i < c.chain.size(); ++i) {
            if (i > 0) n = &n->createChild("level");
            // Each level is moved off its parent's origin, so the part's own origin also passes
            // through the turns and mirrors above it.
            n->setLocalPosition({0.5f * static_cast<float>(i), 1, 0});
            n->setLocalScale(c.chain[i].scale);
            n->setRotationZ(c.chain[i].rotation);
        }
        const Node& part = *n;
        // The origin comes from localToWorld itself, so a mismatch below points to the scale or
        // the turn, not the position.
        const Vec3 s = part.worldScale(), origin = part.localToWorld({0, 0, 0});
        const float r = part.worldRotationZ() * 3.14159265f / 180.0f;
        // The two unit points pin down each axis separately; the third mixes both with opposite
        // signs.
        for (const Vec3 p : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0.7f, -0.4f, 0}}) {
            // Scale goes before the turn. With a mirror or an uneven scale, the other order would
            // land the points elsewhere.
            const Vec3 scaled{p.x * s.x, p.y * s.y, 0};
            const Vec3 drawn{origin.x + scaled.x * std::cos(r) - scaled.y * std::sin(r),
                             origin.y + scaled.x * std::sin(r) + scaled.y * std::cos(r), origin.z};
            expectNear(drawn, part.localToWorld(p), c.what);
        }
    }
}

// A component that can be copied: cloneFor builds a new Tag from the value alone and ignores the
// node it is meant for, so a copy can be told from the original by address and matched by value.
struct Tag : Component {
    explicit Tag(std::string v) : value(std::move(v)) {}
    std::string value;
    std::unique_ptr<Component> cloneFor(Node&) const override {
        return std::make_unique<Tag>(value);
    }
};

struct Plain : Controller {};

TEST(Node, ACopyAtAPositionHasTheChildrenAndComponentsAtTheTopWithoutRotation) {
    World world;
    Node& parent = world.createNode("parent");
    // The parent's offset and turn are there to show up in the copy if cloneAt let anything of the
    // parent through.
    parent.setLocalPosition({100, 0, 0});
    parent.setRotationZ(45);
    Node& item = parent.createChild("item");
    item.setLocalPosition({1, 1, 0});
    item.setLocalScale({2, 2, 1});
    item.setRotationZ(30);
    item.add<Tag>("shirt");
    item.add<Plain>();  // controllers are not copied
    Node& sleeve = item.createChild("sleeve");
    sleeve.add<Tag>("sleeve");
    sleeve.setLocalPosition({0.5f, 0, 0});
    Node& hidden = item.createChild("hidden");
    hidden.setActive(false);

    Node& copy = item.cloneAt({3, 4, 0});
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(world.roots().back().get(), &copy);
    EXPECT_EQ(copy.name(), "item");
    EXPECT_EQ(copy.worldPosition(), (Vec3{3, 4, 0}));
    // Both the item's own 30 degrees and the parent's 45 are dropped, while the item's local scale
    // is kept.
    EXPECT_EQ(copy.rotationZ(), 0);
    EXPECT_EQ(copy.localScale(), (Vec3{2, 2, 1}));
    ASSERT_NE(copy.get<Tag>(), nullptr);
    EXPECT_NE(copy.get<Tag>(), item.get<Tag>());
    EXPECT_EQ(copy.get<Tag>()->value, "shirt");
    EXPECT_EQ(copy.get<Plain>(), nullptr);
    ASSERT_EQ(copy.childCount(), 2u);
    EXPECT_EQ(copy.child(0)->name(), "sleeve");
    EXPECT_EQ(copy.child(0)->get<Tag>()->value, "sleeve");
    EXPECT_EQ(copy.child(0)->parent(), &copy);
    // The sleeve's local 0.5 is doubled by the copied scale and added to 3, giving x = 4. With no
    // rotation left the numbers are exact, so plain equality will do.
    EXPECT_EQ(copy.child(0)->worldPosition(), (Vec3{4, 4, 0}));
    // Inactive children are copied too, and stay inactive.
    EXPECT_FALSE(copy.child(1)->activeSelf());
    // The copy is its own: changing it leaves the original alone.
    copy.child(0)->setName("changed");
    EXPECT_EQ(sleeve.name(), "sleeve");
    // The original is untouched.
    EXPECT_EQ(item.parent(), &parent);
    EXPECT_EQ(item.rotationZ(), 30);
}

TEST(Node, AChildOutOfRangeIsNullAndLogged) {
    World world;
    Node& n = world.createNode("Hairs");
    n.createChild("bob");
    log::LogCapture capture;
    EXPECT_NE(n.child(0), nullptr);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(n.child(1), nullptr);
    // The largest size_t: a bounds check written as index + 1 <= count would wrap to 0 and let it
    // pass.
    EXPECT_EQ(n.child(static_cast<std::size_t>(-1)), nullptr);
    // One line for each failed lookup; the valid one before them logged nothing.
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_NE(capture.lines()[0].find("Hairs"), std::string::npos);
}

TEST(Node, ActiveInTheHierarchyNeedsEveryParentActive) {
    struct Case {
        bool top, middle, leaf;
    };
    for (const Case c : std::vector<Case>{{true, true, true},
                                          {false, true, true},
                                          {true, false, true},
                                          {true, true, false},
                                          {false, false, false}}) {
        World world;
        Node& top = world.createNode("top");
        Node& middle = top.createChild("middle");
        Node& leaf = middle.createChild("leaf");
        top.setActive(c.top);
        middle.setActive(c.middle);
        leaf.setActive(c.leaf);
        EXPECT_EQ(leaf.activeSelf(), c.leaf);  // its own flag, whatever its parents
        EXPECT_EQ(leaf.activeInHierarchy(), c.top && c.middle && c.leaf);
        // Activity passes downwards only: with just the leaf switched off, the middle node still
        // counts as active.
        EXPECT_EQ(middle.activeInHierarchy(), c.top && c.middle);
    }
}

TEST(Node, DestructionWaitsForTheEndOfTheFrame) {
    World world;
    Node& stage = world.createNode("Stage");
    Node& girl = stage.createChild("Girl");
    // The weak handle does not keep the node alive, so it can be asked about the node after the
    // frame has freed it.
    Weak<Node> weak = girl.weak();
    EXPECT_EQ(world.find("Stage/Girl"), &girl);
    stage.destroy();
    EXPECT_TRUE(girl.destroyed());  // through its parent
    EXPECT_TRUE(weak);              // still there for the rest of the frame
    // A destroyed node can no longer be found by path, even while its object still exists.
    EXPECT_EQ(world.find("Stage"), nullptr);
    // Destroyed nodes are freed by the end of this call. The references stage and girl dangle from
    // here on, so only the handle and the root list are checked.
    world.frame(0.1, {});
    EXPECT_FALSE(weak);
    EXPECT_TRUE(world.roots().empty());
}

TEST(Node, OnlyTopLevelNodesCanBeKeptAcrossLoads) {
    World world;
    Node& top = world.createNode("top");
    Node& child = top.createChild("child");
    log::LogCapture capture;
    // On a child the request is refused: the flag stays off and a line is logged.
    child.keepAcrossLoads();
    EXPECT_FALSE(child.keptAcrossLoads());
    EXPECT_FALSE(capture.lines().empty());
    top.keepAcrossLoads();
    EXPECT_TRUE(top.keptAcrossLoads());
}

}  // namespace
}  // namespace engine
