// Directory searches (FindFirstFileW, FindNextFileW, FindClose) and GetDiskFreeSpaceExW.
//
// The device's storage cards appear in the root as temporary folders, one per medium the device
// reports, in its order and after the root's real entries. A card's folder stands for the card:
// it hides a real root entry of its name, its space is the card's, and nothing below it is
// served, since the card is the device's to measure, not a host folder to walk into.
//
// CE has no current directory, so a path without a leading backslash starts at the root.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "device/device.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"
#include "kernel/objects.h"

namespace {

using kv::kernel::DirectoryEntry;
using kv::kernel::Kernel;
using kv::kernel::SearchObject;

constexpr DWORD kCardAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;

// A path argument, read no further than a valid path can reach: a longer one is cut at
// MAX_PATH characters, which is refused.
std::u16string_view PathArgument(LPCWSTR path) {
  return {path, kv::BoundedLength(path, MAX_PATH)};
}

std::u16string FromRoot(std::u16string_view path) {
  return path.starts_with(u'\\') ? std::u16string(path) : u"\\" + std::u16string(path);
}

std::u16string_view FirstComponent(std::u16string_view absolute) {
  absolute.remove_prefix(1);
  return absolute.substr(0, absolute.find(u'\\'));
}

BOOL Failed(DWORD error) {
  kv::SetError(error);
  return FALSE;
}

std::vector<kv::StorageMedium> MediaNow(Kernel& kernel) {
  const kv::Device* device = kernel.platform().device;
  return device != nullptr ? device->Media() : std::vector<kv::StorageMedium>{};
}

// The card whose folder the root entry `name` is, if any.
std::optional<kv::StorageMedium> CardNamed(const std::vector<kv::StorageMedium>& media,
                                           std::u16string_view name) {
  for (const kv::StorageMedium& medium : media) {
    if (kv::EqualsNoCase(kv::ToUtf16(medium.name), name)) return medium;
  }
  return std::nullopt;
}

// Whether a case-folded name matches a case-folded pattern, where '*' stands for any run of
// characters and '?' for one. As in DOS patterns, a trailing ".*" also matches a name without
// an extension, so "*.*" finds every name.
bool Matches(std::u16string_view name, std::u16string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*')
    ++p;
  return p == pattern.size() || pattern.substr(p) == u".*";
}

// The entries of one folder that a search with this pattern finds: the real ones in name
// order, then in the root the cards in the device's order. Names too long for the record are
// left out. Fails with the error for a missing folder.
DWORD Search(Kernel& kernel, std::u16string_view path, std::vector<DirectoryEntry>& found) {
  if (path.size() >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
  const std::size_t slash = path.rfind(u'\\');
  const std::u16string folder =
      FromRoot(slash == std::u16string_view::npos ? u"" : path.substr(0, slash));
  const std::u16string pattern =
      kv::FoldCase(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
  const std::vector<kv::StorageMedium> media = MediaNow(kernel);
  const bool inRoot = folder == u"\\";
  // Inside a card's folder the device shows nothing.
  if (!inRoot && CardNamed(media, FirstComponent(folder))) return 0;

  std::vector<DirectoryEntry> entries;
  if (DWORD error = kernel.fs().List(folder, entries)) return error;
  if (inRoot) {
    std::erase_if(entries, [&](const DirectoryEntry& e) { return CardNamed(media, e.name); });
    for (const kv::StorageMedium& medium : media)
      entries.push_back({kv::ToUtf16(medium.name), kCardAttributes});
  }
  for (DirectoryEntry& entry : entries) {
    if (entry.name.size() < MAX_PATH && Matches(kv::FoldCase(entry.name), pattern))
      found.push_back(std::move(entry));
  }
  return 0;
}

FILETIME FileTime(std::uint64_t ticks) {
  return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The host keeps no creation time on every file system, and often no access time (noatime),
// so all three times are the last write.
void Fill(const DirectoryEntry& entry, WIN32_FIND_DATAW& data) {
  data = {};
  data.dwFileAttributes = entry.attributes;
  data.ftCreationTime = data.ftLastAccessTime = data.ftLastWriteTime = FileTime(entry.writeTime);
  data.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
  // Search() keeps only names that fit with their terminator.
  const std::size_t length = std::min<std::size_t>(entry.name.size(), MAX_PATH - 1);
  std::memcpy(data.cFileName, entry.name.data(), length * sizeof(WCHAR));
  data.cFileName[length] = 0;
}

SearchObject* FindSearch(HANDLE search) {
  Kernel* kernel = kv::kernel::Current();
  SearchObject* object =
      kernel != nullptr ? kernel->objects().searches().Get(kv::FromHandle(search)) : nullptr;
  if (object == nullptr) kv::SetError(ERROR_INVALID_HANDLE);
  return object;
}

// The space of the volume a path is on: a card's, or the object store's for any folder of the
// device's own file system.
DWORD SpaceOf(Kernel& kernel, const std::u16string& path, kv::DiskSpace& space) {
  const kv::Device* device = kernel.platform().device;
  if (std::optional<kv::StorageMedium> card = CardNamed(MediaNow(kernel), FirstComponent(path))) {
    std::optional<kv::DiskSpace> measured = device->MediumSpace(*card);
    if (!measured) return ERROR_NOT_READY;
    space = *measured;
    return 0;
  }
  DWORD attributes = 0;
  if (DWORD error = kernel.fs().Attributes(path, attributes))
    return error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
  std::optional<kv::StoreFacts> store =
      device != nullptr ? device->ObjectStore(kernel.fs().rootRealPath()) : std::nullopt;
  if (!store) return ERROR_NOT_READY;
  space = {store->freeSize, store->storeSize, store->freeSize};
  return 0;
}

void Store(PULARGE_INTEGER out, std::uint64_t value) {
  if (out != nullptr) out->QuadPart = value;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  Kernel* kernel = kv::kernel::Current();
  if (pattern == nullptr || data == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_unique<SearchObject>();
  DWORD error = kernel != nullptr ? Search(*kernel, PathArgument(pattern), search->found)
                                  : ERROR_PATH_NOT_FOUND;
  if (error == 0 && search->found.empty()) error = ERROR_FILE_NOT_FOUND;
  if (error != 0) {
    kv::SetError(error);
    return INVALID_HANDLE_VALUE;
  }
  Fill(search->found.front(), *data);
  search->next = 1;
  const std::uint64_t handle = kernel->objects().searches().Add(std::move(search));
  if (handle == 0) {
    kv::SetError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  return kv::ToHandle<HANDLE>(handle);
}

BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) {
  SearchObject* object = FindSearch(search);
  if (object == nullptr) return FALSE;
  if (data == nullptr) return Failed(ERROR_INVALID_PARAMETER);
  if (object->next == object->found.size()) return Failed(ERROR_NO_MORE_FILES);
  Fill(object->found[object->next++], *data);
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  Kernel* kernel = kv::kernel::Current();
  if (kernel == nullptr || kernel->objects().searches().Remove(kv::FromHandle(search)) == nullptr)
    return Failed(ERROR_INVALID_HANDLE);
  return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  Kernel* kernel = kv::kernel::Current();
  if (kernel == nullptr) return Failed(ERROR_NOT_READY);
  const std::u16string path = FromRoot(directory == nullptr ? u"" : PathArgument(directory));
  if (path.size() >= MAX_PATH) return Failed(ERROR_PATH_NOT_FOUND);
  kv::DiskSpace space;
  if (DWORD error = SpaceOf(*kernel, path, space)) return Failed(error);
  Store(freeToCaller, space.freeToCaller);
  Store(total, space.total);
  Store(totalFree, space.totalFree);
  return TRUE;
}
