// GDI: the screen framebuffer, device contexts, brushes, pens, fonts, text drawing, icons and
// device capabilities. The window manager makes device contexts for windows (it knows where a
// window is and what of it is visible); everything drawn through a DC lands in the screen
// framebuffer, clipped to the DC's region.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "base/platform.h"
#include "display/display.h"
#include "gdi/font_files.h"
#include "windows.h"

namespace kv::gdi {

// The device's screen: 0x00RRGGBB pixels, row by row. Each side is held to 0..kMaxSide, so a
// wild size asked for at run time cannot exhaust memory.
class Surface {
 public:
  static constexpr int kMaxSide = 8192;
  Surface(int width, int height);
  void Resize(int width, int height);  // contents are cleared
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t* pixels() { return pixels_.data(); }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  std::uint32_t Pixel(int x, int y) const;  // 0 outside
  FrameView View() const { return {pixels_.data(), width_, height_, width_}; }
  // Set by every drawing operation, cleared by the window manager when it presents a frame.
  bool dirty = true;
  // Writes the surface as an 8-bit RGB PNG; false (with errno-style message) on failure.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
};

// A decoded image with straight alpha: 0xAARRGGBB, alpha 0 (transparent) or 255.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

// Owns the screen and every GDI object. Stock objects and the system colour brushes belong to
// the system: they survive DeleteObject and are left out of the live handle counts, which
// measure what a program made and has to free.
class Gdi {
 public:
  // fonts: where the text faces come from.
  Gdi(Platform& platform, int screenWidth, int screenHeight, int bitsPerPixel,
      FontSources fonts = {});
  ~Gdi();
  Gdi(const Gdi&) = delete;
  Gdi& operator=(const Gdi&) = delete;

  Surface& screen();
  void ResizeScreen(int width, int height);
  int bitsPerPixel() const;

  // A DC that draws at origin (the window's client origin in screen pixels), clipped to clip
  // (screen pixels). window is remembered so ReleaseDC can check the pair.
  HDC CreateWindowDc(HWND window, int originX, int originY, const Region& clip);
  HWND DcWindow(HDC dc) const;  // null for a DC that is not live
  bool DeleteWindowDc(HDC dc);
  // Replaces a live DC's clip region (screen pixels).
  bool SetDcClip(HDC dc, const Region& clip);

  // Icons: made from a decoded image by the icon loader and by the platform's own drawing.
  // resource: the number of the icon resource the image comes from, 0 for none.
  HICON CreateIconFromImage(const Image& image, int resource = 0);
  const Image* IconImage(HICON icon) const;  // null for an icon that is not live
  int IconResource(HICON icon) const;        // 0 for none, or an icon that is not live

  // The platform's own text drawing (controls, message boxes, taskbar) uses the DC functions
  // of wingdi.h/winuser.h; these report the default font's metrics for layout.
  int DefaultFontHeight() const;  // line height in pixels
  int TextWidth(std::u16string_view text) const;

  // The layer's own entry points reach the objects behind the handles through this; the type
  // is private to gdi/.
  struct State;
  State& state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

Gdi* Current();

// The colour a solid brush paints with; none for a hollow brush or one that is not live.
std::optional<COLORREF> BrushColour(HBRUSH brush);

// Decoding of the images inside resources: a DIB as stored in an RT_ICON entry (a
// BITMAPINFOHEADER with the colour table, the XOR bits and the AND mask; or a PNG stream),
// into an Image whose AND-masked pixels are transparent. Defensive: any malformed input
// returns false.
bool DecodeIconImage(std::span<const std::uint8_t> data, Image& out);
// A DIB as stored in an RT_BITMAP entry (BITMAPINFOHEADER, colours, bits), all opaque.
bool DecodeBitmap(std::span<const std::uint8_t> data, Image& out);

}  // namespace kv::gdi
