// The command bar's API: creating and showing it, its bitmaps and its menu bar.
#include "base/text.h"
#include "comctl/command_bar.h"
#include "gdi/gdi.h"

namespace kv::comctl {

namespace {

// The bar behind the handle, with the last error set when there is none.
std::shared_ptr<CommandBar> BarOrError(HWND window) {
  WCHAR name[32];
  int n = GetClassNameW(window, name, 32);
  std::shared_ptr<CommandBar> bar;
  if (n > 0 &&
      EqualsNoCase(std::u16string_view(name, static_cast<std::size_t>(n)), kCommandBarClass))
    bar = BarOf(window);
  if (bar == nullptr) SetError(ERROR_INVALID_WINDOW_HANDLE);
  return bar;
}

// Cuts numImages squares from the left of the bitmap, one after another.
bool CutImages(const gdi::Image& bitmap, int numImages,
               std::vector<std::vector<std::uint32_t>>& out) {
  if (bitmap.width < numImages * kBarImageSize || bitmap.height < kBarImageSize) return false;
  for (int k = 0; k < numImages; ++k) {
    std::vector<std::uint32_t> image(static_cast<std::size_t>(kBarImageSize * kBarImageSize));
    for (int y = 0; y < kBarImageSize; ++y) {
      for (int x = 0; x < kBarImageSize; ++x) {
        std::uint32_t p =
            bitmap.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) +
                        static_cast<std::size_t>(k * kBarImageSize + x)];
        // Silver is the button face: it lets the face show through, as on every toolbar.
        image[static_cast<std::size_t>(y) * kBarImageSize + static_cast<std::size_t>(x)] =
            (p & 0xFFFFFF) == 0xC0C0C0 ? 0 : p;
      }
    }
    out.push_back(std::move(image));
  }
  return true;
}

}  // namespace

}  // namespace kv::comctl

using kv::comctl::BarItem;
using kv::comctl::CommandBar;

// Shown from the start, as programs rely on: a bar built anew on a language switch gets no
// separate show call.
HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id) {
  RECT client;
  if (!GetClientRect(parent, &client)) return nullptr;
  auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
  return CreateWindowExW(0, kv::comctl::kCommandBarClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0,
                         client.right, CMDBAR_HEIGHT, parent, menu, instance, nullptr);
}

BOOL CommandBar_Show(HWND commandBar, BOOL show) {
  if (kv::comctl::BarOrError(commandBar) == nullptr) return FALSE;
  ShowWindow(commandBar, show ? SW_SHOW : SW_HIDE);
  return TRUE;
}

int CommandBar_Height(HWND commandBar) {
  RECT r;
  if (kv::comctl::BarOrError(commandBar) == nullptr || !GetWindowRect(commandBar, &r)) return 0;
  return r.bottom - r.top;
}

int CommandBar_AddBitmap(HWND commandBar, HINSTANCE instance, int idBitmap, int numImages, int cx,
                         int cy) {
  std::shared_ptr<CommandBar> bar = kv::comctl::BarOrError(commandBar);
  if (bar == nullptr) return -1;
  constexpr int kMaxImages = 256;
  if (numImages <= 0 || numImages > kMaxImages || cx != kv::comctl::kBarImageSize ||
      cy != kv::comctl::kBarImageSize) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCE(idBitmap), RT_BITMAP);
  HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (bytes == nullptr) return -1;
  kv::gdi::Image bitmap;
  std::vector<std::vector<std::uint32_t>> images;
  if (!kv::gdi::DecodeBitmap({bytes, SizeofResource(instance, found)}, bitmap) ||
      !kv::comctl::CutImages(bitmap, numImages, images)) {
    kv::SetError(ERROR_INVALID_DATA);
    return -1;
  }
  auto first = static_cast<int>(bar->images.size());
  for (auto& image : images)
    bar->images.push_back(std::move(image));
  InvalidateRect(commandBar, nullptr, FALSE);
  return first;
}

BOOL CommandBar_InsertMenubar(HWND commandBar, HINSTANCE instance, WORD idMenu, WORD button) {
  std::shared_ptr<CommandBar> bar = kv::comctl::BarOrError(commandBar);
  if (bar == nullptr) return FALSE;
  HMENU menu = LoadMenuW(instance, MAKEINTRESOURCE(idMenu));
  if (menu == nullptr) return FALSE;
  BarItem item;
  item.kind = BarItem::Kind::MenuBar;
  item.command = -1;
  item.menu = menu;
  std::size_t at = std::min<std::size_t>(button, bar->items.size());
  bar->items.insert(bar->items.begin() + static_cast<std::ptrdiff_t>(at), item);
  bar->LayOut();
  InvalidateRect(commandBar, nullptr, FALSE);
  return TRUE;
}

HMENU CommandBar_GetMenu(HWND commandBar, WORD button) {
  std::shared_ptr<CommandBar> bar = kv::comctl::BarOrError(commandBar);
  if (bar == nullptr) return nullptr;
  if (button >= bar->items.size() || bar->items[button].kind != BarItem::Kind::MenuBar) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return bar->items[button].menu;
}

BOOL CommandBar_DrawMenuBar(HWND commandBar, WORD button) {
  std::shared_ptr<CommandBar> bar = kv::comctl::BarOrError(commandBar);
  if (bar == nullptr) return FALSE;
  if (button >= bar->items.size() || bar->items[button].kind != BarItem::Kind::MenuBar) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bar->LayOut();
  InvalidateRect(commandBar, nullptr, FALSE);
  return TRUE;
}
