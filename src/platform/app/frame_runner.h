// The frame runner: whatever the platform, a program is one step per display
// frame. On the desktop a loop here calls the step and keeps to the frame
// rate; in the browser the browser calls it once per display frame
// (emscripten_set_main_loop_arg), so the task and everything its frames use
// live on the heap, never on main's stack.
//
//   return engine::runFrames(std::make_unique<MyTask>(...));
#pragma once

#include <memory>

namespace engine {

class FrameTask {
public:
    virtual ~FrameTask() = default;
    // One display frame; false once the task is done.
    virtual bool step() = 0;
    // The least time a frame should last, in seconds (the desktop loop
    // sleeps the rest); 0: no limit.
    virtual double frameInterval() const { return 0; }
    // The program's exit code once done.
    virtual int exitCode() const { return 0; }
};

// Runs the task to its end. Desktop: loops here and returns its exit code.
// Browser: hands the task to the browser and returns 0 at once; the page
// hears the exit code when the task ends.
int runFrames(std::unique_ptr<FrameTask> task);

// The desktop loop, here and now, on every platform (tests under node use it):
// steps until done, sleeping out each frame's interval.
int runFramesHere(FrameTask& task);

}  // namespace engine
