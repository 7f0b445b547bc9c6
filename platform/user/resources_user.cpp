// Icons from a module's resources: the RT_GROUP_ICON directory names the images, one RT_ICON
// resource each; the one that fits the asked size best is decoded and, if its size differs,
// scaled.
#include <vector>

#include "gdi/gdi.h"
#include "kernel/resources.h"

using kv::gdi::Image;
using kv::kernel::GroupIconEntry;

namespace {

// Icon directories cannot describe a larger image.
constexpr int kMaxIconSize = 256;

// Which image of the group to use, and the size to show it at (0 x 0: its own).
struct IconChoice {
  bool closest = false;  // the entry closest to the size; otherwise LoadIconW's pick
  int width = 0;
  int height = 0;
};

// Nearest neighbour: the icons are pixel art, and their edges stay hard.
Image Scale(const Image& source, int width, int height) {
  Image out;
  out.width = width;
  out.height = height;
  out.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    int sy = y * source.height / height;
    for (int x = 0; x < width; ++x) {
      int sx = x * source.width / width;
      out.argb[static_cast<std::size_t>(y) * width + x] =
          source.argb[static_cast<std::size_t>(sy) * source.width + sx];
    }
  }
  return out;
}

bool IsWhole(const Image& image) {
  return image.width > 0 && image.height > 0 &&
         image.argb.size() ==
             static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

HICON LoadIconResource(HINSTANCE instance, LPCWSTR name, const IconChoice& choice) {
  kv::kernel::ModuleTable* modules = kv::kernel::CurrentModules();
  kv::gdi::Gdi* gdi = kv::gdi::Current();
  if (modules == nullptr || gdi == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const kv::kernel::Resource* group = modules->Find(instance, RT_GROUP_ICON, name);
  if (group == nullptr) return nullptr;
  std::vector<GroupIconEntry> entries;
  if (!kv::kernel::ParseGroupIcon(group->data, entries)) {
    kv::SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::size_t pick = choice.closest
                         ? kv::kernel::ClosestIconEntry(entries, choice.width, choice.height)
                         : kv::kernel::DefaultIconEntry(entries);
  // Ordinals travel in pointers, as the API defines them.
  LPCWSTR iconName = MAKEINTRESOURCE(entries[pick].iconId);
  const kv::kernel::Resource* icon = modules->Find(instance, RT_ICON, iconName);
  if (icon == nullptr) return nullptr;
  Image image;
  if (!kv::gdi::DecodeIconImage(icon->data, image) || !IsWhole(image)) {
    kv::SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  bool resize = choice.width > 0 && (image.width != choice.width || image.height != choice.height);
  int number = IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0;
  return gdi->CreateIconFromImage(resize ? Scale(image, choice.width, choice.height) : image,
                                  number);
}

// LoadImageW's sizes: a zero one is the default size with LR_DEFAULTSIZE, otherwise the other
// one asked for; both zero without LR_DEFAULTSIZE keeps the image's own size.
IconChoice ChoiceForSize(int cx, int cy, UINT flags) {
  bool defaultSize = (flags & LR_DEFAULTSIZE) != 0;
  if (cx == 0 && cy == 0 && !defaultSize) return {};
  int fallback = defaultSize ? kv::kernel::kDefaultIconSize : 0;
  int width = cx != 0 ? cx : (fallback != 0 ? fallback : cy);
  int height = cy != 0 ? cy : (fallback != 0 ? fallback : cx);
  return {true, width, height};
}

}  // namespace

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  constexpr int kSize = kv::kernel::kDefaultIconSize;
  return LoadIconResource(instance, name, {false, kSize, kSize});
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_ICON) {
    kv::SetError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (cx < 0 || cy < 0 || cx > kMaxIconSize || cy > kMaxIconSize) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadIconResource(instance, name, ChoiceForSize(cx, cy, flags));
}
