// GetSystemInfo, GetVersionExW, GlobalMemoryStatus and GetStoreInformation: the device's
// processor, version, memory and object store in the CE records. Each call asks the device
// afresh, as the pages that show them refresh on a timer.
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/platform.h"
#include "device/device.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"
#include "windows.h"

namespace {

// The step in which CE, like Win32, reserves address space.
constexpr DWORD kAllocationGranularity = 0x10000;

const kv::Device* CurrentDevice() {
  const kv::Platform* platform = kv::CurrentPlatform();
  return platform != nullptr ? platform->device : nullptr;
}

// Without a device the record holds the CE "unknown" values.
kv::SystemFacts SystemFactsNow() {
  const kv::Device* device = CurrentDevice();
  return device != nullptr ? device->System() : kv::SystemFacts{};
}

// One bit per processor, as many as the mask holds.
DWORD_PTR ProcessorMask(std::uint32_t processors) {
  constexpr std::uint32_t kBits = sizeof(DWORD_PTR) * 8;
  if (processors >= kBits) return ~DWORD_PTR{0};
  return (DWORD_PTR{1} << processors) - 1;
}

LPVOID Address(std::uint64_t value) {
  return reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(value));
}

// The share of physical memory in use, in whole percent.
DWORD MemoryLoad(std::uint64_t total, std::uint64_t available) {
  if (total == 0) return 0;
  const std::uint64_t used = available < total ? total - available : 0;
  return static_cast<DWORD>(
      std::lround(100.0 * static_cast<double>(used) / static_cast<double>(total)));
}

}  // namespace

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) return;
  const kv::SystemFacts facts = SystemFactsNow();
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = facts.processorArchitecture;
  info->dwPageSize = facts.pageSize;
  info->lpMinimumApplicationAddress = Address(facts.minimumApplicationAddress);
  info->lpMaximumApplicationAddress = Address(facts.maximumApplicationAddress);
  info->dwActiveProcessorMask = ProcessorMask(facts.numberOfProcessors);
  info->dwNumberOfProcessors = facts.numberOfProcessors;
  info->dwProcessorType = facts.processorType;
  info->dwAllocationGranularity = kAllocationGranularity;
  info->wProcessorLevel = facts.processorLevel;
  info->wProcessorRevision = facts.processorRevision;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const kv::SystemFacts facts = SystemFactsNow();
  *info = OSVERSIONINFOW{};
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  info->dwMajorVersion = facts.majorVersion;
  info->dwMinorVersion = facts.minorVersion;
  info->dwBuildNumber = facts.buildNumber;
  info->dwPlatformId = VER_PLATFORM_WIN32_CE;
  return TRUE;
}

// CE has no page file, so its fields stay 0. Without a device every count is 0.
void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (status == nullptr) return;
  const kv::Device* device = CurrentDevice();
  const kv::MemoryFacts memory = device != nullptr ? device->Memory() : kv::MemoryFacts{};
  *status = MEMORYSTATUS{};
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwMemoryLoad = MemoryLoad(memory.totalPhys, memory.availPhys);
  status->dwTotalPhys = memory.totalPhys;
  status->dwAvailPhys = memory.availPhys;
  status->dwTotalVirtual = memory.totalVirtual;
  status->dwAvailVirtual = memory.availVirtual;
}

BOOL GetStoreInformation(LPSTORE_INFORMATION info) {
  if (info == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const kv::Device* device = CurrentDevice();
  kv::kernel::Kernel* kernel = kv::kernel::Current();
  if (device == nullptr || kernel == nullptr) {
    kv::SetError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const std::optional<kv::StoreFacts> store = device->ObjectStore(kernel->fs().rootRealPath());
  if (!store) {
    kv::SetError(ERROR_READ_FAULT);
    return FALSE;
  }
  info->dwStoreSize = store->storeSize;
  info->dwFreeSize = store->freeSize;
  return TRUE;
}
