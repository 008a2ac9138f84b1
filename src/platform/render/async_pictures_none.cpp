// Away from the browser the renderer makes its pictures itself (on its
// worker where there are threads).
#include "async_pictures.h"

namespace engine {

std::unique_ptr<AsyncPictures> browserPictures(SDL_Renderer*) { return nullptr; }

}  // namespace engine
