// A device described by a JSON profile: a handheld for demonstrations, or a device a test
// builds and changes in code. Each top-level field of the profile is one section with its own
// parser; a field the profile leaves out keeps the default below.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"

namespace kv {

// A storage card of a profile; without its counts the card cannot be measured.
struct ProfileCard {
  std::string name;
  std::optional<DiskSpace> space;

  bool operator==(const ProfileCard&) const = default;
};

// A process of a profile, whether the device refuses to end it, and whether it is the device's
// shell (at most one is).
struct ProfileProcess {
  ProcessInfo info;
  bool refuses = false;
  bool shell = false;

  bool operator==(const ProfileProcess&) const = default;
};

struct Profile {
  std::string name = "Windows CE device";
  ScreenInfo screen;
  PowerStatus power{};
  SystemFacts system{};
  MemoryFacts memory{};
  std::optional<StoreFacts> store;
  std::vector<ProfileCard> cards;
  LocaleFacts locale{};
  std::vector<ProfileProcess> processes;

  bool operator==(const Profile&) const = default;
};

// The largest profile file: room for the most processes a host can number, with their names.
constexpr std::size_t kMaxProfileBytes = std::size_t{512} << 20;

// Throws std::runtime_error naming the field at fault when the text is not a valid profile.
Profile ParseProfile(const std::string& json);
// The profile as JSON that ParseProfile reads back to an equal profile, given that each of its
// values is one a profile can hold (a device's texts may be longer, or not UTF-8).
std::string ProfileJson(const Profile& profile);
// What the device reports at this moment, as a profile; rootHostPath is the folder whose file
// system stands for the object store (Device::ObjectStore). Throws std::runtime_error naming
// a fact the device could not read (its processes, its physical memory), which a profile would
// otherwise show as none.
Profile CaptureProfile(const Device& device, const std::string& rootHostPath);

class ProfileDevice final : public Device {
 public:
  explicit ProfileDevice(Profile profile);
  std::string Name() const override { return profile_.name; }
  ScreenInfo Screen() const override { return profile_.screen; }
  PowerStatus Power() const override { return profile_.power; }
  SystemFacts System() const override { return profile_.system; }
  MemoryFacts Memory() const override { return profile_.memory; }
  std::optional<StoreFacts> ObjectStore(const std::string&) const override {
    return profile_.store;
  }
  std::vector<StorageMedium> Media() const override;
  std::optional<DiskSpace> MediumSpace(const StorageMedium& medium) const override;
  const LocaleFacts& Locale() const override { return profile_.locale; }
  ProcessList Processes() const override;  // profile_processes.cpp
  std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t id,
                                             const ProcessIdentity& identity) override;
  // The process the profile marks as the shell, for as long as the device runs (ended or not);
  // without one, the first number from kShellWithoutProcess up that no process of it has.
  std::uint32_t ShellProcess() const override { return shell_; }

 private:
  Profile profile_;
  std::uint32_t shell_;
};

}  // namespace kv
