#include "host/window_module.h"

#include <dlfcn.h>

#include "host/data_dir.h"

namespace kv {

std::unique_ptr<WindowDisplay> OpenWindow(int screenWidth, int screenHeight, int scale,
                                          const Clock& clock, std::string* error) {
  const std::string module = (PresenterDir() / kWindowModuleFile).string();
  // Never unloaded: SDL leaves handlers and threads behind that must outlive the window.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = "the window module cannot be loaded: " + std::string(why != nullptr ? why : module);
    return nullptr;
  }
  auto* open = reinterpret_cast<OpenWindowFunction*>(dlsym(handle, kOpenWindowSymbol));
  if (open == nullptr) {
    *error = module + " is not the window module: it has no " + kOpenWindowSymbol;
    return nullptr;
  }
  return std::unique_ptr<WindowDisplay>(open(screenWidth, screenHeight, scale, clock, error));
}

}  // namespace kv
