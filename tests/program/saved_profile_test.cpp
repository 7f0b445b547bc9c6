// --save-profile's promise: what this machine reports, saved as a profile and loaded back,
// shows the same pages. The host's answers are held at their first reading, so that the two
// sides compare one moment rather than a machine whose free memory moves between readings.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/profile_device.h"
#include "helpers/pid_namespace.h"
#include "host/profile_save.h"
#include "page_session.h"

namespace kv::test {
namespace {

// The host's first answer to each query, until Switch hands every query to another device.
class SwitchableDevice final : public Device {
 public:
  explicit SwitchableDevice(std::unique_ptr<Device> host) : host_(std::move(host)) {}
  void Switch(std::unique_ptr<Device> next) { next_ = std::move(next); }

  std::string Name() const override { return Ask(name_, &Device::Name); }
  ScreenInfo Screen() const override { return Ask(screen_, &Device::Screen); }
  PowerStatus Power() const override { return Ask(power_, &Device::Power); }
  SystemFacts System() const override { return Ask(system_, &Device::System); }
  MemoryFacts Memory() const override { return Ask(memory_, &Device::Memory); }
  const LocaleFacts& Locale() const override {
    if (next_) return next_->Locale();
    if (!locale_) locale_ = host_->Locale();
    return *locale_;
  }
  std::vector<StorageMedium> Media() const override { return Ask(media_, &Device::Media); }
  ProcessList Processes() const override { return Ask(processes_, &Device::Processes); }
  std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t id,
                                             const ProcessIdentity& identity) override {
    return (next_ ? next_ : host_)->OpenProcess(id, identity);
  }
  std::optional<StoreFacts> ObjectStore(const std::string& root) const override {
    if (next_) return next_->ObjectStore(root);
    if (!store_) store_ = host_->ObjectStore(root);
    return *store_;
  }
  std::optional<DiskSpace> MediumSpace(const StorageMedium& medium) const override {
    if (next_) return next_->MediumSpace(medium);
    auto [it, added] = spaces_.try_emplace(medium.source);
    if (added) it->second = host_->MediumSpace(medium);
    return it->second;
  }

 private:
  template <typename T>
  T Ask(std::optional<T>& kept, T (Device::*query)() const) const {
    if (next_) return (next_.get()->*query)();
    if (!kept) kept = (host_.get()->*query)();
    return *kept;
  }

  std::unique_ptr<Device> host_;
  std::unique_ptr<Device> next_;
  mutable std::optional<std::string> name_;
  mutable std::optional<ScreenInfo> screen_;
  mutable std::optional<PowerStatus> power_;
  mutable std::optional<SystemFacts> system_;
  mutable std::optional<MemoryFacts> memory_;
  mutable std::optional<LocaleFacts> locale_;
  mutable std::optional<std::vector<StorageMedium>> media_;
  mutable std::optional<ProcessList> processes_;
  mutable std::optional<std::optional<StoreFacts>> store_;
  mutable std::map<std::string, std::optional<DiskSpace>> spaces_;
};

using Pages = std::vector<std::vector<std::vector<std::u16string>>>;

// Every page, as the user taps through them.
Pages ReadPages(ProgramHarness& h) {
  Pages pages;
  for (int page = PagePower; page <= PageProcesses; ++page) {
    TapTreeNode(h, MainTree.window, CategoryNodes[page]);
    pages.push_back(ListCells(MainList.window, ListColumnCount(MainList.window) - 1));
  }
  return pages;
}

// Among processes of its own, so that what the machine runs beside it cannot make the pages
// differ, nor a busy machine's process count make the test slow.
TEST(SavedProfile, LoadsBackToTheSamePages) {
  const std::string result = testing::WithOwnProcesses([] {
    ProgramHarness h;
    SwitchableDevice* device = nullptr;
    StartOptions options;
    options.device = [&device](const ScreenInfo& screen) {
      auto made = std::make_unique<SwitchableDevice>(
          MakeHostDevice(screen, {.modules = KV_DEVICE_MODULES}));
      device = made.get();
      return made;
    };
    h.Start(options);
    const Pages fromHost = ReadPages(h);
    if (fromHost.size() != 6u) return std::string("not six pages");
    if (fromHost[PageSystem].empty()) return std::string("an empty System page");
    if (fromHost[PageProcesses].empty()) return std::string("an empty Processes page");

    const std::string path = (h.root() / "saved.json").string();
    std::string error;
    if (!SaveProfile(*device, h.root().string(), path, error)) return "not saved: " + error;
    device->Switch(MakeProfileDeviceFromFile(path));
    const Pages fromProfile = ReadPages(h);
    for (std::size_t page = 0; page < fromHost.size(); ++page) {
      if (fromProfile.at(page) != fromHost[page])
        return "page " + std::to_string(page) + " differs from the host's";
    }
    return h.Finish() == 0 ? std::string() : std::string("the program did not end well");
  });
  EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace kv::test
