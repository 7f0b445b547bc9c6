// A device that answers every query from another one, for tests that change one kind of fact
// between the program's queries: derive, keep the inner device's answers for the rest.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device.h"

namespace kv::test {

class ForwardingDevice : public Device {
 public:
  explicit ForwardingDevice(Device& inner) : inner_(inner) {}
  Device& inner() const { return inner_; }

  std::string Name() const override { return inner_.Name(); }
  ScreenInfo Screen() const override { return inner_.Screen(); }
  PowerStatus Power() const override { return inner_.Power(); }
  SystemFacts System() const override { return inner_.System(); }
  MemoryFacts Memory() const override { return inner_.Memory(); }
  std::optional<StoreFacts> ObjectStore(const std::string& root) const override {
    return inner_.ObjectStore(root);
  }
  std::vector<StorageMedium> Media() const override { return inner_.Media(); }
  std::optional<DiskSpace> MediumSpace(const StorageMedium& medium) const override {
    return inner_.MediumSpace(medium);
  }
  const LocaleFacts& Locale() const override { return inner_.Locale(); }
  ProcessList Processes() const override { return inner_.Processes(); }
  std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t id,
                                             const ProcessIdentity& identity) override {
    return inner_.OpenProcess(id, identity);
  }

 private:
  Device& inner_;
};

}  // namespace kv::test
