// The browser's frame runner: the browser calls the task once per display
// frame. The task is kept here, on the heap, for as long as it runs: main
// returns at once and its stack is reused.
#include <emscripten.h>

#include "frame_runner.h"
#include "platform/core/log.h"

namespace engine {

namespace {

std::unique_ptr<FrameTask> running;

// clang-format off
EM_JS(void, vestalo_finished, (int code), {
    Module.vestaloExitCode = code;
    if (typeof Module.onVestaloExit === "function") Module.onVestaloExit(code);
});
// clang-format on

void oneFrame(void* arg) {
    auto* task = static_cast<FrameTask*>(arg);
    if (task->step()) return;
    emscripten_cancel_main_loop();
    const int code = task->exitCode();
    log::info("vestalo: finished (exit code ", code, ")");
    running.reset();
    vestalo_finished(code);
}

}  // namespace

int runFrames(std::unique_ptr<FrameTask> task) {
    running = std::move(task);
    // 0 frames per second: the browser's own display rate (requestAnimationFrame).
    emscripten_set_main_loop_arg(oneFrame, running.get(), 0, 0);
    return 0;
}

}  // namespace engine
