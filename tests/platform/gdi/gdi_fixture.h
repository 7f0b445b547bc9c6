// A booted GDI on a 64 x 48 screen with a DC over all of it, for the GDI tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "base/platform.h"
#include "gdi/gdi.h"

namespace kv::gdi::testing {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// COLORREF of a screen pixel (the surface holds 0x00RRGGBB).
inline COLORREF ColourAt(const Surface& s, int x, int y) {
  std::uint32_t p = s.Pixel(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Font sources that lack the Tahoma-metric face, as on a machine without fonts-wine, where
// fontconfig is asked.
inline FontSources WithoutMetricFace() {
  FontSources sources;
  sources.metricRegular = "/nonexistent/tahoma.ttf";
  sources.metricBold = "/nonexistent/tahomabd.ttf";
  sources.modules = KV_FONT_MODULES;
  return sources;
}

class GdiTest : public ::testing::Test {
 protected:
  explicit GdiTest(FontSources fonts = {}) : gdi_(platform_, kWidth, kHeight, 16, fonts) {
    platform_.gdi = &gdi_;
    SetCurrentPlatform(&platform_);
    dc_ = gdi_.CreateWindowDc(nullptr, 0, 0, Region(Rect{0, 0, kWidth, kHeight}));
  }
  ~GdiTest() override {
    gdi_.DeleteWindowDc(dc_);
    SetCurrentPlatform(nullptr);
  }

  void Clear(COLORREF colour) {
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  COLORREF At(int x, int y) { return ColourAt(gdi_.screen(), x, y); }
  std::size_t Live(HandleKind kind) const { return platform_.handles.Live(kind); }

  Platform platform_;
  Gdi gdi_;
  HDC dc_ = nullptr;
};

}  // namespace kv::gdi::testing
