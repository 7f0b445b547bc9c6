// The system colours: the classic CE 3.0 scheme, and a stock brush for each.
#include <array>

#include "gdi/gdi_impl.h"

namespace kv::gdi {

namespace {

// COLORREF values, indexed by COLOR_*.
constexpr std::array<COLORREF, kSysColourCount> kSysColours = {
    RGB(0xC0, 0xC0, 0xC0),  // COLOR_SCROLLBAR
    RGB(0x00, 0x80, 0x80),  // COLOR_BACKGROUND: the teal desktop
    RGB(0x00, 0x00, 0x80),  // COLOR_ACTIVECAPTION
    RGB(0x80, 0x80, 0x80),  // COLOR_INACTIVECAPTION
    RGB(0xC0, 0xC0, 0xC0),  // COLOR_MENU
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_WINDOW
    RGB(0x00, 0x00, 0x00),  // COLOR_WINDOWFRAME
    RGB(0x00, 0x00, 0x00),  // COLOR_MENUTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_WINDOWTEXT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_CAPTIONTEXT
    RGB(0xC0, 0xC0, 0xC0),  // COLOR_ACTIVEBORDER
    RGB(0xC0, 0xC0, 0xC0),  // COLOR_INACTIVEBORDER
    RGB(0x80, 0x80, 0x80),  // COLOR_APPWORKSPACE
    RGB(0x00, 0x00, 0x80),  // COLOR_HIGHLIGHT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_HIGHLIGHTTEXT
    RGB(0xC0, 0xC0, 0xC0),  // COLOR_BTNFACE
    RGB(0x80, 0x80, 0x80),  // COLOR_BTNSHADOW
    RGB(0x80, 0x80, 0x80),  // COLOR_GRAYTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_BTNTEXT
    RGB(0xC0, 0xC0, 0xC0),  // COLOR_INACTIVECAPTIONTEXT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_BTNHIGHLIGHT
    RGB(0x00, 0x00, 0x00),  // COLOR_3DDKSHADOW
    RGB(0xC0, 0xC0, 0xC0),  // COLOR_3DLIGHT
    RGB(0x00, 0x00, 0x00),  // COLOR_INFOTEXT
    RGB(0xFF, 0xFF, 0xE1),  // COLOR_INFOBK: the pale yellow of tool tips
    RGB(0xC0, 0xC0, 0xC0),  // COLOR_STATIC
    RGB(0x00, 0x00, 0x00),  // COLOR_STATICTEXT
};

bool IsSysColour(int index) {
  return index >= 0 && index < kSysColourCount;
}

}  // namespace

std::uint32_t SysColourPixel(int index) {
  return ToPixel(kSysColours[index]);
}

}  // namespace kv::gdi

DWORD GetSysColor(int index) {
  if (!kv::gdi::IsSysColour(index)) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return kv::gdi::kSysColours[index];
}

HBRUSH GetSysColorBrush(int index) {
  kv::gdi::Gdi::State* state = kv::gdi::CurrentState();
  if (state == nullptr || !kv::gdi::IsSysColour(index)) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return kv::ToHandle<HBRUSH>(state->sysColourBrushes[index]);
}
