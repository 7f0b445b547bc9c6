// Clipped drawing into the screen for one DC call: takes the DC's client coordinates, shifts
// them by its origin and writes only inside its clip region and the surface. Every write is
// bounded by those rectangles, whatever the coordinates asked for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "gdi/gdi.h"

namespace kv::gdi {

struct Dc;
struct Glyph;

// Coordinates far outside any screen are held at +-kFar as they come in, so the arithmetic on
// them (widths, centring, origins) cannot overflow.
constexpr long long kFar = 1 << 28;
inline int Held(long long v) {
  return static_cast<int>(std::clamp(v, -kFar, kFar));
}
inline Rect Held(const RECT& r) {
  return {Held(r.left), Held(r.top), Held(r.right), Held(r.bottom)};
}

// How DrawImage treats an image's pixels.
enum class ImageMode {
  Blend,   // alpha-blended onto the screen: transparent pixels leave it alone
  Opaque,  // the colour bits only, alpha ignored
  Mask,    // black where the image is opaque, the screen left alone elsewhere
};

class Canvas {
 public:
  // Marks the surface dirty: every drawing call counts as a change.
  Canvas(Surface& surface, const Dc& dc);

  // Narrows the clip to a client rectangle.
  void Restrict(const Rect& client);
  // The clip's bounds in client coordinates.
  Rect ClientBounds() const;

  void Fill(const Rect& client, std::uint32_t pixel);
  bool Plot(int x, int y, std::uint32_t pixel);
  void Invert(int x, int y);
  // A glyph with its pen position at (x, baseline), blended in pixel's colour.
  void DrawGlyph(const Glyph& glyph, int x, int baseline, std::uint32_t pixel);
  // image scaled (nearest neighbour) to fill dest.
  void DrawImage(const Image& image, const Rect& dest, ImageMode mode);

 private:
  Rect ToDevice(const Rect& client) const;
  std::uint32_t* At(int deviceX, int deviceY);
  bool Visible(int deviceX, int deviceY) const;

  // The parts of the clip inside the limit, visited without building a list: drawing calls are
  // many and their clips small.
  template <class Visit>
  void ForEachClip(const Rect& within, Visit visit) const {
    const Rect bounded = limit_.Intersect(within);
    if (bounded.Empty()) return;
    for (const Rect& r : *clip_) {
      const Rect area = r.Intersect(bounded);
      if (!area.Empty()) visit(area);
    }
  }

  Surface& surface_;
  int originX_;
  int originY_;
  const std::vector<Rect>* clip_;  // the DC's, device pixels, not overlapping
  Rect limit_;                     // the surface, narrowed by Restrict
};

}  // namespace kv::gdi
