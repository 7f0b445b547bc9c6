// The window module's entry: the SDL presenter, opened for the executable that loaded it.
#include "display/sdl_display.h"
#include "display/window_display.h"

extern "C" [[gnu::visibility("default")]] kv::WindowDisplay* kv_open_window(
    int screenWidth, int screenHeight, int scale, const kv::Clock& clock, std::string* error) {
  static_assert(std::is_same_v<decltype(kv_open_window), kv::OpenWindowFunction>);
  return kv::SdlDisplay::Open(screenWidth, screenHeight, scale, clock, error).release();
}
