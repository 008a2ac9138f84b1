/*
 * Steps a task until it reports done, then returns its exit code.
 */
#include "frame_runner.h"

#include <chrono>
#include <thread>

namespace engine {

int runFramesHere(FrameTask& task) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        const auto started = Clock::now();
        if (!task.step()) break;
        // The wake time counts from the frame's start, so a step that overruns its interval is not
        // delayed further.
        if (const double interval = task.frameInterval(); interval > 0)
            std::this_thread::sleep_until(started + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(interval)));
    }
    return task.exitCode();
}

}  // namespace engine
