// A device described by a JSON profile: a handheld for demonstrations, or a device a test
// builds and changes in code. Each top-level field of the profile is one section with its own
// parser; a field the profile leaves out keeps the default below.
#pragma once

#include <string>
#include <utility>

#include "device/device.h"

namespace kv {

struct Profile {
  std::string name = "Windows CE device";
  ScreenInfo screen;
  PowerStatus power{};
};

// Throws std::runtime_error naming the field at fault when the text is not a valid profile.
Profile ParseProfile(const std::string& json);

class ProfileDevice final : public Device {
 public:
  explicit ProfileDevice(Profile profile) : profile_(std::move(profile)) {}
  std::string Name() const override { return profile_.name; }
  ScreenInfo Screen() const override { return profile_.screen; }
  PowerStatus Power() const override { return profile_.power; }

 private:
  Profile profile_;
};

}  // namespace kv
