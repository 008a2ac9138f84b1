// A mark in the GPU's queue after what has been drawn so far. In the
// browser a read of pixels waits, on the page's one thread, for the GPU to
// finish everything drawn before it; asked first, the mark lets the read
// come when there is nothing left to wait for.
#pragma once

#include <memory>

struct SDL_Renderer;

namespace engine {

class GpuFence {
public:
    virtual ~GpuFence() = default;
    // True once the GPU has done everything drawn before the mark (and
    // when it can no longer tell: a lost context).
    virtual bool passed() = 0;
};

// The renderer's queued draws go to the GPU first. Null where the platform
// cannot tell: a read there waits as its driver does.
std::unique_ptr<GpuFence> placeGpuFence(SDL_Renderer* renderer);

}  // namespace engine
