// Common dialogs: ChooseColor, the colour picker, and its parts as small controls of their own
// (the colour grids, the hue-saturation field, the luminance bar and the swatch), with the
// colour model they share. Builds on the window manager and its dialog manager.
#pragma once

#include <array>
#include <cstdint>

#include "windows.h"

namespace kv::commdlg {

// Registers the picker's control classes. Called once the window manager's classes are
// registered.
void Start();

// Hue, saturation and luminance as a colour picker shows them: hue 0..239 around the wheel
// from red, saturation and luminance 0..240.
struct Hsl {
  int hue = 0;
  int sat = 0;
  int lum = 0;
  bool operator==(const Hsl&) const = default;
};
constexpr int kHueSteps = 240;
constexpr int kHslMax = 240;
// A grey has no hue of its own: it keeps the one it is given.
Hsl ToHsl(COLORREF colour, int greyHue = 160);
COLORREF FromHsl(const Hsl& hsl);

constexpr int kGridColumns = 8;
constexpr int kBasicCount = 48;
constexpr int kCustomCount = 16;
extern const std::array<COLORREF, kBasicCount> kBasicColours;

// The controls' classes and messages. Each tells its parent of a change the user made with
// WM_COMMAND (its id, kChanged); changes made by the set messages are not reported, while the
// choose messages make the change as the user does (for assistive technology), reported.
inline constexpr char16_t kGridClass[] = u"KvColourGrid";
inline constexpr char16_t kFieldClass[] = u"KvHueSatField";
inline constexpr char16_t kLumBarClass[] = u"KvLumBar";
inline constexpr char16_t kSwatchClass[] = u"KvColourSwatch";
constexpr WORD kChanged = 1;

// Grid: wParam count (at most kBasicCount), lParam the colours; the selection is cleared.
constexpr UINT kGridSetColours = WM_USER + 1;
constexpr UINT kGridSetSelection = WM_USER + 2;  // wParam the cell, or -1 for none
constexpr UINT kGridGetSelection = WM_USER + 3;  // the cell, or -1
constexpr UINT kGridGetColour = WM_USER + 4;     // wParam the cell; CLR_INVALID outside
constexpr UINT kGridGetCount = WM_USER + 5;
constexpr UINT kGridChoose = WM_USER + 6;  // wParam the cell; FALSE outside the grid
// Field and bar: lParam PackHsl(colour); kGetHsl answers the same packing.
constexpr UINT kSetHsl = WM_USER + 10;
constexpr UINT kGetHsl = WM_USER + 11;
constexpr UINT kChooseHsl = WM_USER + 12;
LRESULT PackHsl(const Hsl& hsl);
Hsl UnpackHsl(LRESULT packed);
// Swatch: lParam the colour.
constexpr UINT kSwatchSetColour = WM_USER + 20;
constexpr UINT kSwatchGetColour = WM_USER + 21;

// The control classes (colour_grid.cpp, colour_field.cpp).
void RegisterGridClasses();
void RegisterFieldClasses();

}  // namespace kv::commdlg
