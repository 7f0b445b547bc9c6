// Rectangles and rectangle lists (regions) in device pixels. Used for update regions and for
// the clipping of device contexts to what of a window is visible.
#pragma once

#include <algorithm>
#include <vector>

namespace kv {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    if (r.Empty()) return {};
    return r;
  }
  Rect Union(const Rect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  bool operator==(const Rect&) const = default;
};

// A set of non-overlapping rectangles.
class Region {
 public:
  Region() = default;
  explicit Region(const Rect& r) {
    if (!r.Empty()) rects_.push_back(r);
  }
  const std::vector<Rect>& rects() const { return rects_; }
  bool Empty() const { return rects_.empty(); }
  Rect Bounds() const {
    Rect b;
    for (const auto& r : rects_)
      b = b.Union(r);
    return b;
  }

  // Both leave the list alone (and allocate nothing) when the rectangle changes nothing: most
  // windows overlap nothing, and regions are cut and grown for every window on every paint.
  void Subtract(const Rect& cut) {
    if (cut.Empty() || !Overlaps(cut)) return;
    std::vector<Rect> out;
    out.reserve(rects_.size() + 4);
    for (const Rect& r : rects_) {
      Rect i = r.Intersect(cut);
      if (i.Empty()) {
        out.push_back(r);
        continue;
      }
      if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
      if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
      if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
      if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    rects_ = std::move(out);
  }
  void Intersect(const Rect& clip) {
    std::vector<Rect> out;
    for (const Rect& r : rects_) {
      Rect i = r.Intersect(clip);
      if (!i.Empty()) out.push_back(i);
    }
    rects_ = std::move(out);
  }
  void Add(const Rect& r) {
    if (r.Empty()) return;
    if (!Overlaps(r)) {
      rects_.push_back(r);
      return;
    }
    Region piece(r);
    for (const Rect& have : rects_)
      piece.Subtract(have);
    rects_.insert(rects_.end(), piece.rects_.begin(), piece.rects_.end());
  }
  void Offset(int dx, int dy) {
    for (auto& r : rects_)
      r = r.Offset(dx, dy);
  }

 private:
  bool Overlaps(const Rect& r) const {
    return std::any_of(rects_.begin(), rects_.end(),
                       [&](const Rect& have) { return !have.Intersect(r).Empty(); });
  }

  std::vector<Rect> rects_;
};

}  // namespace kv
