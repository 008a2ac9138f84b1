// The floor program: what any game in this window pays before drawing a
// thing of its own. It opens the window, renderer and sound device the way
// the game does (a resizable high-density window, SDL's accelerated
// renderer with the software one as fallback, the mixer at 44.1 kHz with 32
// channels, the gameplay music streamed), then draws one full-screen texture
// a frame for as many frames as a play-through has, and writes the same
// frame log as the game (frame,ms,scene,rss_mb,cache_mb; scene is 1).
//
//   floor --size 2400x1080 --frames 2960 --frame-log FILE
#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double residentMegabytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    if (n != 2) return 0;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

bool parseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 2400, height = 1080;
    long frames = 2960;
    std::string logFile;
    for (int k = 1; k < argc; ++k) {
        const bool more = k + 1 < argc;
        if (std::strcmp(argv[k], "--size") == 0 && more) {
            if (!parseSize(argv[++k], width, height)) {
                std::fprintf(stderr, "floor: --size wants WxH\n");
                return 2;
            }
        } else if (std::strcmp(argv[k], "--frames") == 0 && more) {
            frames = std::strtol(argv[++k], nullptr, 10);
            if (frames <= 0) frames = 1;
        } else if (std::strcmp(argv[k], "--frame-log") == 0 && more) {
            logFile = argv[++k];
        } else {
            std::fprintf(stderr, "usage: floor [--size WxH] [--frames N] [--frame-log FILE]\n");
            return 2;
        }
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "floor: no video: %s\n", SDL_GetError());
        return 1;
    }
    // The sound device as the game opens it, with the music streamed.
    Mix_Music* music = nullptr;
    bool mixer = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
            mixer = true;
            Mix_AllocateChannels(32);
            music = Mix_LoadMUS(VESTALO_ASSET_DIR "/audio/music/gameplay.ogg");
            if (music) Mix_PlayMusic(music, -1);
        }
    }
    SDL_Window* window = SDL_CreateWindow("Vestalo floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "floor: no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "floor: no renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    int outW = width, outH = height;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);

    // One full-screen picture: a soft gradient, made once.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, outW, outH);
    if (!texture) {
        std::fprintf(stderr, "floor: no texture: %s\n", SDL_GetError());
        return 1;
    }
    {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH));
        for (int y = 0; y < outH; ++y)
            for (int x = 0; x < outW; ++x) {
                const std::uint32_t r = 180u + static_cast<std::uint32_t>(60 * x / outW);
                const std::uint32_t g = 120u + static_cast<std::uint32_t>(80 * y / outH);
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(outW) + static_cast<std::size_t>(x)] =
                    0xFF000000u | (r << 16) | (g << 8) | 200u;
            }
        SDL_UpdateTexture(texture, nullptr, pixels.data(), outW * 4);
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);

    std::FILE* log = logFile.empty() ? nullptr : std::fopen(logFile.c_str(), "w");
    if (log) std::fputs("frame,ms,scene,rss_mb,cache_mb\n", log);
    bool quit = false;
    for (long frame = 0; frame < frames && !quit; ++frame) {
        const auto started = std::chrono::steady_clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (log) std::fprintf(log, "%ld,%.3f,1,%.1f,0\n", frame, ms, residentMegabytes());
    }
    if (log) std::fclose(log);
    std::printf("floor: %dx%d drawn by %s, %ld frames\n", outW, outH, info.name, frames);

    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (mixer) {
        Mix_HaltMusic();
        if (music) Mix_FreeMusic(music);
        Mix_CloseAudio();
    }
    Mix_Quit();
    SDL_Quit();
    return 0;
}
