// The desktop's frame runner: the loop runs here.
#include "frame_runner.h"

namespace engine {

int runFrames(std::unique_ptr<FrameTask> task) { return runFramesHere(*task); }

}  // namespace engine
