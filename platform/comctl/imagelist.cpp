// Image lists. An icon added to a list is copied into it, scaled to the list's size; a list
// without a mask has nowhere to keep the icon's transparency, so those pixels take the list's
// background colour as the icon goes in (black when it has none: an empty bitmap), as the
// real control's colour bitmap does.
#include <algorithm>
#include <memory>
#include <utility>

#include "comctl/comctl.h"
#include "gdi/gdi.h"

namespace kv::comctl {

namespace {

constexpr int kMaxSide = 256;
// Enough for every icon a program could show; keeps a runaway loop from eating memory.
constexpr int kMaxImages = 4096;
constexpr std::uint32_t kOpaque = 0xFF000000;

bool Opaque(std::uint32_t argb) {
  return (argb & kOpaque) != 0;
}

std::uint32_t ArgbOf(COLORREF c) {
  return kOpaque | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

COLORREF ColourOf(std::uint32_t argb) {
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

HandleTable<ImageList>* Table() {
  Comctl* c = Current();
  return c != nullptr ? &c->imageLists() : nullptr;
}

ImageList* Find(HIMAGELIST list) {
  HandleTable<ImageList>* table = Table();
  ImageList* found = table != nullptr ? table->Get(FromHandle(list)) : nullptr;
  if (found == nullptr) SetError(ERROR_INVALID_HANDLE);
  return found;
}

// The icon's pixels at the list's size (nearest neighbour), its transparency resolved as the
// list can keep it.
std::vector<std::uint32_t> CopyIcon(const ImageList& list, const gdi::Image& icon) {
  std::uint32_t fill = list.background == CLR_NONE ? kOpaque : ArgbOf(list.background);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(list.cx) * list.cy);
  for (int y = 0; y < list.cy; ++y) {
    int sy = y * icon.height / list.cy;
    for (int x = 0; x < list.cx; ++x) {
      int sx = x * icon.width / list.cx;
      std::uint32_t p = icon.argb[static_cast<std::size_t>(sy) * icon.width + sx];
      if (!Opaque(p)) p = list.HasMask() ? 0 : fill;
      out[static_cast<std::size_t>(y) * list.cx + x] = p;
    }
  }
  return out;
}

bool UsableIcon(const gdi::Image* icon) {
  return icon != nullptr && icon->width > 0 && icon->height > 0 &&
         icon->argb.size() >= static_cast<std::size_t>(icon->width) * icon->height;
}

void FillRun(HDC dc, int x0, int x1, int y, std::uint32_t argb) {
  RECT r{x0, y, x1, y + 1};
  SetBkColor(dc, ColourOf(argb));
  ExtTextOutW(dc, x0, y, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// Draws one row of pixels as runs of one colour. Transparent pixels show behind, or are left
// alone when behind is transparent too.
void DrawRow(HDC dc, const std::uint32_t* row, int cx, int x, int y, std::uint32_t behind) {
  auto colourAt = [&](int i) { return Opaque(row[i]) ? row[i] : behind; };
  int start = 0;
  while (start < cx) {
    std::uint32_t p = colourAt(start);
    int end = start + 1;
    while (end < cx && colourAt(end) == p)
      ++end;
    if (Opaque(p)) FillRun(dc, x + start, x + end, y, p);
    start = end;
  }
}

}  // namespace

}  // namespace kv::comctl

using kv::comctl::ImageList;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  kv::HandleTable<ImageList>* table = kv::comctl::Table();
  if (table == nullptr) return nullptr;
  if (cx < 1 || cy < 1 || cx > kv::comctl::kMaxSide || cy > kv::comctl::kMaxSide) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_unique<ImageList>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  // The images' vector grows by itself; grow has nothing to add.
  list->images.reserve(static_cast<std::size_t>(std::clamp(initial, 0, kv::comctl::kMaxImages)));
  std::uint64_t handle = table->Add(std::move(list));
  if (handle == 0) kv::SetError(ERROR_NOT_ENOUGH_MEMORY);
  return kv::ToHandle<HIMAGELIST>(handle);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  kv::HandleTable<ImageList>* table = kv::comctl::Table();
  if (table == nullptr || table->Remove(kv::FromHandle(list)) == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  const ImageList* found = kv::comctl::Find(list);
  return found != nullptr ? static_cast<int>(found->images.size()) : 0;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour) {
  ImageList* found = kv::comctl::Find(list);
  if (found == nullptr) return CLR_NONE;
  return std::exchange(found->background, colour);
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
  const ImageList* found = kv::comctl::Find(list);
  return found != nullptr ? found->background : CLR_NONE;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  ImageList* found = kv::comctl::Find(list);
  if (found == nullptr) return -1;
  kv::gdi::Gdi* gdi = kv::gdi::Current();
  const kv::gdi::Image* image = gdi != nullptr ? gdi->IconImage(icon) : nullptr;
  int count = static_cast<int>(found->images.size());
  bool append = index == -1;
  if (!kv::comctl::UsableIcon(image) || (append && count >= kv::comctl::kMaxImages) ||
      (!append && (index < 0 || index >= count))) {
    kv::SetError(image == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::vector<std::uint32_t> pixels = kv::comctl::CopyIcon(*found, *image);
  if (append) {
    found->images.push_back(std::move(pixels));
    return count;
  }
  found->images[static_cast<std::size_t>(index)] = std::move(pixels);
  return index;
}

// Transparent pixels (there are some only in a list with a mask) show what is under them,
// unless ILD_NORMAL asks for the list's background colour behind the image.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  const ImageList* found = kv::comctl::Find(list);
  if (found == nullptr) return FALSE;
  if (index < 0 || index >= static_cast<int>(found->images.size())) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  COLORREF previous = SetBkColor(dc, 0);
  if (previous == CLR_INVALID) return FALSE;
  bool keepTransparent = (style & ILD_TRANSPARENT) != 0 || found->background == CLR_NONE;
  std::uint32_t behind = keepTransparent ? 0 : kv::comctl::ArgbOf(found->background);
  const std::vector<std::uint32_t>& pixels = found->images[static_cast<std::size_t>(index)];
  for (int row = 0; row < found->cy; ++row) {
    kv::comctl::DrawRow(dc, pixels.data() + static_cast<std::size_t>(row) * found->cx, found->cx, x,
                        y + row, behind);
  }
  SetBkColor(dc, previous);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  const ImageList* found = kv::comctl::Find(list);
  if (found == nullptr) return FALSE;
  if (cx == nullptr || cy == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *cx = found->cx;
  *cy = found->cy;
  return TRUE;
}
