// Accelerator tables: from RT_ACCELERATOR resources or from the caller's entries.
#include "user/accelerators.h"

#include "kernel/resources.h"
#include "user/user.h"

using kv::user::AcceleratorTable;
using kv::user::User;

namespace kv::user {

namespace {

// An entry of the resource: flags, key, command, padding; all little-endian words.
constexpr std::size_t kResourceEntrySize = 8;
constexpr WORD kLastEntryMark = 0x80;

WORD WordAt(const std::uint8_t* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

}  // namespace

bool ParseAcceleratorResource(const std::uint8_t* data, std::size_t size, std::vector<ACCEL>& out) {
  out.clear();
  if (data == nullptr) return false;
  for (std::size_t pos = 0; size - pos >= kResourceEntrySize; pos += kResourceEntrySize) {
    WORD flags = WordAt(data + pos);
    out.push_back({static_cast<BYTE>(flags & 0xFF & ~kLastEntryMark), WordAt(data + pos + 2),
                   WordAt(data + pos + 4)});
    if ((flags & kLastEntryMark) != 0) break;
  }
  return !out.empty();
}

}  // namespace kv::user

namespace {

HACCEL AddTable(User& user, std::unique_ptr<AcceleratorTable> table) {
  auto handle = kv::ToHandle<HACCEL>(user.accelerators().Add(std::move(table)));
  if (handle == nullptr) kv::SetError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

}  // namespace

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR tableName) {
  User* user = kv::user::Current();
  kv::kernel::ModuleTable* modules = kv::kernel::CurrentModules();
  if (user == nullptr || modules == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const kv::kernel::Resource* r = modules->Find(instance, RT_ACCELERATOR, tableName);
  if (r == nullptr) return nullptr;
  auto table = std::make_unique<AcceleratorTable>();
  if (!kv::user::ParseAcceleratorResource(r->data.data(), r->data.size(), table->entries)) {
    kv::SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return AddTable(*user, std::move(table));
}

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
  User* user = kv::user::Current();
  if (user == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (entries == nullptr || count <= 0) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto table = std::make_unique<AcceleratorTable>();
  table->entries.assign(entries, entries + count);
  return AddTable(*user, std::move(table));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  User* user = kv::user::Current();
  if (user == nullptr || user->accelerators().Remove(kv::FromHandle(table)) == nullptr) {
    kv::SetError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  return TRUE;
}
