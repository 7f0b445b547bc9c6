#include "base/module_entry.h"

#include <dlfcn.h>

namespace kv {

void* ModuleEntry(const std::filesystem::path& file, const char* symbol, std::string& error) {
  void* module = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "cannot load " + file.string();
    return nullptr;
  }
  void* entry = dlsym(module, symbol);
  if (entry == nullptr) error = file.string() + " has no " + symbol;
  return entry;
}

}  // namespace kv
