// The objects behind the GDI handles and the look-ups the API entry points share. Private to
// gdi/.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/handles.h"
#include "gdi/fonts.h"
#include "gdi/gdi.h"

namespace kv::gdi {

// COLORREF is 0x00BBGGRR; the surface holds 0x00RRGGBB. The swap is its own inverse.
constexpr std::uint32_t SwapRedBlue(std::uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr std::uint32_t ToPixel(COLORREF c) {
  return SwapRedBlue(c & 0xFFFFFF);
}
constexpr COLORREF ToColorRef(std::uint32_t pixel) {
  return SwapRedBlue(pixel & 0xFFFFFF);
}

struct Brush {
  std::uint32_t pixel = 0;
  bool hollow = false;
  bool stock = false;
};

struct Pen {
  std::uint32_t pixel = 0;
  int width = 1;
  bool hollow = false;
  bool stock = false;
};

struct Font {
  FontKey key;
  bool underline = false;
  bool stock = false;
};

struct Dc {
  HWND window = nullptr;
  int originX = 0;
  int originY = 0;
  Region clip;  // screen pixels
  COLORREF textColour = 0x000000;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  // Selections are kept as handle values and looked up on use, so deleting a selected object
  // leaves the DC with its default instead of a dangling object.
  std::uint64_t brush = 0;
  std::uint64_t pen = 0;
  std::uint64_t font = 0;
  POINT position{0, 0};
};

struct Icon {
  Image image;
  int resource = 0;  // the numbered icon resource it was loaded from, for the UI dump
};

constexpr int kStockObjectCount = SYSTEM_FONT + 1;
constexpr int kSysColourCount = COLOR_STATICTEXT + 1;

struct Gdi::State {
  State(Platform& platform, int width, int height, int bitsPerPixel, FontSources fonts);

  // The DC's selections; the defaults stand in for objects deleted while selected.
  const Brush& BrushOf(const Dc& dc) const;
  const Pen& PenOf(const Dc& dc) const;
  const Font& FontOf(const Dc& dc) const;
  SizedFont& SizedFontOf(const Dc& dc);

  Platform& platform;
  Surface screen;
  int bitsPerPixel;
  HandleTable<Dc> dcs;
  HandleTable<Brush> brushes;
  HandleTable<Pen> pens;
  HandleTable<Font> fonts;
  HandleTable<Icon> icons;
  std::array<std::uint64_t, kStockObjectCount> stock{};  // 0 for an index with no object
  std::array<std::uint64_t, kSysColourCount> sysColourBrushes{};
  FontEngine text;
  // What a new DC has selected; stock objects live as long as the state.
  const Brush* defaultBrush = nullptr;
  const Pen* defaultPen = nullptr;
  const Font* defaultFont = nullptr;

 private:
  void MakeStockObjects();
  template <class T>
  std::uint64_t AddSystemObject(HandleTable<T>& table, T object);
};

// A live DC with the state that owns it; empty (and ERROR_INVALID_HANDLE set) for anything else.
struct DcRef {
  Gdi::State* state = nullptr;
  Dc* dc = nullptr;
  explicit operator bool() const { return dc != nullptr; }
};
DcRef FindDc(HDC dc);

// The current platform's GDI state, or null before boot.
Gdi::State* CurrentState();

// A brush handle, or a system colour index + 1 as WNDCLASS and FillRect accept it. Null (and
// ERROR_INVALID_HANDLE set) when it is neither.
const Brush* FindBrush(Gdi::State& state, HBRUSH brush);

std::uint32_t SysColourPixel(int index);  // index must be valid

}  // namespace kv::gdi
