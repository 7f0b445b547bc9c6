#include "harness/program_harness.h"

#include <fstream>
#include <random>

#include "device/device.h"
#include "gdi/gdi.h"
#include "res/resources.h"
#include "user/user.h"

namespace kv::test {

ProgramHarness::ProgramHarness() {
  std::random_device rd;
  root_ = std::filesystem::temp_directory_path() /
          ("kestrovan-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(root_ / "Windows");
}

ProgramHarness::~ProgramHarness() {
  if (display_ != nullptr && !display_->finished()) display_->Finish();
  driver_.reset();
  system_.reset();
  display_.reset();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path ProgramHarness::HostPath(const std::string& cePath) const {
  std::string relative = cePath;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  while (!relative.empty() && relative.front() == '/')
    relative.erase(0, 1);
  return root_ / relative;
}

void ProgramHarness::WriteDeviceFile(const std::string& cePath,
                                     const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path p = HostPath(cePath);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::vector<std::uint8_t>> ProgramHarness::ReadDeviceFile(
    const std::string& cePath) const {
  std::ifstream in(HostPath(cePath), std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void ProgramHarness::Boot(const StartOptions& options) {
  BootConfig config;
  config.device = MakeProfileDeviceFromJson(options.profileJson);
  if (options.hostDevice)
    config.device = MakeHostDevice(config.device->Screen(), {.modules = KV_DEVICE_MODULES});
  if (options.device) config.device = options.device(config.device->Screen());
  config.kernel.rootDir = root_.string();
  config.kernel.modulePath = options.modulePath;
  config.kernel.programLayerDir = KV_LAYER_DIR;
  config.resources = ProgramResources();
  display_ = std::make_unique<LockstepDisplay>(clock_);
  system_ = std::make_unique<System>(std::move(config), clock_, display_.get());
  driver_ = std::make_unique<Driver>(*display_);
}

void ProgramHarness::Start(const StartOptions& options) {
  if (system_ == nullptr) Boot(options);
  display_->Start([this] { return system_->RunProgram(); });
}

int ProgramHarness::Finish() {
  return display_->Finish();
}

HWND ProgramHarness::MainWindow() const {
  return FindWindowW(u"Velquor Kestrovan", nullptr);
}

HWND ProgramHarness::FindTopLevel(const std::u16string& className) const {
  return FindWindowW(className.c_str(), nullptr);
}

std::u16string ProgramHarness::Text(HWND window) const {
  WCHAR buffer[512];
  int n = GetWindowTextW(window, buffer, 512);
  return std::u16string(buffer, static_cast<std::size_t>(n));
}

RECT ProgramHarness::ScreenRect(HWND window) const {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

std::uint32_t ProgramHarness::Pixel(int x, int y) const {
  return system_->platform().gdi->screen().Pixel(x, y);
}

std::size_t ProgramHarness::Live(HandleKind kind) const {
  return system_->platform().handles.Live(kind);
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values)
    out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes.at(offset)) |
         (static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8) |
         (static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16) |
         (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

}  // namespace kv::test
