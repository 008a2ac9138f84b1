// Scene nodes and the components that live on them.
//
// A Node has a name, its own active flag, a local transform (position,
// scale, z rotation in degrees), ordered children and components. A node is
// active in the hierarchy when it and all its parents are active; a node's
// own flag is what the game tests when it asks "is this item shown".
//
// Nodes are owned by their World (top-level nodes) or by their parent.
// Everything else holds plain non-owning pointers or Weak<Node>. destroy()
// is deferred to the end of the frame, so a callback never sees a node
// vanish under it. Never delete a node yourself.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lifetime.h"
#include "math.h"

namespace engine {

class World;
class Node;
struct FrameTime;

// Base of everything that sits on a node: controllers, sprites, widgets,
// sounds, animators. A component belongs to exactly one node for its life.
class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node& node() const { return *node_; }
    World& world() const;
    Weak<Component> weak() const { return {const_cast<Component*>(this), lifetime_.watch()}; }
    const Lifetime& lifetime() const { return lifetime_; }

    // A copy of this component for a copied node, or null when this kind of
    // component is not copied (controllers are not).
    virtual std::unique_ptr<Component> cloneFor(Node& copy) const;

protected:
    Component() = default;

    // The node became active or inactive in the hierarchy (only while the
    // scene is live: not during building).
    virtual void onActiveChanged(bool active);
    // Per-frame advance in the animation phase; only called when
    // wantsAdvance() was set in the constructor.
    virtual void advance(const FrameTime& time);
    void wantsAdvance() { advances_ = true; }

private:
    friend class Node;
    friend class World;
    Node* node_ = nullptr;
    Lifetime lifetime_;
    bool advances_ = false;
    bool released_ = false;
};

class Node {
public:
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    World& world() const { return *world_; }
    Weak<Node> weak() const { return {const_cast<Node*>(this), lifetime_.watch()}; }
    const Lifetime& lifetime() const { return lifetime_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Active flags.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    // Hierarchy.
    Node* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    // Child by index; null (and a logged error) when there is no such child.
    Node* child(std::size_t index) const;
    Node& createChild(std::string name);
    // Finds a descendant by a '/'-separated path of names ("Stage/Girl").
    Node* find(std::string_view path) const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

    // Transform. Rotation is about z, in degrees.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p; }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }
    float rotationZ() const { return rotationZ_; }
    void setRotationZ(float degrees) { rotationZ_ = degrees; }
    Vec3 worldPosition() const;
    void setWorldPosition(Vec3 p);
    // Accumulated scale and rotation down from the top (used for drawing).
    Vec3 worldScale() const;
    float worldRotationZ() const;
    // Maps a point in this node's local space to world space.
    Vec3 localToWorld(Vec3 local) const;
    Vec3 worldToLocal(Vec3 world) const;

    // Components.
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }
    template <class T>
    T* get() const {
        for (const auto& c : components_)
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Lifecycle.
    void destroy();  // released at the end of the frame, with its children
    bool destroyed() const;  // this node or a parent is waiting to be released
    void keepAcrossLoads();  // top-level nodes only: survive scene loads
    bool keptAcrossLoads() const { return keep_; }
    // A copy of this node with its children and copyable components, at the
    // top level of the scene, at a world position, with no rotation.
    Node& cloneAt(Vec3 worldPosition) const;

private:
    friend class World;
    Node(World& world, std::string name);
    void attach(std::unique_ptr<Component> component);
    void notifyActive(bool active);
    std::unique_ptr<Node> copyTree(Node* parent) const;

    Lifetime lifetime_;
    World* world_;
    std::string name_;
    bool activeSelf_ = true;
    bool pendingDestroy_ = false;
    bool keep_ = false;
    Node* parent_ = nullptr;
    Vec3 localPosition_{};
    Vec3 localScale_{1, 1, 1};
    float rotationZ_ = 0;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
