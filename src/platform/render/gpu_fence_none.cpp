// Away from the browser a read of pixels waits in the driver, off any page:
// no mark is asked first.
#include "gpu_fence.h"

namespace engine {

std::unique_ptr<GpuFence> placeGpuFence(SDL_Renderer*) { return nullptr; }

}  // namespace engine
