/* The yardstick of the window benchmark: the least an SDL2 program does to show one frame of
 * the handheld's 640 x 240 screen in a window of the same size and with the same renderer
 * settings as the program's presenter (a streaming texture scaled by 2 in SDL's software
 * renderer), started as the presenter starts SDL's video (an empty Compose table for the input
 * method, which neither window takes text from), and then to wait, idle, until it is asked to
 * quit. */
#include <SDL.h>
#include <stdlib.h>

enum { kWidth = 640, kHeight = 240, kScale = 2 };

static Uint32 frame[kWidth * kHeight];

static void Draw(SDL_Renderer* renderer, SDL_Texture* texture) {
  const SDL_Rect target = {0, 0, kWidth * kScale, kHeight * kScale};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_UpdateTexture(texture, NULL, frame, kWidth * (int)sizeof(Uint32));
  SDL_RenderCopy(renderer, texture, NULL, &target);
  SDL_RenderPresent(renderer);
}

int main(void) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("Bare SDL2 window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       kWidth * kScale, kHeight * kScale, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : NULL;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : NULL;
  if (texture == NULL) return 1;
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  /* A grey screen with a white pane, as the handheld's desktop shows. */
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      frame[y * kWidth + x] = (x > 156 && y > 25 && y < 214) ? 0xFFFFFF : 0xC0C0C0;
  }
  Draw(renderer, texture);
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
      Draw(renderer, texture);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
