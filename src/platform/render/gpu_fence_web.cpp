// The browser's mark: a WebGL 2 fence, its status read without waiting (the
// browser updates it between tasks). WebGL 1 has none: reads wait there.
#include <SDL.h>
#include <emscripten.h>

#include "gpu_fence.h"

namespace engine {

namespace {

// clang-format off
EM_JS(int, vestalo_fence_place, (), {
    var gl = typeof GLctx === "object" && GLctx;
    if (!gl || typeof gl.fenceSync !== "function" || gl.isContextLost()) return 0;
    var fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) return 0;
    gl.flush();
    var fences = Module.vestaloFences || (Module.vestaloFences = { next: 1, made: new Map() });
    var id = fences.next++;
    fences.made.set(id, fence);
    return id;
});
EM_JS(int, vestalo_fence_passed, (int id), {
    var gl = typeof GLctx === "object" && GLctx;
    var fence = Module.vestaloFences && Module.vestaloFences.made.get(id);
    if (!fence || !gl || gl.isContextLost()) return 1;
    return gl.getSyncParameter(fence, gl.SYNC_STATUS) === gl.SIGNALED ? 1 : 0;
});
EM_JS(void, vestalo_fence_drop, (int id), {
    var gl = typeof GLctx === "object" && GLctx;
    var fences = Module.vestaloFences;
    var fence = fences && fences.made.get(id);
    if (!fence) return;
    fences.made.delete(id);
    if (gl && !gl.isContextLost()) gl.deleteSync(fence);
});
// clang-format on

class WebGlFence : public GpuFence {
public:
    explicit WebGlFence(int id) : id_(id) {}
    ~WebGlFence() override { vestalo_fence_drop(id_); }
    bool passed() override { return vestalo_fence_passed(id_) != 0; }

private:
    int id_;
};

}  // namespace

std::unique_ptr<GpuFence> placeGpuFence(SDL_Renderer* renderer) {
    if (!renderer) return nullptr;
    SDL_RenderFlush(renderer);  // SDL queues its draws: they go ahead of the mark
    const int id = vestalo_fence_place();
    if (id == 0) return nullptr;
    return std::make_unique<WebGlFence>(id);
}

}  // namespace engine
