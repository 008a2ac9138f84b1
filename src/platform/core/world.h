// The world: the scene graph, the clock, input, the schedulers and the
// services, and the frame that ties them together. One frame runs these
// phases, in this order (the game's timing rules rely on it):
//
//   1. take the frame's input and advance the clock; service pumps run
//      (stand-ins deliver their callbacks here, never re-entrantly);
//   2. a pending scene load: nodes that do not survive are destroyed, the new
//      scene is built, every new controller gets onCreate(), then onEnable()
//      and onStart() for the active ones;
//   3. onStart() for controllers that became active since;
//   4. pointer dispatch to widgets (ui hooks), then onUpdate() of enabled
//      controllers on active nodes;
//   5. waiting routines that are due resume;
//   6. calls later that are due run;
//   7. animations and particles advance (and fire their events);
//   8. tweens advance and fire their completions;
//   9. the draw hook (camera noise, world, canvases, present);
//  10. destroyed nodes are released; the preference store writes if changed.
//
// Nothing here reads the wall clock: the caller passes the real delta.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"
#include "lifetime.h"
#include "node.h"
#include "random.h"
#include "routine.h"
#include "safe_area.h"
#include "time.h"
#include "tween.h"

namespace engine {

class Controller;
class PrefStore;
class DeviceServices;
class AdService;
class AudioSystem;
class RenderService;

// The services a world can reach; the app or the test harness fills them in.
struct Services {
    PrefStore* prefs = nullptr;
    DeviceServices* device = nullptr;
    AdService* ads = nullptr;
    AudioSystem* audio = nullptr;
    RenderService* render = nullptr;
};

using SceneBuilder = std::function<void(World&)>;

enum class Hook { input, beforeUpdate, draw };

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Services& services() { return services_; }
    // The store; a memory-only one when none was provided.
    PrefStore& prefs();

    // Screen size in pixels (what the camera maps to).
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int width, int height);
    // The screen at the device's full pixel density: the screen itself unless
    // the platform draws below it while frames are slow (the browser). Photos
    // are made at this size, whatever the screen's density is now.
    int deviceScreenWidth() const { return deviceWidth_ > 0 ? deviceWidth_ : screenWidth_; }
    int deviceScreenHeight() const { return deviceHeight_ > 0 ? deviceHeight_ : screenHeight_; }
    // 0 x 0: the same as the screen.
    void setDeviceScreenSize(int width, int height) {
        deviceWidth_ = width > 0 ? width : 0;
        deviceHeight_ = height > 0 ? height : 0;
    }

    // The safe area: the screen less its insets. The interface is laid out
    // inside it; backgrounds and the stage still fill the whole screen.
    // Insets larger than the screen leave at least one pixel each way.
    const SafeAreaInsets& safeAreaInsets() const { return insets_; }
    void setSafeAreaInsets(SafeAreaInsets insets);
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;  // screen pixels, y up from the bottom
    };
    Area safeArea() const;

    // Scene graph. New top-level nodes belong to the current scene.
    Node& createNode(std::string name);
    const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
    // Finds a node by a '/'-separated path from the top ("Stage/Girl").
    Node* find(std::string_view path) const;
    template <class F>
    void forEachNode(F&& f) const {
        for (const auto& root : roots_) visit(*root, f);
    }

    // Scenes by build index. A load asked for during a frame happens at the
    // start of the next frame.
    void registerScene(int buildIndex, SceneBuilder builder);
    void loadScene(int buildIndex);
    // Loads an unregistered scene (tests); same timing as loadScene.
    void openScene(SceneBuilder builder);
    bool loadPending() const { return pendingLoad_ != nullptr; }
    int sceneIndex() const { return sceneIndex_; }
    int sceneLoads() const { return sceneLoads_; }
    // A new stage within the scene (the show after the dress-up): to
    // whoever follows the frames (the browser's canvas density) as new as a
    // scene.
    void beginStage() { ++stages_; }
    int stages() const { return stages_; }

    // Time, input, randomness.
    const FrameTime& time() const { return time_; }
    void setTimeScale(float scale) { time_.timeScale = scale; }
    const Input& input() const { return input_; }
    // The game's draws: the same seed and input replay a run.
    Random& random() { return random_; }
    // Visual-only randomness (particles, camera noise), kept apart so that
    // drawing never changes the game's draws.
    Random& effectsRandom() { return effectsRandom_; }

    // One frame (see the phases above).
    void frame(double realDelta, const Input& input);
    // Hooks the platform installs: service pumps, pointer dispatch, drawing.
    void addHook(Hook hook, std::function<void()> fn);
    // Whether the draw hook runs this frame (headless frames nobody looks at
    // need not be drawn).
    bool drawEnabled = true;

    // Scheduling, owned by a component (dropped when it is destroyed).
    void callLater(const Component& owner, std::function<void()> call, float seconds);
    void startRoutine(const Component& owner, Routine routine);
    void stopRoutines(const Component& owner);
    TweenSystem& tweens() { return tweens_; }

    std::size_t pendingCalls() const { return calls_.size(); }
    std::size_t runningRoutines() const { return routines_.size(); }
    std::size_t componentCount() const { return components_.size(); }

private:
    friend class Node;
    struct PendingCall {
        Weak<Component> owner;
        std::function<void()> call;
        double due;
        unsigned long long order;
        long long frame = 0;  // calls never run in the frame that scheduled them
    };
    struct RunningRoutine {
        Weak<Component> owner;
        Routine::Handle handle;
        WaitKind wait = WaitKind::none;
        double until = 0;
        long long frame = 0;
        bool stopped = false;  // finished or stopped; destroyed when not running
        int running = 0;       // > 0 while its body executes (nested resumes)
    };

    template <class F>
    static void visit(Node& node, F& f) {
        f(node);
        for (const auto& child : node.children()) visit(*child, f);
    }

    void componentAttached(Component& component);
    void runPendingLoad();
    void startControllers();
    void updateControllers();
    void resumeRoutines();
    void runDueCalls();
    void advanceComponents();
    void releaseDestroyed();
    void forget(Node& node);
    void runHooks(Hook hook);
    void createControllers();
    // Runs a routine's body up to its next wait and records that wait.
    void step(RunningRoutine& routine);
    void reapRoutines();

    Services services_;
    std::unique_ptr<PrefStore> ownPrefs_;
    int screenWidth_ = 2400;
    int screenHeight_ = 1080;
    int deviceWidth_ = 0, deviceHeight_ = 0;
    SafeAreaInsets insets_;

    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<Component*> components_;  // in creation order
    std::vector<Controller*> controllers_;
    std::vector<Component*> advancing_;
    std::vector<Controller*> awaitingCreate_;
    std::vector<Component*> builtThisLoad_;
    bool building_ = false;
    bool anyDestroyed_ = false;

    std::map<int, SceneBuilder> scenes_;
    std::unique_ptr<SceneBuilder> pendingLoad_;
    int pendingIndex_ = -1;
    int sceneIndex_ = -1;
    int sceneLoads_ = 0;
    int stages_ = 0;

    FrameTime time_;
    Input input_;
    Random random_{1};
    Random effectsRandom_{2};

    std::vector<PendingCall> calls_;
    std::vector<PendingCall> dueScratch_;
    unsigned long long callOrder_ = 0;
    std::vector<std::unique_ptr<RunningRoutine>> routines_;
    TweenSystem tweens_;
    std::map<Hook, std::vector<std::function<void()>>> hooks_;
};

}  // namespace engine
