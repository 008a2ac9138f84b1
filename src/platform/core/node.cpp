/*
 * Implements the scene tree: activation, path lookup, conversion between local and world space,
 * deferred destruction and copying. Parents own their children through unique_ptr, while the
 * parent_ links lead back up for the active state, the transforms and the destroyed test.
 * World-space values are computed on demand by walking those links, so there is no cached result
 * to refresh after a move. Components join a node through attach(), which also reports them to the
 * World.
 */
#include "node.h"

#include <cmath>
#include <numbers>

#include "controller.h"
#include "log.h"
#include "world.h"

namespace engine {

Component::~Component() { lifetime_.end(); }

// node_ is null until Node::attach() sets it, so a component's constructor must not call this.
World& Component::world() const { return node_->world(); }

// The null default makes copyTree() leave the component out of the copy.
std::unique_ptr<Component> Component::cloneFor(Node&) const { return nullptr; }

void Component::onActiveChanged(bool) {}

void Component::advance(const FrameTime&) {}

Node::Node(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

// Children go before this node's own components; default member destruction would release
// components_ first.
Node::~Node() {
    lifetime_.end();
    children_.clear();
    components_.clear();
}

bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

// Compares the hierarchy state before and after: under an inactive parent both are false, so the
// flag changes without any callback.
void Node::setActive(bool active) {
    if (active == activeSelf_) return;
    const bool before = activeInHierarchy();
    activeSelf_ = active;
    const bool after = activeInHierarchy();
    if (before != after && !world_->building_) notifyActive(after);
}

void Node::notifyActive(bool active) {
    // Copy: a callback may add components to this node.
    std::vector<Component*> snapshot;
    snapshot.reserve(components_.size());
    for (auto& c : components_) snapshot.push_back(c.get());
    for (Component* c : snapshot) c->onActiveChanged(active);
    // Indexed because a callback may grow children_. A child whose own flag is off is skipped with
    // its subtree, since its hierarchy state did not change.
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->activeSelf_) children_[i]->notifyActive(active);
}

Node* Node::child(std::size_t index) const {
    if (index >= children_.size()) {
        log::error("node '", name_, "' has no child ", index, " (it has ", children_.size(), ")");
        return nullptr;
    }
    return children_[index].get();
}

Node& Node::createChild(std::string name) {
    auto node = std::unique_ptr<Node>(new Node(*world_, std::move(name)));
    node->parent_ = this;
    children_.push_back(std::move(node));
    // The reference stays valid when children_ grows, as the nodes themselves live on the heap.
    return *children_.back();
}

// An empty path returns this node. The first child with a matching name is taken at each step,
// with no return to a later sibling of the same name.
Node* Node::find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& c : current->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(current);
}

// Scales, rotates, then translates, and hands the result to the parent. With scale 2, rotation 90
// and position (10, 0, 0), the point (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (10, 2, 0).
Vec3 Node::localToWorld(Vec3 p) const {
    const float r = rotationZ_ * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    const Vec3 scaled{p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
    const Vec3 q{scaled.x * c - scaled.y * s + localPosition_.x,
                 scaled.x * s + scaled.y * c + localPosition_.y, scaled.z + localPosition_.z};
    return parent_ ? parent_->localToWorld(q) : q;
}

// Undoes localToWorld() in reverse order, starting from the topmost parent.
Vec3 Node::worldToLocal(Vec3 w) const {
    Vec3 q = parent_ ? parent_->worldToLocal(w) : w;
    q = q - localPosition_;
    const float r = -rotationZ_ * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    const Vec3 unrotated{q.x * c - q.y * s, q.x * s + q.y * c, q.z};
    // An axis with zero scale cannot be inverted; it yields 0 instead of infinity or NaN.
    auto divide = [](float v, float by) { return by == 0 ? 0.0f : v / by; };
    return {divide(unrotated.x, localScale_.x), divide(unrotated.y, localScale_.y),
            divide(unrotated.z, localScale_.z)};
}

Vec3 Node::worldPosition() const {
    // localPosition_ is expressed in the parent's space, so this node's own scale and rotation
    // play no part.
    return parent_ ? parent_->localToWorld(localPosition_) : localPosition_;
}

void Node::setWorldPosition(Vec3 p) { localPosition_ = parent_ ? parent_->worldToLocal(p) : p; }

Vec3 Node::worldScale() const {
    Vec3 s = localScale_;
    for (const Node* n = parent_; n; n = n->parent_)
        s = {s.x * n->localScale_.x, s.y * n->localScale_.y, s.z * n->localScale_.z};
    return s;
}

float Node::worldRotationZ() const {
    // A mirror turns what lies under it the other way: seen through a parent
    // flipped on one axis, a child's counter-clockwise turn is clockwise.
    float r = rotationZ_;
    for (const Node* n = parent_; n; n = n->parent_) {
        // Flips on both axes amount to a half turn, not a mirror, and keep the sign. A child at 30
        // under a parent at 10 flipped on x gives -30 + 10 = -20.
        if ((n->localScale_.x < 0) != (n->localScale_.y < 0)) r = -r;
        r += n->rotationZ_;
    }
    return r;
}

void Node::attach(std::unique_ptr<Component> component) {
    // Set before componentAttached(), so node() and world() already work there.
    component->node_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    world_->componentAttached(ref);
}

void Node::destroy() {
    pendingDestroy_ = true;
    world_->anyDestroyed_ = true;
}

// destroy() marks only the node it is called on, so descendants learn of it by looking up through
// their parents.
bool Node::destroyed() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->pendingDestroy_) return true;
    return false;
}

void Node::keepAcrossLoads() {
    if (parent_) {
        log::error("only top-level nodes can survive scene loads: '", name_, "'");
        return;
    }
    keep_ = true;
}

// The pending-destroy and keep flags are not copied; the copy starts with both false.
std::unique_ptr<Node> Node::copyTree(Node* parent) const {
    auto copy = std::unique_ptr<Node>(new Node(*world_, name_));
    copy->parent_ = parent;
    copy->activeSelf_ = activeSelf_;
    copy->localPosition_ = localPosition_;
    copy->localScale_ = localScale_;
    copy->rotationZ_ = rotationZ_;
    for (const auto& c : components_)
        if (auto cloned = c->cloneFor(*copy)) copy->attach(std::move(cloned));
    for (const auto& child : children_) copy->children_.push_back(child->copyTree(copy.get()));
    return copy;
}

Node& Node::cloneAt(Vec3 worldPosition) const {
    auto copy = copyTree(nullptr);
    // A top-level node has no parent, so its local position is its world position. The scale stays
    // the local one, without that of the source's parents.
    copy->localPosition_ = worldPosition;
    copy->rotationZ_ = 0;
    world_->roots_.push_back(std::move(copy));
    return *world_->roots_.back();
}

}  // namespace engine
