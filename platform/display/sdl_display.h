// The SDL2 presenter: the device's screen in a resizable desktop window, enlarged by a whole
// scale factor with nearest-neighbour pixels, and the window's mouse and keyboard as the
// device's stylus and keys. Pointer motion is reported only while a button is down: a stylus
// has no hover, and the window manager would only have to throw the rest away.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "display/display.h"
#include "display/window_display.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_MouseButtonEvent;
struct SDL_MouseMotionEvent;
struct SDL_KeyboardEvent;
struct SDL_WindowEvent;
union SDL_Event;

namespace kv {

// The Windows virtual-key code of an SDL keycode on a US layout; 0 for keys the device lacks.
unsigned VirtualKeyFromSdl(int sdlKeycode);
// InputEvent::kShift/kControl/kAlt from an SDL key modifier state.
unsigned ModifiersFromSdl(unsigned sdlKeymod);
// The largest whole scale (1 to SdlDisplay::kMaxScale) at which a screen of that size, with
// room left for the window's frame, fits the usable desktop and SdlDisplay::kMaxWindowSide;
// 1 when even that does not fit.
int FittingScale(int screenWidth, int screenHeight, int usableWidth, int usableHeight);

class SdlDisplay final : public WindowDisplay {
 public:
  static constexpr int kMinScreenSide = 64;
  static constexpr int kMaxScreenSide = 4096;
  static constexpr int kMaxScale = 8;
  // The window's largest side: a framebuffer of 8192 × 8192 pixels is as large as SDL's
  // software renderer is asked to hold.
  static constexpr int kMaxWindowSide = 8192;

  // Null, with a readable message in *error (if given), when there is no display to open or
  // the sizes are out of range. SDL's offscreen and dummy drivers count as no display unless
  // SDL_VIDEODRIVER asks for them. Scale 0 is the largest that fits the desktop (FittingScale).
  static std::unique_ptr<SdlDisplay> Open(int screenWidth, int screenHeight, int scale,
                                          const Clock& clock, std::string* error);
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  int scale() const { return scale_; }
  // On X11 every size goes into _NET_WM_ICON; elsewhere SDL takes the largest. Only square
  // images whose pixels make their size are taken.
  void SetIcon(const std::vector<WindowIconImage>& images) override;

  void Present(const FrameView& frame) override;
  bool WaitEvent(InputEvent& event, std::uint64_t deadlineMs) override;
  void Wake() override;
  void ScreenPlacement(int& x, int& y, int& scale) const override;

 private:
  SdlDisplay(int screenWidth, int screenHeight, int scale, const Clock& clock);
  bool Start(std::string* error);
  int DesktopScale() const;
  bool NextSdlEvent(SDL_Event& sdl, std::uint64_t deadlineMs);
  bool Translate(const SDL_Event& sdl, InputEvent& event);
  bool TranslateButton(const SDL_MouseButtonEvent& sdl, InputEvent& event);
  bool TranslateMotion(const SDL_MouseMotionEvent& sdl, InputEvent& event) const;
  bool TranslateKey(const SDL_KeyboardEvent& sdl, InputEvent& event) const;
  bool TranslateWindowEvent(const SDL_WindowEvent& sdl, InputEvent& event);
  void SetDevicePoint(int windowX, int windowY, InputEvent& event) const;
  bool EnsureTexture(int width, int height);
  void DropTexture();
  void Redraw();

  const Clock& clock_;
  int scale_;
  int screenWidth_;
  int screenHeight_;
  unsigned buttonsDown_ = 0;  // bit n: device button n

  bool videoStarted_ = false;
  bool hangUpForwarded_ = false;  // SIGHUP reaches the program as SIGTERM does
  bool watchingSize_ = false;     // the event watch that keeps the window within its bounds
  std::uint32_t wakeEvent_ = 0;  // SDL's event type of Wake; 0 before it is registered
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // The last frame, from which the window is drawn again (expose) without waiting for a new
  // one.
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
};

}  // namespace kv
