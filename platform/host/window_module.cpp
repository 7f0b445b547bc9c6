#include "host/window_module.h"

#include "base/module_entry.h"
#include "host/data_dir.h"

namespace kv {

std::unique_ptr<WindowDisplay> OpenWindow(int screenWidth, int screenHeight, int scale,
                                          const Clock& clock, std::string* error) {
  std::string why;
  auto* open = reinterpret_cast<OpenWindowFunction*>(
      ModuleEntry(PresenterDir() / kWindowModuleFile, kOpenWindowSymbol, why));
  if (open == nullptr) {
    *error = "the window module cannot be loaded: " + why;
    return nullptr;
  }
  return std::unique_ptr<WindowDisplay>(open(screenWidth, screenHeight, scale, clock, error));
}

}  // namespace kv
