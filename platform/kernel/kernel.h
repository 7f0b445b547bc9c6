// The kernel: handles of kernel objects (files, mutexes), the last error, the device file
// system, the module path and the program module with its resources, and processes.
//
// State is split by what it serves: FileSystem (paths, files, directories; filesystem.h),
// KernelObjects (file, mutex and search handles; objects.h), ModuleTable (modules and their
// resources; resources.h) and ProcessTable (snapshots and processes; toolhelp.h). The API
// entry points in the .cpp files reach them through kernel::Current().
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/platform.h"
#include "windows.h"

namespace kv::kernel {

class FileSystem;
class KernelObjects;
class ModuleTable;
class ProcessTable;

struct KernelOptions {
  // Host directory that holds the device's writable file system (the root, "\").
  std::string rootDir;
  // Optional read-only host directory seen beneath the root: the program's own files.
  std::string programLayerDir;
  // CE path of the running executable, as GetModuleFileNameW reports it.
  std::u16string modulePath = u"\\Windows\\kestrovan.exe";
};

class Kernel {
 public:
  Kernel(Platform& platform, KernelOptions options);
  ~Kernel();
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  Platform& platform() { return platform_; }
  const KernelOptions& options() const { return options_; }
  FileSystem& fs() { return *fs_; }
  KernelObjects& objects() { return *objects_; }
  ModuleTable& modules() { return *modules_; }
  ProcessTable& processes() { return *processes_; }

 private:
  Platform& platform_;
  KernelOptions options_;
  std::unique_ptr<FileSystem> fs_;
  std::unique_ptr<KernelObjects> objects_;
  std::unique_ptr<ModuleTable> modules_;
  std::unique_ptr<ProcessTable> processes_;
};

// The booted kernel, or null.
Kernel* Current();

}  // namespace kv::kernel
