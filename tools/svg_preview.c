/* svg_preview: rasterise SVG files the way the game does (SDL2_image's SVG
 * reader) and write them as PNG, so art can be checked before it ships.
 *
 *   svg_preview OUT.png HEIGHT_PX a.svg [b.svg ...]
 *
 * Every SVG is drawn at HEIGHT_PX tall (width from its aspect), side by side
 * on a light checkerboard, so missing fills or unsupported features show.
 * Build: cc -O2 -o svg_preview svg_preview.c $(pkg-config --cflags --libs sdl2 SDL2_image)
 */
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s OUT.png HEIGHT_PX file.svg...\n", argv[0]);
    return 2;
  }
  int height = atoi(argv[2]);
  int count = argc - 3;
  SDL_Surface *images[256];
  int total_w = 8;
  if (count > 256) count = 256;
  for (int i = 0; i < count; ++i) {
    SDL_RWops *rw = SDL_RWFromFile(argv[3 + i], "rb");
    images[i] = rw ? IMG_LoadSizedSVG_RW(rw, 0, height) : NULL;
    if (rw) SDL_RWclose(rw);
    if (!images[i]) {
      fprintf(stderr, "cannot load %s: %s\n", argv[3 + i], IMG_GetError());
      return 1;
    }
    total_w += images[i]->w + 8;
  }
  SDL_Surface *sheet = SDL_CreateRGBSurfaceWithFormat(0, total_w, height + 16, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < sheet->h; y += 16)
    for (int x = 0; x < sheet->w; x += 16) {
      SDL_Rect r = {x, y, 16, 16};
      int dark = ((x / 16) + (y / 16)) % 2;
      SDL_FillRect(sheet, &r, SDL_MapRGB(sheet->format, dark ? 200 : 235, dark ? 200 : 235, dark ? 210 : 245));
    }
  int x = 8;
  for (int i = 0; i < count; ++i) {
    SDL_Rect dst = {x, 8, images[i]->w, images[i]->h};
    SDL_SetSurfaceBlendMode(images[i], SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(images[i], NULL, sheet, &dst);
    x += images[i]->w + 8;
    SDL_FreeSurface(images[i]);
  }
  if (IMG_SavePNG(sheet, argv[1]) != 0) {
    fprintf(stderr, "cannot write %s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  SDL_FreeSurface(sheet);
  return 0;
}
