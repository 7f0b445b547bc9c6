#include "base/platform.h"

#include "base/access.h"

namespace kv {
namespace {
Platform* g_current = nullptr;
}

Platform* CurrentPlatform() {
  return g_current;
}
void SetCurrentPlatform(Platform* platform) {
  g_current = platform;
}

void ReportAccess(AccessChange change, HWND window) {
  if (g_current != nullptr && g_current->access != nullptr)
    g_current->access->Changed(change, window);
}

void SetError(std::uint32_t error) {
  if (g_current != nullptr) g_current->lastError = error;
}

}  // namespace kv
