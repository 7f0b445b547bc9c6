// The picker's colour model: RGB to hue, saturation and luminance and back, and the basic
// colours it offers.
#include <algorithm>
#include <cmath>

#include "commdlg/commdlg.h"

namespace kv::commdlg {

namespace {

// One channel of an HSL colour, t being the hue shifted for that channel, in turns.
double Channel(double p, double q, double t) {
  t -= std::floor(t);
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

BYTE ToByte(double v) {
  return static_cast<BYTE>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

}  // namespace

// Rows from pale to dark across seven hues, and a column of greys from white to black.
const std::array<COLORREF, kBasicCount> kBasicColours{
    RGB(255, 170, 170), RGB(255, 212, 170), RGB(255, 255, 170), RGB(170, 255, 170),
    RGB(170, 255, 255), RGB(170, 170, 255), RGB(212, 170, 255), RGB(255, 255, 255),
    RGB(255, 85, 85),   RGB(255, 170, 85),  RGB(255, 255, 85),  RGB(85, 255, 85),
    RGB(85, 255, 255),  RGB(85, 85, 255),   RGB(170, 85, 255),  RGB(192, 192, 192),
    RGB(255, 0, 0),     RGB(255, 128, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),
    RGB(0, 255, 255),   RGB(0, 0, 255),     RGB(128, 0, 255),   RGB(160, 160, 160),
    RGB(191, 64, 64),   RGB(191, 128, 64),  RGB(191, 191, 64),  RGB(64, 191, 64),
    RGB(64, 191, 191),  RGB(64, 64, 191),   RGB(128, 64, 191),  RGB(128, 128, 128),
    RGB(170, 0, 0),     RGB(170, 85, 0),    RGB(170, 170, 0),   RGB(0, 170, 0),
    RGB(0, 170, 170),   RGB(0, 0, 170),     RGB(85, 0, 170),    RGB(64, 64, 64),
    RGB(85, 0, 0),      RGB(85, 42, 0),     RGB(85, 85, 0),     RGB(0, 85, 0),
    RGB(0, 85, 85),     RGB(0, 0, 85),      RGB(42, 0, 85),     RGB(0, 0, 0),
};

Hsl ToHsl(COLORREF colour, int greyHue) {
  double r = GetRValue(colour) / 255.0, g = GetGValue(colour) / 255.0,
         b = GetBValue(colour) / 255.0;
  double high = std::max({r, g, b}), low = std::min({r, g, b});
  double lum = (high + low) / 2;
  Hsl out;
  out.lum = static_cast<int>(std::lround(lum * kHslMax));
  double range = high - low;
  if (range <= 0) {
    out.hue = std::clamp(greyHue, 0, kHueSteps - 1);
    return out;
  }
  double sat = lum <= 0.5 ? range / (high + low) : range / (2 - high - low);
  out.sat = static_cast<int>(std::lround(sat * kHslMax));
  double hue = high == r ? (g - b) / range : high == g ? 2 + (b - r) / range : 4 + (r - g) / range;
  hue /= 6;
  hue -= std::floor(hue);
  out.hue = static_cast<int>(std::lround(hue * kHueSteps)) % kHueSteps;
  return out;
}

COLORREF FromHsl(const Hsl& hsl) {
  double h = std::clamp(hsl.hue, 0, kHueSteps - 1) / static_cast<double>(kHueSteps);
  double s = std::clamp(hsl.sat, 0, kHslMax) / static_cast<double>(kHslMax);
  double l = std::clamp(hsl.lum, 0, kHslMax) / static_cast<double>(kHslMax);
  if (s <= 0) return RGB(ToByte(l), ToByte(l), ToByte(l));
  double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  double p = 2 * l - q;
  return RGB(ToByte(Channel(p, q, h + 1.0 / 3)), ToByte(Channel(p, q, h)),
             ToByte(Channel(p, q, h - 1.0 / 3)));
}

LRESULT PackHsl(const Hsl& hsl) {
  return static_cast<LRESULT>(static_cast<std::uint64_t>(static_cast<WORD>(hsl.hue)) |
                              (static_cast<std::uint64_t>(static_cast<WORD>(hsl.sat)) << 16) |
                              (static_cast<std::uint64_t>(static_cast<WORD>(hsl.lum)) << 32));
}

Hsl UnpackHsl(LRESULT packed) {
  auto bits = static_cast<std::uint64_t>(packed);
  return {static_cast<int>(bits & 0xFFFF), static_cast<int>((bits >> 16) & 0xFFFF),
          static_cast<int>((bits >> 32) & 0xFFFF)};
}

}  // namespace kv::commdlg
