// Fuzzes the settings loader: any file content must load (as the bytes it has) without a
// crash or a read past the records.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/settings.h"
#include "base/clock.h"
#include "base/platform.h"
#include "kernel/kernel.h"

namespace {

struct Device {
  kv::Platform platform;
  kv::ManualClock clock;
  std::filesystem::path root;
  std::unique_ptr<kv::kernel::Kernel> kernel;

  Device() {
    root = std::filesystem::temp_directory_path() / "kestrovan-settings-fuzz";
    std::filesystem::create_directories(root / "Windows");
    platform.clock = &clock;
    kv::kernel::KernelOptions options;
    options.rootDir = root.string();
    kernel = std::make_unique<kv::kernel::Kernel>(platform, options);
    platform.kernel = kernel.get();
    kv::SetCurrentPlatform(&platform);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Device device;
  {
    std::ofstream out(device.root / "Windows" / "Kestrovan.cfg",
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Settings = {};
  for (COLORREF& c : CustomColours)
    c = 0;
  LoadSettings();
  return 0;
}
