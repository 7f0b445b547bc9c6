// What the running program asks of its own process: the last error, the clock, sleeping, and
// the path of its module.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/clock.h"
#include "kernel/kernel.h"
#include "kernel/resources.h"

DWORD GetLastError() {
  kv::Platform* platform = kv::CurrentPlatform();
  return platform != nullptr ? platform->lastError : ERROR_SUCCESS;
}

void SetLastError(DWORD error) {
  kv::SetError(error);
}

DWORD GetTickCount() {
  kv::Platform* platform = kv::CurrentPlatform();
  if (platform == nullptr || platform->clock == nullptr) return 0;
  // Wraps after 49.7 days, as the device's counter does.
  return static_cast<DWORD>(platform->clock->NowMs());
}

DWORD GetCurrentProcessId() {
  return static_cast<DWORD>(::getpid());
}

void Sleep(DWORD milliseconds) {
  kv::Platform* platform = kv::CurrentPlatform();
  // On a manual clock nobody waits: the time simply passes.
  auto* manual = platform != nullptr ? dynamic_cast<kv::ManualClock*>(platform->clock) : nullptr;
  if (manual != nullptr) {
    manual->Advance(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  kv::kernel::Kernel* kernel = kv::kernel::Current();
  if (kernel == nullptr) {
    kv::SetError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::u16string path = module == nullptr || module == kernel->modules().ProgramModule()
                            ? kernel->options().modulePath
                            : kernel->modules().ModulePath(module);
  if (path.empty()) {
    kv::SetError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (fileName == nullptr && size > 0) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (path.size() < size) {
    path.copy(fileName, path.size());
    fileName[path.size()] = 0;
    return static_cast<DWORD>(path.size());
  }
  // Too small: as much as fits, still terminated, and the buffer's whole size returned.
  if (size > 0) {
    path.copy(fileName, size - 1);
    fileName[size - 1] = 0;
  }
  kv::SetError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
