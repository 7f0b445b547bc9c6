// Presenters: where the device's screen is shown and where its input comes from. The window
// manager hands each finished frame to the presenter and, when it has nothing to do, waits on
// it for input or for the next timer deadline; it never polls.
#pragma once

#include <cstdint>
#include <limits>

namespace kv {

struct InputEvent {
  enum class Type {
    PointerDown,   // x, y, button (0 left, 1 right)
    PointerUp,     // x, y, button
    PointerMove,   // x, y
    KeyDown,       // vk, modifiers
    KeyUp,         // vk, modifiers
    Char,          // ch: text typed without a key (the script's "type")
    ScreenResize,  // width, height: the new screen size in device pixels
    CloseAll,      // the device is being switched off: every top-level window gets its close
                   // request, modal loops first
  };
  static constexpr unsigned kShift = 1, kControl = 2, kAlt = 4;

  Type type = Type::PointerMove;
  int x = 0, y = 0;
  int button = 0;
  unsigned vk = 0;
  unsigned modifiers = 0;
  char16_t ch = 0;
  int width = 0, height = 0;
};

struct FrameView {
  const std::uint32_t* pixels;  // 0x00RRGGBB
  int width;
  int height;
  int stride;  // in pixels
};

class Display {
 public:
  static constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();

  virtual ~Display() = default;
  // Shows a finished frame.
  virtual void Present(const FrameView& frame) = 0;
  // Blocks until there is an input event (true, event filled) or the platform clock reaches
  // deadlineMs (false). A presenter on a manual clock moves the clock itself.
  virtual bool WaitEvent(InputEvent& event, std::uint64_t deadlineMs) = 0;
};

}  // namespace kv
