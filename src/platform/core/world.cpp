/*
 * Drives a node tree through time one frame at a time and lets game code change that tree while it
 * is being walked. roots_ owns the nodes, while the controller and component lists hold plain
 * pointers into them, so an entry has to leave those lists before its node is freed. Destruction
 * is therefore in two steps: a node is marked first, the loops here skip it, and
 * releaseDestroyed() takes it away between phases. Routines and later calls carry a weak owner and
 * the number of the frame that made them, which ties them to their owner's life and keeps new work
 * out of the current frame.
 */
#include "world.h"

#include <algorithm>

#include "controller.h"
#include "log.h"
#include "prefstore.h"

namespace engine {

namespace {
// Due times are compared with a little slack so that 0.1 + 0.3 seconds of
// frames reach a 0.4 second wait.
constexpr double kTimeSlack = 1e-6;
}  // namespace

World::World() : ownPrefs_(std::make_unique<PrefStore>()) {}

World::~World() {
    // Coroutine frames first: they may hold pointers into controllers.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    // The lists of plain pointers are emptied before roots_ frees the nodes, so no list is left
    // pointing at freed components.
    routines_.clear();
    calls_.clear();
    components_.clear();
    controllers_.clear();
    advancing_.clear();
    roots_.clear();
}

// Chosen on each call, so a store put into services_ later takes over from then on; nothing
// written to the world's own store is carried across.
PrefStore& World::prefs() { return services_.prefs ? *services_.prefs : *ownPrefs_; }

void World::setScreenSize(int width, int height) {
    // At least 1, because safeArea() subtracts 1 from each side and needs a limit that is not
    // negative.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

void World::setSafeAreaInsets(SafeAreaInsets insets) {
    insets.left = std::max(0, insets.left), insets.top = std::max(0, insets.top);
    insets.right = std::max(0, insets.right), insets.bottom = std::max(0, insets.bottom);
    insets_ = insets;
}

World::Area World::safeArea() const {
    // Clamped at use, so a screen that shrinks under fixed insets keeps a safe area.
    const int left = std::min(insets_.left, screenWidth_ - 1);
    // Left is served before right, and bottom before top. With a width of 100 and insets of 70 and
    // 50, left stays 70, right is cut to 29 and a width of 1 remains.
    const int right = std::min(insets_.right, screenWidth_ - 1 - left);
    const int bottom = std::min(insets_.bottom, screenHeight_ - 1);
    const int top = std::min(insets_.top, screenHeight_ - 1 - bottom);
    return {left, bottom, screenWidth_ - left - right, screenHeight_ - top - bottom};
}

Node& World::createNode(std::string name) {
    roots_.push_back(std::unique_ptr<Node>(new Node(*this, std::move(name))));
    // The reference survives later growth of roots_, since the vector moves only the owning
    // pointers; it ends when the node is released.
    return *roots_.back();
}

Node* World::find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& root : roots_) {
        if (root->name() != first || root->pendingDestroy_) continue;
        if (slash == std::string_view::npos) return root.get();
        // Top-level names may repeat: when this root lacks the rest of the path, the search goes
        // on to the next root of the same name.
        if (Node* found = root->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

void World::registerScene(int buildIndex, SceneBuilder builder) {
    scenes_[buildIndex] = std::move(builder);
}

void World::loadScene(int buildIndex) {
    auto it = scenes_.find(buildIndex);
    if (it == scenes_.end()) {
        log::error("no scene with build index ", buildIndex);
        return;
    }
    // A copy, so registering the index again does not change a load already asked for. A second
    // request before the next frame replaces the first.
    pendingLoad_ = std::make_unique<SceneBuilder>(it->second);
    pendingIndex_ = buildIndex;
    log::debug("world: scene ", buildIndex, " loading");
}

void World::openScene(SceneBuilder builder) {
    pendingLoad_ = std::make_unique<SceneBuilder>(std::move(builder));
    pendingIndex_ = -1;
}

void World::addHook(Hook hook, std::function<void()> fn) { hooks_[hook].push_back(std::move(fn)); }

void World::runHooks(Hook hook) {
    auto it = hooks_.find(hook);
    if (it == hooks_.end()) return;
    // A hook must not add another to the same list while it runs: growing the vector would
    // invalidate this loop.
    for (auto& fn : it->second) fn();
}

void World::componentAttached(Component& component) {
    components_.push_back(&component);
    // advances_ is read only here, so it has to be set before the component is attached.
    if (component.advances_) advancing_.push_back(&component);
    if (building_) builtThisLoad_.push_back(&component);
    if (auto* controller = dynamic_cast<Controller*>(&component)) {
        controllers_.push_back(controller);
        awaitingCreate_.push_back(controller);
    }
}

// ---------------------------------------------------------------- the frame

void World::frame(double realDelta, const Input& input) {
    // 1. clock and input
    realDelta = std::max(0.0, realDelta);
    // Only scaled and unscaled deltas are capped. If the maximum were 0.1, a stall of 2 seconds at
    // scale 1 would move time by 0.1 but realTime by 2, so real-time waits still run out during a
    // stall.
    const float capped = static_cast<float>(std::min<double>(realDelta, time_.maximumDeltaTime));
    time_.unscaledDeltaTime = capped;
    time_.deltaTime = capped * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.realTime += realDelta;
    // Counted up before any hook runs, so calls and routines begun by an input hook already belong
    // to this frame and wait for the next one.
    ++time_.frameCount;
    tweens_.setFrame(time_.frameCount);
    input_ = input;
    runHooks(Hook::input);

    runPendingLoad();     // 2
    startControllers();   // 3
    runHooks(Hook::beforeUpdate);
    updateControllers();  // 4
    resumeRoutines();     // 5
    runDueCalls();        // 6
    advanceComponents();  // 7
    tweens_.update(time_.deltaTime, time_.frameCount);  // 8
    if (drawEnabled) runHooks(Hook::draw);               // 9
    releaseDestroyed();                                  // 10
    prefs().flushInBackground();  // written on the worker pool, off the frame
}

void World::runPendingLoad() {
    if (!pendingLoad_) return;
    // Taken out of the member first, so a builder that asks for another load sets up the next
    // frame's load instead of disturbing the one in progress.
    auto builder = std::move(pendingLoad_);
    for (auto& root : roots_)
        if (!root->keep_) root->destroy();
    releaseDestroyed();

    building_ = true;
    builtThisLoad_.clear();
    // Set before the builder runs, so the builder and each onCreate() already see the new index.
    sceneIndex_ = pendingIndex_;
    (*builder)(*this);
    building_ = false;
    ++sceneLoads_;
    createControllers();
}

void World::createControllers() {
    if (awaitingCreate_.empty() && builtThisLoad_.empty()) return;
    // Every new controller is created before any of them is enabled or
    // started: registries are in place before scene-start work runs.
    std::vector<Controller*> batch;
    // Controllers attached by an onCreate() land in the emptied member list and wait for the next
    // call of this method, leaving the batch unchanged under the loop.
    batch.swap(awaitingCreate_);
    for (Controller* c : batch) {
        if (c->released_ || c->node().destroyed()) continue;
        c->created_ = true;
        c->onCreate();
    }
    std::vector<Component*> built;
    built.swap(builtThisLoad_);
    // During a load the built list already holds the controllers; those attached at other times
    // are added here. The search keeps onActiveChanged() from being called twice for one
    // controller.
    for (Controller* c : batch)
        if (std::find(built.begin(), built.end(), c) == built.end()) built.push_back(c);
    for (Component* c : built) {
        if (c->released_ || c->node().destroyed() || !c->node().activeInHierarchy()) continue;
        c->onActiveChanged(true);
    }
}

void World::startControllers() {
    createControllers();  // controllers added outside a scene load
    // The size is read afresh, but a controller attached by an onStart() has created_ still false,
    // so it is passed over until the next frame. One that is disabled or inactive is tried again
    // every frame.
    for (std::size_t i = 0; i < controllers_.size(); ++i) {
        Controller* c = controllers_[i];
        if (c->released_ || !c->created_ || c->started_ || !c->enabled) continue;
        if (!c->node().activeInHierarchy() || c->node().destroyed()) continue;
        c->started_ = true;
        c->onStart();
    }
}

void World::updateControllers() {
    const std::size_t count = controllers_.size();
    // Controllers added by an onUpdate() lie beyond count and wait a frame; the second test covers
    // a list that has become shorter. Indices are used because growth would invalidate iterators.
    for (std::size_t i = 0; i < count && i < controllers_.size(); ++i) {
        Controller* c = controllers_[i];
        if (c->released_ || !c->started_ || !c->enabled) continue;
        if (!c->node().activeInHierarchy() || c->node().destroyed()) continue;
        c->onUpdate();
    }
}

// ----------------------------------------------------------------- routines

void World::startRoutine(const Component& owner, Routine routine) {
    auto handle = routine.release();
    if (!handle) return;
    // Each entry has its own allocation, so the reference held by step() stays valid when the
    // routine's body starts another routine and the vector grows.
    auto entry = std::make_unique<RunningRoutine>();
    entry->owner = owner.weak();
    entry->handle = handle;
    RunningRoutine& r = *entry;
    routines_.push_back(std::move(entry));
    step(r);  // runs at once up to its first wait
}

void World::step(RunningRoutine& r) {
    // While this is above zero reapRoutines() leaves the entry alone, so a routine that stops
    // itself does not have its coroutine frame destroyed under it.
    ++r.running;
    r.handle.resume();
    --r.running;
    if (r.stopped) return;
    if (r.handle.done()) {
        r.stopped = true;
        return;
    }
    const auto& promise = r.handle.promise();
    r.wait = promise.wait;
    r.frame = time_.frameCount;
    switch (promise.wait) {
        // At time 10, a wait of 0.4 scaled seconds gives 10.4. Kinds without a time fall to the
        // default and are due on the next frame.
        case WaitKind::scaledSeconds: r.until = time_.time + promise.seconds; break;
        case WaitKind::realSeconds: r.until = time_.realTime + promise.seconds; break;
        default: r.until = 0; break;
    }
}

void World::stopRoutines(const Component& owner) {
    // Only marks the entry; nothing is erased, so this can be called from inside a routine while
    // resumeRoutines() is looping.
    for (auto& r : routines_)
        if (r->owner.get() == &owner) r->stopped = true;
}

void World::resumeRoutines() {
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RunningRoutine& r = *routines_[i];
        if (r.stopped || r.running > 0) continue;
        Component* owner = r.owner.get();
        if (!owner || owner->released_ || owner->node().destroyed()) {
            r.stopped = true;
            continue;
        }
        if (r.frame >= time_.frameCount) continue;  // suspended this frame
        bool due = false;
        switch (r.wait) {
            case WaitKind::scaledSeconds: due = time_.time + kTimeSlack >= r.until; break;
            case WaitKind::realSeconds: due = time_.realTime + kTimeSlack >= r.until; break;
            default: due = true; break;
        }
        if (due) step(r);
    }
    reapRoutines();
}

void World::reapRoutines() {
    std::erase_if(routines_, [](const std::unique_ptr<RunningRoutine>& r) {
        if (!r->stopped || r->running > 0) return false;
        // The handle does not free its coroutine frame by itself, so it is destroyed by hand
        // before the entry goes.
        r->handle.destroy();
        return true;
    });
}

// -------------------------------------------------------------- calls later

void World::callLater(const Component& owner, std::function<void()> call, float seconds) {
    // Measured on the scaled clock, so a time scale of 0 holds the call back.
    calls_.push_back({owner.weak(), std::move(call), time_.time + seconds, callOrder_++});
    calls_.back().frame = time_.frameCount;
}

void World::runDueCalls() {
    dueScratch_.clear();
    const double now = time_.time + kTimeSlack;
    const long long frame = time_.frameCount;
    // A call with a delay of 0 made in frame 7 is due at once, but 7 < 7 fails, so it runs in
    // frame 8. Calls that reschedule themselves therefore cannot loop within one frame.
    auto isDue = [&](const PendingCall& c) { return c.due <= now && c.frame < frame; };
    for (auto& c : calls_)
        if (isDue(c)) dueScratch_.push_back(std::move(c));
    if (dueScratch_.empty()) return;
    std::erase_if(calls_, isDue);  // the moved-from entries (their times are intact)
    std::sort(dueScratch_.begin(), dueScratch_.end(), [](const PendingCall& a, const PendingCall& b) {
        // Equal due times run in the order they were scheduled.
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& c : dueScratch_) {
        Component* owner = c.owner.get();
        // Checked right before each call, since an earlier one in the same batch may have
        // destroyed this owner.
        if (!owner || owner->released_ || owner->node().destroyed()) continue;
        c.call();
    }
    dueScratch_.clear();
}

// ------------------------------------------------------ animation phase etc.

void World::advanceComponents() {
    const std::size_t count = advancing_.size();
    for (std::size_t i = 0; i < count && i < advancing_.size(); ++i) {
        Component* c = advancing_[i];
        // Unlike onUpdate(), this phase does not look at enabled; only release, activity and
        // destruction count.
        if (c->released_ || !c->node().activeInHierarchy() || c->node().destroyed()) continue;
        c->advance(time_);
    }
}

// --------------------------------------------------------------- releasing

void World::forget(Node& node) {
    for (auto& c : node.components_) {
        c->released_ = true;
        stopRoutines(*c);
    }
    for (auto& child : node.children_) forget(*child);
}

void World::releaseDestroyed() {
    if (!anyDestroyed_) return;
    // Cleared before the work, so if it is raised again while nodes are being freed, the next pass
    // still sweeps.
    anyDestroyed_ = false;

    // Mark everything that goes, then drop it from every list, then free it.
    std::vector<std::unique_ptr<Node>> doomed;
    auto sweep = [&](auto& self, std::vector<std::unique_ptr<Node>>& children) -> void {
        for (auto& child : children) {
            if (child->pendingDestroy_) {
                // Only the topmost marked node is moved out; its subtree goes with it, and
                // forget() marks every component below.
                forget(*child);
                doomed.push_back(std::move(child));
            } else {
                self(self, child->children_);
            }
        }
        std::erase_if(children, [](const std::unique_ptr<Node>& n) { return n == nullptr; });
    };
    sweep(sweep, roots_);
    if (doomed.empty()) return;

    auto released = [](const Component* c) { return c->released_; };
    // These filters read released_ through the plain pointers, so they must run before doomed is
    // cleared.
    std::erase_if(components_, released);
    std::erase_if(controllers_, released);
    std::erase_if(advancing_, released);
    std::erase_if(awaitingCreate_, released);
    std::erase_if(builtThisLoad_, released);
    // Coroutine frames go while the components still exist, as their locals may point to them. The
    // weak owners tested below expire only after the nodes are freed.
    reapRoutines();
    doomed.clear();
    // Calls later of released controllers would never run: drop them now
    // rather than when they fall due (a long wait or a stopped clock).
    std::erase_if(calls_, [](const PendingCall& c) { return c.owner.expired(); });
}

}  // namespace engine
