// Drawing and destroying icons.
#include "gdi/canvas.h"
#include "gdi/gdi_impl.h"

using kv::FromHandle;
using kv::SetError;
using kv::gdi::Canvas;
using kv::gdi::DcRef;
using kv::gdi::FindDc;
using kv::gdi::ImageMode;

namespace {

struct ModeForFlags {
  UINT flags;
  ImageMode mode;
};

constexpr ModeForFlags kModes[] = {
    {DI_NORMAL, ImageMode::Blend},
    {DI_IMAGE, ImageMode::Opaque},
    {DI_MASK, ImageMode::Mask},
};

const ModeForFlags* ModeFor(UINT flags) {
  for (const auto& m : kModes) {
    if ((flags & DI_NORMAL) == m.flags) return &m;
  }
  return nullptr;
}

}  // namespace

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker,
                UINT flags) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  const kv::gdi::Icon* found = target.state->icons.Get(FromHandle(icon));
  if (found == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const ModeForFlags* mode = ModeFor(flags);
  if (mode == nullptr || cx < 0 || cy < 0) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const kv::gdi::Brush* background = nullptr;
  if (flicker != nullptr) {
    background = kv::gdi::FindBrush(*target.state, flicker);
    if (background == nullptr) return FALSE;
  }
  const kv::gdi::Image& image = found->image;
  long long width = cx != 0 ? cx : image.width;
  long long height = cy != 0 ? cy : image.height;
  kv::Rect dest{kv::gdi::Held(x), kv::gdi::Held(y), kv::gdi::Held(x + width),
                kv::gdi::Held(y + height)};
  Canvas canvas(target.state->screen, *target.dc);
  if (background != nullptr && !background->hollow) canvas.Fill(dest, background->pixel);
  canvas.DrawImage(image, dest, mode->mode);
  return TRUE;
}

BOOL DestroyIcon(HICON icon) {
  kv::gdi::Gdi::State* state = kv::gdi::CurrentState();
  if (state == nullptr || state->icons.Remove(FromHandle(icon)) == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
