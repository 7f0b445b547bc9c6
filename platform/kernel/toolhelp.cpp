// CreateToolhelp32Snapshot, Process32First, Process32Next, CloseToolhelp32Snapshot,
// OpenProcess and TerminateProcess over the device's process list.
#include "kernel/toolhelp.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "kernel/kernel.h"
#include "kernel/objects.h"
#include "tlhelp32.h"
#include "windows.h"

namespace kv::kernel {

ProcessTable::ProcessTable(Platform& platform, KernelObjects& objects)
    : snapshots_(HandleKind::Snapshot, &platform.handles),
      processes_(HandleKind::Process, &platform.handles) {
  objects.SetCloser(HandleKind::Snapshot,
                    [this](std::uint64_t h) { return snapshots_.Remove(h) != nullptr; });
  objects.SetCloser(HandleKind::Process,
                    [this](std::uint64_t h) { return processes_.Remove(h) != nullptr; });
}

bool NumberSet::Contains(std::uint32_t n) const {
  const auto page = pages_.find(n / kBitsPerPage);
  if (page == pages_.end()) return false;
  const std::uint32_t bit = n % kBitsPerPage;
  return ((page->second[bit / 64] >> (bit % 64)) & 1) != 0;
}

void NumberSet::Insert(std::uint32_t n) {
  const std::uint32_t bit = n % kBitsPerPage;
  pages_[n / kBitsPerPage][bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void NumberSet::Erase(std::uint32_t n) {
  const auto page = pages_.find(n / kBitsPerPage);
  if (page == pages_.end()) return;
  const std::uint32_t bit = n % kBitsPerPage;
  page->second[bit / 64] &= ~(std::uint64_t{1} << (bit % 64));
  if (std::all_of(page->second.begin(), page->second.end(), [](std::uint64_t w) { return w == 0; }))
    pages_.erase(page);
}

std::shared_ptr<const std::vector<ProcessInfo>> ProcessTable::Snapshot(const Device& device) {
  ProcessList list = device.Processes();
  const std::uint32_t pass = ++pass_;
  for (const ProcessInfo& p : list.processes)
    Remember(p, pass, list.processes);
  // Only a whole list tells that a number it lacks has ended.
  if (list.complete) {
    std::erase_if(listed_, [this, pass](const auto& entry) {
      if (entry.second.pass == pass) return false;
      gone_.Insert(entry.first);
      return true;
    });
    if (listed_.bucket_count() > 4 * listed_.size() + 64) listed_.rehash(0);
  }
  GiveBackAfterALongList(list.processes.size());
  return std::make_shared<const std::vector<ProcessInfo>>(std::move(list.processes));
}

void ProcessTable::GiveBackAfterALongList(std::size_t listed) {
  // The memory a long list took (its snapshot, the list's rows, the tables above) is free once
  // a short list has replaced it, but the allocator keeps it for the next long one. Given back
  // when the list is far shorter than the longest since the last time: a few such moments a
  // run, never one a refresh.
  constexpr std::size_t kWorthGivingBack = 2000;
  if (longest_ > 2 * listed && longest_ - listed >= kWorthGivingBack) {
    malloc_trim(0);
    longest_ = listed;
  }
  longest_ = std::max(longest_, listed);
}

void ProcessTable::Remember(const ProcessInfo& process, std::uint32_t pass,
                            const std::vector<ProcessInfo>& list) {
  const auto [it, first] = listed_.try_emplace(process.id);
  Listed& listed = it->second;
  if (first) {
    listed.identity = process.identity;
    // A number that left an earlier list belongs to a later process now.
    listed.reused = gone_.Contains(process.id);
    if (listed.reused) gone_.Erase(process.id);
  } else if (Reparented(listed.identity, process.identity, list)) {
    listed.identity.parent = process.identity.parent;
  } else if (listed.identity != process.identity) {
    listed.reused = true;
  }
  listed.pass = pass;
}

bool ProcessTable::Reparented(const ProcessIdentity& before, const ProcessIdentity& now,
                              const std::vector<ProcessInfo>& list) {
  if (before.parent == now.parent || before.startTime != now.startTime ||
      before.kernelName != now.kernelName)
    return false;
  // A parent starts before its child; a process under the old parent's number that started
  // later is another one, which took the number after the parent ended.
  return std::none_of(list.begin(), list.end(), [&](const ProcessInfo& p) {
    return p.id == before.parent && p.identity.startTime <= before.startTime;
  });
}

std::optional<ProcessIdentity> ProcessTable::IdentityToOpen(std::uint32_t id) const {
  const auto it = listed_.find(id);
  if (it == listed_.end() || it->second.reused) return std::nullopt;
  return it->second.identity;
}

bool ProcessTable::CloseProgram() const {
  if (!programCloser_) return false;
  programCloser_();
  return true;
}

}  // namespace kv::kernel

namespace {

using kv::kernel::ProcessTable;
using kv::kernel::SnapshotObject;

ProcessTable* Table() {
  kv::kernel::Kernel* kernel = kv::kernel::Current();
  return kernel != nullptr ? &kernel->processes() : nullptr;
}

// Writes the name into the record's field: ASCII as it stands, anything else through the
// converter, which shows ill-formed bytes as U+FFFD; cut to the field without splitting a pair.
void CopyName(std::string_view name, WCHAR (&out)[MAX_PATH]) {
  constexpr std::size_t kRoom = MAX_PATH - 1;
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::size_t length = 0;
  if (ascii) {
    length = std::min(name.size(), kRoom);
    std::copy_n(name.begin(), length, out);
  } else {
    const std::u16string wide = kv::ToUtf16(name);
    length = std::min(wide.size(), kRoom);
    if (length == kRoom && length < wide.size() && wide[length - 1] >= 0xD800 &&
        wide[length - 1] <= 0xDBFF)
      --length;
    std::copy_n(wide.begin(), length, out);
  }
  out[length] = 0;
}

BOOL ReadEntry(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first) {
  ProcessTable* table = Table();
  SnapshotObject* s = table != nullptr ? table->snapshots().Get(kv::FromHandle(snapshot)) : nullptr;
  if (s == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (entry == nullptr || entry->dwSize != sizeof(PROCESSENTRY32)) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (first) s->next = 0;
  if (s->next >= s->processes->size()) {
    kv::SetError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const kv::ProcessInfo& p = (*s->processes)[s->next++];
  std::memset(entry, 0, sizeof *entry);
  entry->dwSize = sizeof(PROCESSENTRY32);
  entry->cntUsage = 1;
  entry->th32ProcessID = p.id;
  entry->cntThreads = p.threads;
  CopyName(p.name, entry->szExeFile);
  return TRUE;
}

}  // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  ProcessTable* table = Table();
  const kv::Platform* platform = kv::CurrentPlatform();
  if (table == nullptr || platform->device == nullptr) {
    kv::SetError(ERROR_NOT_READY);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_unique<SnapshotObject>();
  // The platform keeps only processes; other kinds of snapshot hold nothing.
  snapshot->processes = (flags & TH32CS_SNAPPROCESS) != 0
                            ? table->Snapshot(*platform->device)
                            : std::make_shared<const std::vector<kv::ProcessInfo>>();
  const std::uint64_t handle = table->snapshots().Add(std::move(snapshot));
  if (handle == 0) {
    kv::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return kv::ToHandle<HANDLE>(handle);
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) {
  return ReadEntry(snapshot, entry, true);
}

BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) {
  return ReadEntry(snapshot, entry, false);
}

BOOL CloseToolhelp32Snapshot(HANDLE snapshot) {
  ProcessTable* table = Table();
  if (table == nullptr || table->snapshots().Remove(kv::FromHandle(snapshot)) == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  ProcessTable* table = Table();
  kv::Platform* platform = kv::CurrentPlatform();
  if (table == nullptr || platform->device == nullptr) {
    kv::SetError(ERROR_NOT_READY);
    return nullptr;
  }
  // A number no snapshot listed, one listed for two processes, or one whose first process has
  // ended (whatever runs under it now) names no process.
  const auto identity = table->IdentityToOpen(processId);
  auto process = identity ? platform->device->OpenProcess(processId, *identity) : nullptr;
  if (process == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_unique<kv::kernel::ProcessObject>();
  object->process = std::move(process);
  const std::uint64_t handle = table->processes().Add(std::move(object));
  if (handle == 0) {
    kv::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return kv::ToHandle<HANDLE>(handle);
}

BOOL TerminateProcess(HANDLE process, UINT) {
  ProcessTable* table = Table();
  kv::kernel::ProcessObject* p =
      table != nullptr ? table->processes().Get(kv::FromHandle(process)) : nullptr;
  if (p == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const bool ended = p->process->IsCurrent() ? table->CloseProgram() : p->process->Terminate();
  if (!ended) {
    kv::SetError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
