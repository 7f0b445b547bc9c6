// The resource entry points of the API, over the module table.
#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "kernel/resources.h"

using kv::kernel::CurrentModules;
using kv::kernel::ModuleTable;
using kv::kernel::Resource;

namespace {

// Strings of a block are numbered from the block's id, 16 to a block.
constexpr UINT kStringsPerBlock = 16;
constexpr UINT kMaxStringId = 0xFFFF;

ModuleTable* Modules() {
  ModuleTable* modules = CurrentModules();
  if (modules == nullptr) kv::SetError(ERROR_INVALID_HANDLE);
  return modules;
}

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  ModuleTable* modules = Modules();
  return modules != nullptr ? modules->FindHandle(module, type, name) : nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  ModuleTable* modules = Modules();
  return modules != nullptr ? modules->DataHandle(module, resource) : nullptr;
}

LPVOID LockResource(HGLOBAL resourceData) {
  ModuleTable* modules = Modules();
  const Resource* r = modules != nullptr ? modules->FromDataHandle(resourceData) : nullptr;
  // The module's bytes are read-only; the API hands them out through a plain pointer.
  return r != nullptr ? const_cast<std::uint8_t*>(r->data.data()) : nullptr;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  ModuleTable* modules = Modules();
  const Resource* r = modules != nullptr ? modules->FromResourceHandle(module, resource) : nullptr;
  return r != nullptr ? static_cast<DWORD>(r->data.size()) : 0;
}

// Resource data is never allocated, so there is nothing to free.
BOOL FreeResource(HGLOBAL) {
  return TRUE;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
  if (buffer == nullptr || capacity < 0) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (capacity > 0) buffer[0] = 0;
  ModuleTable* modules = Modules();
  if (modules == nullptr) return 0;
  if (id > kMaxStringId) {
    kv::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Ordinals travel in pointers, as the API defines them.
  LPCWSTR blockName =
      MAKEINTRESOURCE(id / kStringsPerBlock + 1);
  const Resource* block =
      modules->Find(instance, RT_STRING, blockName);
  if (block == nullptr) return 0;
  std::span<const std::uint8_t> text =
      kv::kernel::StringInBlock(block->data, id % kStringsPerBlock);
  if (text.empty()) {
    kv::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  int length = static_cast<int>(text.size() / sizeof(WCHAR));
  if (capacity == 0) {
    // The caller gets a read-only pointer to the string, which is not terminated in the block.
    auto pointer = reinterpret_cast<LPCWSTR>(text.data());
    std::memcpy(buffer, &pointer, sizeof pointer);
    return length;
  }
  int count = std::min(length, capacity - 1);
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(count) * sizeof(WCHAR));
  buffer[count] = 0;
  return count;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  ModuleTable* modules = Modules();
  if (modules == nullptr) return nullptr;
  HMODULE found = nullptr;
  if (moduleName == nullptr) {
    found = modules->ProgramModule();
  } else {
    std::size_t length = kv::BoundedLength(moduleName, MAX_PATH + 1);
    if (length <= MAX_PATH) found = modules->FindByName({moduleName, length});
  }
  if (found == nullptr) kv::SetError(ERROR_MOD_NOT_FOUND);
  return found;
}
