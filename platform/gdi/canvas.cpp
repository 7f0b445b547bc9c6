#include "gdi/canvas.h"

#include <algorithm>
#include <cstring>

#include "gdi/fonts.h"
#include "gdi/gdi_impl.h"

namespace kv::gdi {

namespace {

int Shift(int value, int by) {
  return Held(static_cast<long long>(value) + by);
}

std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, unsigned alpha) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    unsigned d = (dst >> shift) & 0xFF;
    unsigned s = (src >> shift) & 0xFF;
    out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

// Nearest-neighbour source index of destination offset i in a span of n scaled from size.
int SourceIndex(long long i, long long n, int size) {
  return static_cast<int>(std::min<long long>(i * size / n, size - 1));
}

}  // namespace

Canvas::Canvas(Surface& surface, const Dc& dc)
    : surface_(surface),
      originX_(dc.originX),
      originY_(dc.originY),
      clip_(&dc.clip.rects()),
      limit_{0, 0, surface.width(), surface.height()} {
  surface_.dirty = true;
}

Rect Canvas::ToDevice(const Rect& client) const {
  return {Shift(client.left, originX_), Shift(client.top, originY_), Shift(client.right, originX_),
          Shift(client.bottom, originY_)};
}

void Canvas::Restrict(const Rect& client) {
  limit_ = limit_.Intersect(ToDevice(client));
}

Rect Canvas::ClientBounds() const {
  Rect bounds;
  ForEachClip(limit_, [&](const Rect& area) { bounds = bounds.Union(area); });
  return bounds.Offset(-originX_, -originY_);
}

std::uint32_t* Canvas::At(int deviceX, int deviceY) {
  return surface_.pixels() + static_cast<std::ptrdiff_t>(deviceY) * surface_.width() + deviceX;
}

bool Canvas::Visible(int deviceX, int deviceY) const {
  return limit_.Contains(deviceX, deviceY) &&
         std::any_of(clip_->begin(), clip_->end(),
                     [&](const Rect& r) { return r.Contains(deviceX, deviceY); });
}

void Canvas::Fill(const Rect& client, std::uint32_t pixel) {
  ForEachClip(ToDevice(client), [&](const Rect& area) {
    // The first row pixel by pixel, the others copied from it: a copy moves whole cache lines.
    std::uint32_t* first = At(area.left, area.top);
    const auto width = static_cast<std::size_t>(area.Width());
    std::fill_n(first, width, pixel);
    for (int y = area.top + 1; y < area.bottom; ++y)
      std::memcpy(At(area.left, y), first, width * sizeof pixel);
  });
}

bool Canvas::Plot(int x, int y, std::uint32_t pixel) {
  int dx = Shift(x, originX_);
  int dy = Shift(y, originY_);
  if (!Visible(dx, dy)) return false;
  *At(dx, dy) = pixel;
  return true;
}

void Canvas::Invert(int x, int y) {
  int dx = Shift(x, originX_);
  int dy = Shift(y, originY_);
  if (Visible(dx, dy)) *At(dx, dy) ^= 0xFFFFFF;
}

void Canvas::DrawGlyph(const Glyph& glyph, int x, int baseline, std::uint32_t pixel) {
  if (glyph.coverage.empty()) return;
  int left = Shift(Shift(x, glyph.left), originX_);
  int top = Shift(Shift(baseline, -glyph.top), originY_);
  Rect box{left, top, Shift(left, glyph.width), Shift(top, glyph.rows)};
  ForEachClip(box, [&](const Rect& area) {
    for (int y = area.top; y < area.bottom; ++y) {
      const std::uint8_t* row =
          glyph.coverage.data() + static_cast<std::ptrdiff_t>(y - box.top) * glyph.width;
      std::uint32_t* out = At(0, y);
      for (int px = area.left; px < area.right; ++px) {
        unsigned alpha = row[px - box.left];
        if (alpha != 0) out[px] = alpha == 255 ? pixel : Blend(out[px], pixel, alpha);
      }
    }
  });
}

void Canvas::DrawImage(const Image& image, const Rect& dest, ImageMode mode) {
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != static_cast<std::size_t>(image.width) * image.height) {
    return;
  }
  Rect device = ToDevice(dest);
  if (device.Empty()) return;
  ForEachClip(device, [&](const Rect& area) {
    for (int y = area.top; y < area.bottom; ++y) {
      int sy = SourceIndex(y - device.top, device.Height(), image.height);
      const std::uint32_t* src = image.argb.data() + static_cast<std::ptrdiff_t>(sy) * image.width;
      std::uint32_t* out = At(0, y);
      for (int x = area.left; x < area.right; ++x) {
        std::uint32_t argb = src[SourceIndex(x - device.left, device.Width(), image.width)];
        unsigned alpha = argb >> 24;
        if (mode == ImageMode::Opaque) {
          out[x] = argb & 0xFFFFFF;
        } else if (mode == ImageMode::Mask) {
          if (alpha != 0) out[x] = 0;
        } else if (alpha != 0) {
          out[x] = alpha == 255 ? argb & 0xFFFFFF : Blend(out[x], argb & 0xFFFFFF, alpha);
        }
      }
    }
  });
}

}  // namespace kv::gdi
