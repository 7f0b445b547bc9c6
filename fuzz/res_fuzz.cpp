// Feeds bytes to the .res loader: indexes them as a module, then reads each resource the way
// the API does, through the index and through resource handles, and parses the kinds with a
// format of their own: string blocks, accelerator tables, icon directories and their images.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "gdi/gdi.h"
#include "kernel/resources.h"
#include "user/accelerators.h"

namespace {

using kv::kernel::ModuleTable;
using kv::kernel::Resource;

LPCWSTR Argument(const kv::kernel::ResourceId& id) {
  return id.isString ? id.text.c_str() : MAKEINTRESOURCE(id.ordinal);
}

void ReadStrings(const ModuleTable&, HINSTANCE, std::span<const std::uint8_t> block) {
  for (unsigned i = 0; i < 16; ++i)
    kv::kernel::StringInBlock(block, i);
}

void ReadAccelerators(const ModuleTable&, HINSTANCE, std::span<const std::uint8_t> data) {
  std::vector<ACCEL> entries;
  kv::user::ParseAcceleratorResource(data.data(), data.size(), entries);
}

void ReadIcons(const ModuleTable& modules, HINSTANCE module, std::span<const std::uint8_t> data) {
  std::vector<kv::kernel::GroupIconEntry> entries;
  if (!kv::kernel::ParseGroupIcon(data, entries)) return;
  for (std::size_t pick :
       {kv::kernel::DefaultIconEntry(entries), kv::kernel::ClosestIconEntry(entries, 16, 16)}) {
    kv::gdi::Image image;
    kv::gdi::DecodeIconImage(modules.Data(module, RT_ICON, MAKEINTRESOURCE(entries[pick].iconId)),
                             image);
  }
}

struct Reader {
  WORD type;
  void (*read)(const ModuleTable&, HINSTANCE, std::span<const std::uint8_t>);
};

constexpr Reader kReaders[] = {
    {6, ReadStrings},       // RT_STRING
    {9, ReadAccelerators},  // RT_ACCELERATOR
    {14, ReadIcons},        // RT_GROUP_ICON
};

// What FindResourceW, LoadResource and LockResource would give must be what the index gives.
void CheckHandles(const ModuleTable& modules, HINSTANCE module, const Resource& r) {
  const Resource* found = modules.Find(module, Argument(r.type), Argument(r.name));
  if (found == nullptr) return;
  HRSRC handle = modules.FindHandle(module, Argument(r.type), Argument(r.name));
  HGLOBAL loaded = modules.DataHandle(module, handle);
  if (modules.FromResourceHandle(module, handle) != found ||
      modules.FromDataHandle(loaded) != found)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::Platform platform;
  ModuleTable modules(platform);
  std::span<const std::uint8_t> bytes(data, size);
  HINSTANCE module = modules.Load(bytes, u"\\fuzz.dll");
  if (module == nullptr) return 0;
  std::vector<Resource> entries;
  kv::kernel::ParseResFile(bytes, entries);
  for (const Resource& r : entries) {
    CheckHandles(modules, module, r);
    for (const Reader& reader : kReaders) {
      if (!r.type.isString && r.type.ordinal == reader.type) reader.read(modules, module, r.data);
    }
  }
  return 0;
}
