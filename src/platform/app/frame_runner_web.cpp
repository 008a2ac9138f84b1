// The browser's frame runner: the browser calls the task on its timers, one
// frame due every task's interval (the target frame rate). A frame waits
// for its time when that is at least the browser's least timer delay (4 ms
// for a timer set from a timer) away, else follows at that least delay, so
// timers that come late are made up (up to kMostMadeUpMs behind). The task
// is kept here, on the heap, for as long as it runs: main returns at once
// and its stack is reused.
#include <emscripten.h>

#include "frame_runner.h"
#include "platform/core/log.h"
#include "web_pacing.h"

namespace engine {

namespace {

std::unique_ptr<FrameTask> running;
double due = 0;  // when the next frame is due (ms, emscripten_get_now)

// clang-format off
EM_JS(void, vestalo_finished, (int code), {
    Module.vestaloExitCode = code;
    if (typeof Module.onVestaloExit === "function") Module.onVestaloExit(code);
});
// clang-format on

void oneFrame(void* arg) {
    auto* task = static_cast<FrameTask*>(arg);
    const double started = emscripten_get_now();
    if (task->step()) {
        const int wait = nextFrameWait(due, started, emscripten_get_now(), task->frameInterval() * 1000.0);
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, wait);
        return;
    }
    emscripten_cancel_main_loop();
    const int code = task->exitCode();
    log::info("vestalo: finished (exit code ", code, ")");
    running.reset();
    vestalo_finished(code);
}

}  // namespace

int runFrames(std::unique_ptr<FrameTask> task) {
    running = std::move(task);
    // Timed after each frame (oneFrame).
    emscripten_set_main_loop_arg(oneFrame, running.get(), 0, 0);
    return 0;
}

}  // namespace engine
