// icon_png: the desktop's PNG icons, drawn from the game's icon art by the
// same SVG reader the game draws with.
//
//   icon_png app_icon.svg OUT_DIR 48 64 128 ...
//
// writes OUT_DIR/<size>.png, each <size> pixels square.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON.svg OUT_DIR SIZE...\n", argv[0]);
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "icon_png: a size from 16 to 1024, got '%s'\n", argv[i]);
            return 2;
        }
        SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
        SDL_Surface* icon = in ? IMG_LoadSizedSVG_RW(in, size, size) : nullptr;
        if (in) SDL_RWclose(in);
        if (!icon || icon->w != size || icon->h != size) {
            std::fprintf(stderr, "icon_png: cannot draw %s at %d pixels: %s\n", argv[1], size, IMG_GetError());
            return 1;
        }
        const std::string out = std::string(argv[2]) + "/" + std::to_string(size) + ".png";
        const bool saved = IMG_SavePNG(icon, out.c_str()) == 0;
        SDL_FreeSurface(icon);
        if (!saved) {
            std::fprintf(stderr, "icon_png: cannot write %s: %s\n", out.c_str(), IMG_GetError());
            return 1;
        }
    }
    return 0;
}
