#include "kernel/kernel.h"

#include "kernel/filesystem.h"
#include "kernel/objects.h"
#include "kernel/resources.h"
#include "kernel/toolhelp.h"

namespace kv::kernel {

Kernel::Kernel(Platform& platform, KernelOptions options)
    : platform_(platform),
      options_(std::move(options)),
      fs_(std::make_unique<FileSystem>(options_)),
      objects_(std::make_unique<KernelObjects>(platform)),
      modules_(std::make_unique<ModuleTable>(platform)),
      processes_(std::make_unique<ProcessTable>(platform, *objects_)) {}

Kernel::~Kernel() = default;

Kernel* Current() {
  Platform* p = CurrentPlatform();
  return p != nullptr ? p->kernel : nullptr;
}

}  // namespace kv::kernel
