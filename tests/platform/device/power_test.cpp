#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "device/host_device.h"
#include "device/profile_device.h"
#include "platform/device/host_tree.h"
#include "platform/device/rejected_profiles.h"

namespace kv {

// Readable failures: the record field by field.
void PrintTo(const PowerStatus& s, std::ostream* out) {
  *out << "{ac " << +s.acLineStatus << ", flag " << +s.batteryFlag << ", percent "
       << +s.batteryLifePercent << ", life " << s.batteryLifeTime << ", full "
       << s.batteryFullLifeTime << ", backup flag " << +s.backupBatteryFlag << " percent "
       << +s.backupBatteryLifePercent << " life " << s.backupBatteryLifeTime << " full "
       << s.backupBatteryFullLifeTime << ", " << s.batteryVoltage << " mV, "
       << static_cast<std::int32_t>(s.batteryCurrent) << " mA, avg "
       << static_cast<std::int32_t>(s.batteryAverageCurrent) << " mA over "
       << s.batteryAverageInterval << " ms, " << s.batterymAHourConsumed << " mAh used, temp "
       << static_cast<std::int32_t>(s.batteryTemperature) << ", backup " << s.backupBatteryVoltage
       << " mV, chemistry " << +s.batteryChemistry << "}";
}

namespace {

constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

std::uint32_t Signed(std::int32_t value) {
  return static_cast<std::uint32_t>(value);
}

using Attributes = std::vector<std::pair<std::string, std::string>>;
struct FakeSupply {
  std::string name;
  Attributes attributes;
};

// Trees laid out as the kernel lays them out: the class folder holds symbolic links to the
// supplies' device folders elsewhere.
class HostPowerTest : public testing::HostTreeTest {
 protected:
  // A new tree with these supplies; returns its class folder.
  std::filesystem::path Tree(const std::vector<FakeSupply>& supplies) {
    const auto tree = base_ / ("tree" + std::to_string(trees_++));
    auto root = tree / "class";
    std::filesystem::create_directories(root);
    for (const FakeSupply& supply : supplies) {
      const auto folder = tree / "devices" / supply.name;
      std::filesystem::create_directories(folder);
      for (const auto& [file, text] : supply.attributes)
        std::ofstream(folder / file, std::ios::binary) << text << '\n';
      std::filesystem::create_directory_symlink(folder, root / supply.name);
    }
    return root;
  }
  static PowerStatus Read(const std::filesystem::path& root) {
    return HostDevice({}, HostPaths{.powerSupplyRoot = root.string()}).Power();
  }

  int trees_ = 0;
};

const FakeSupply kMainsOnline{"AC", {{"type", "Mains"}, {"online", "1"}}};
const FakeSupply kMainsOffline{"AC", {{"type", "Mains"}, {"online", "0"}}};
// A wireless mouse's battery: nearly empty, and nothing to do with the machine's power.
const FakeSupply kMouseBattery{"hid-00:1f:20:aa:bb:cc-battery",
                               {{"type", "Battery"},
                                {"scope", "Device"},
                                {"status", "Discharging"},
                                {"capacity", "3"},
                                {"capacity_level", "Critical"}}};

struct SysfsCase {
  const char* name;
  std::vector<FakeSupply> supplies;
  PowerStatus expected;
};

TEST_F(HostPowerTest, SysfsTreesMapToTheRecord) {
  const SysfsCase cases[] = {
      {"laptop discharging, the driver's own estimate",
       {kMainsOffline,
        {"BAT0",
         {{"type", "Battery"},
          {"scope", "System"},
          {"status", "Discharging"},
          {"capacity", "54"},
          {"capacity_level", "Normal"},
          {"energy_now", "27000000"},
          {"energy_full", "50000000"},
          {"power_now", "9000000"},
          {"time_to_empty_now", "10000"},
          {"voltage_now", "11400000"},
          {"current_now", "789000"},
          {"temp", "301"},
          {"technology", "Li-ion"}}}},
       {.acLineStatus = 0,
        .batteryFlag = 0,
        .batteryLifePercent = 54,
        .batteryLifeTime = 10000,
        .batteryFullLifeTime = 20000,
        .batteryVoltage = 11400,
        .batteryCurrent = Signed(-789),
        .batteryAverageCurrent = Signed(-789),
        .batteryTemperature = 301,
        .batteryChemistry = 4}},
      {"laptop discharging, energy and power only, no charger listed",
       {{"BAT1",
         {{"type", "Battery"},
          {"status", "Discharging"},
          {"energy_now", "12000000"},
          {"energy_full", "48000000"},
          {"power_now", "6000000"},
          {"current_now", "-400000"},
          {"current_avg", "-350000"},
          {"technology", "Li-poly"}}}},
       {.acLineStatus = 0,
        .batteryFlag = 2,
        .batteryLifePercent = 25,
        .batteryLifeTime = 7200,
        .batteryFullLifeTime = 28800,
        .batteryCurrent = Signed(-400),
        .batteryAverageCurrent = Signed(-350),
        .batteryChemistry = 5}},
      {"discharging on charge and current, cold",
       {{"BAT0",
         {{"type", "Battery"},
          {"status", "Discharging"},
          {"charge_now", "1000000"},
          {"charge_full", "4000000"},
          {"current_now", "500000"},
          {"temp", "-52"}}}},
       {.acLineStatus = 0,
        .batteryFlag = 2,
        .batteryLifePercent = 25,
        .batteryLifeTime = 7200,
        .batteryFullLifeTime = 28800,
        .batteryCurrent = Signed(-500),
        .batteryAverageCurrent = Signed(-500),
        .batterymAHourConsumed = 3000,
        .batteryTemperature = Signed(-52)}},
      {"charging on USB while the mains supply is offline",
       {kMainsOffline,
        {"BAT0",
         {{"type", "Battery"},
          {"status", "Charging"},
          {"capacity", "70"},
          {"charge_now", "3500000"},
          {"charge_full", "5000000"},
          {"current_now", "1500000"},
          {"voltage_now", "12000000"},
          {"technology", "NiMH"}}},
        {"usb", {{"type", "USB"}, {"online", "1"}}}},
       {.acLineStatus = 1,
        .batteryFlag = 1 | 8,
        .batteryLifePercent = 70,
        .batteryVoltage = 12000,
        .batteryCurrent = 1500,
        .batteryAverageCurrent = 1500,
        .batterymAHourConsumed = 1500,
        .batteryChemistry = 3}},
      {"desktop on mains without a battery", {kMainsOnline}, PowerStatus{}},
      {"no supplies at all", {}, PowerStatus{}},
      {"a wireless mouse's battery is not the system's", {kMouseBattery}, PowerStatus{}},
      {"a mouse's battery beside an offline charger",
       {kMainsOffline, kMouseBattery},
       {.acLineStatus = 0}},
      {"two packs: summed, the first pack's estimate dropped",
       {kMainsOffline,
        {"BAT0",
         {{"type", "Battery"},
          {"status", "Discharging"},
          {"capacity", "50"},
          {"capacity_level", "Critical"},
          {"energy_now", "20000000"},
          {"energy_full", "40000000"},
          {"power_now", "10000000"},
          {"time_to_empty_now", "7200"},
          {"voltage_now", "11000000"},
          {"technology", "Li-ion"}}},
        {"BAT1",
         {{"type", "Battery"},
          {"status", "Unknown"},
          {"capacity", "75"},
          {"capacity_level", "Normal"},
          {"energy_now", "30000000"},
          {"energy_full", "40000000"},
          {"power_now", "0"},
          {"voltage_now", "12500000"},
          {"technology", "NiCd"}}}},
       {.acLineStatus = 0,
        .batteryFlag = 0,
        .batteryLifePercent = 63,
        .batteryLifeTime = 18000,
        .batteryFullLifeTime = 28800,
        .batteryVoltage = 11000,
        .batteryChemistry = 4}},
      {"two packs known only by capacity, one charging",
       {{"BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}}},
        {"BAT1", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "41"}}}},
       {.acLineStatus = 1, .batteryFlag = 1 | 8, .batteryLifePercent = 70}},
      {"a battery that says nothing else",
       {{"BAT0", {{"type", "Battery"}}}},
       {.acLineStatus = 255, .batteryFlag = 255, .batteryChemistry = 255}},
      {"garbage is missing",
       {{"BAT0",
         {{"type", "Battery"},
          {"status", "Discharging"},
          {"capacity", "abc"},
          {"energy_now", "-5"},
          {"energy_full", "99999999999999999999999"},
          {"charge_now", "12 34"},
          {"charge_full", ""},
          {"power_now", "+7"},
          {"current_now", "0x10"},
          {"voltage_now", "3.7"},
          {"temp", "-9223372036854775808"},
          {"capacity_level", std::string(300, 'L')},
          {"technology", "Li-ion\n\n"}}},
        {"AC", {{"type", "Mains"}, {"online", "yes"}}}},
       {.acLineStatus = 0, .batteryFlag = 0, .batteryChemistry = 4}},
      {"out-of-range capacity falls back to the energies",
       {{"BAT0",
         {{"type", "Battery"},
          {"status", "Full"},
          {"capacity", "150"},
          {"energy_now", "51000000"},
          {"energy_full", "50000000"}}},
        kMainsOnline},
       {.acLineStatus = 1, .batteryFlag = 1, .batteryLifePercent = 100}},
  };
  for (const SysfsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(Tree(c.supplies)), c.expected);
  }
}

TEST_F(HostPowerTest, LevelOverridesThePercentageAndChargingAddsItsFlag) {
  const struct {
    const char* capacity;
    const char* level;
    const char* status;
    std::uint8_t flag;
  } cases[] = {
      {"90", "Normal", "Discharging", 1}, {"67", "", "Discharging", 1},
      {"66", "", "Discharging", 0},       {"33", "", "Discharging", 0},
      {"32", "", "Discharging", 2},       {"5", "", "Discharging", 2},
      {"4", "", "Discharging", 4},        {"40", "Critical", "Discharging", 4},
      {"80", "Low", "Discharging", 2},    {"90", "Full", "Charging", 1 | 8},
      {"3", "", "Charging", 4 | 8},       {"", "Low", "", 2},
      {"", "", "Not charging", 0},        {"", "Unknown", "Unknown", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.capacity) + " " + c.level + " " + c.status);
    Attributes attributes = {{"type", "Battery"}};
    for (const auto& [file, text] :
         {std::pair{"capacity", c.capacity}, {"capacity_level", c.level}, {"status", c.status}}) {
      if (*text != '\0') attributes.emplace_back(file, text);
    }
    EXPECT_EQ(Read(Tree({{"BAT0", attributes}})).batteryFlag, c.flag);
  }
}

TEST_F(HostPowerTest, AMissingRootIsAMachineWithNoSupplies) {
  EXPECT_EQ(Read(base_ / "no-such-folder"), PowerStatus{});
}

TEST_F(HostPowerTest, OnlyPlainFilesInsideTheSupplyAreRead) {
  const auto root = Tree({{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}});
  const auto folder = std::filesystem::canonical(root / "BAT0");
  // A link out of the supply, a pipe that would block a read, and a file far longer than
  // any attribute.
  std::ofstream(base_ / "elsewhere") << "42\n";
  std::filesystem::create_symlink(base_ / "elsewhere", folder / "capacity");
  ASSERT_EQ(::mkfifo((folder / "technology").c_str(), 0600), 0);
  std::ofstream(folder / "voltage_now") << std::string(4096, '1');
  const PowerStatus status = Read(root);
  EXPECT_EQ(status.batteryLifePercent, 255);
  EXPECT_EQ(status.batteryChemistry, 255);
  EXPECT_EQ(status.batteryVoltage, 0u);
  EXPECT_EQ(status.acLineStatus, 0);
}

TEST(ProfilePower, TakesEveryFieldOfTheSection) {
  const Profile profile = ParseProfile(R"({"power": {
      "acLineStatus": 2, "batteryFlag": 9, "batteryLifePercent": 64, "batteryLifeTime": 3600,
      "batteryFullLifeTime": 7200, "backupBatteryFlag": 1, "backupBatteryLifePercent": 100,
      "backupBatteryLifeTime": 0, "backupBatteryFullLifeTime": 4294967295,
      "batteryVoltage": 3900, "batteryCurrent": -185, "batteryAverageCurrent": 4294967295,
      "batteryAverageInterval": 30000, "batterymAHourConsumed": 340, "batteryTemperature": 284,
      "backupBatteryVoltage": 3010, "batteryChemistry": 5}})");
  const PowerStatus expected{.acLineStatus = 2,
                             .batteryFlag = 9,
                             .batteryLifePercent = 64,
                             .batteryLifeTime = 3600,
                             .batteryFullLifeTime = 7200,
                             .backupBatteryFlag = 1,
                             .backupBatteryLifePercent = 100,
                             .backupBatteryLifeTime = 0,
                             .backupBatteryFullLifeTime = kUnknown,
                             .batteryVoltage = 3900,
                             .batteryCurrent = Signed(-185),
                             .batteryAverageCurrent = Signed(-1),
                             .batteryAverageInterval = 30000,
                             .batterymAHourConsumed = 340,
                             .batteryTemperature = 284,
                             .backupBatteryVoltage = 3010,
                             .batteryChemistry = 5};
  EXPECT_EQ(profile.power, expected);
}

TEST(ProfilePower, FieldsLeftOutKeepTheDefaults) {
  EXPECT_EQ(ParseProfile(R"({"power": {}})").power, PowerStatus{});
  EXPECT_EQ(ParseProfile(R"({})").power, PowerStatus{});
  const PowerStatus defaults;
  EXPECT_EQ(defaults.acLineStatus, 1);
  EXPECT_EQ(defaults.batteryFlag, 128);
  EXPECT_EQ(defaults.batteryLifePercent, 255);
  EXPECT_EQ(defaults.batteryLifeTime, kUnknown);
  EXPECT_EQ(defaults.backupBatteryFlag, 255);
  EXPECT_EQ(defaults.batteryChemistry, 255);
  EXPECT_EQ(ParseProfile(R"({"power": {"batteryLifePercent": 12, "acLineStatus": 0}})").power,
            (PowerStatus{.acLineStatus = 0, .batteryLifePercent = 12}));
}

TEST(ProfilePower, AColdBatteryIsBelowZero) {
  EXPECT_EQ(ParseProfile(R"({"power": {"batteryTemperature": -45}})").power.batteryTemperature,
            Signed(-45));
}

TEST(ProfilePower, RejectsBadValuesNamingTheField) {
  const RejectedProfile cases[] = {
      {R"({"power": 80})", "'power'"},
      {R"({"power": {"acLineStatus": 256}})", "'power.acLineStatus'"},
      {R"({"power": {"batteryLifePercent": -1}})", "'power.batteryLifePercent'"},
      {R"({"power": {"batteryFlag": "high"}})", "'power.batteryFlag'"},
      {R"({"power": {"batteryLifeTime": 4294967296}})", "'power.batteryLifeTime'"},
      {R"({"power": {"batteryLifeTime": -1}})", "'power.batteryLifeTime'"},
      {R"({"power": {"batteryVoltage": 3.9}})", "'power.batteryVoltage'"},
      {R"({"power": {"batteryCurrent": -2147483649}})", "'power.batteryCurrent'"},
      {R"({"power": {"batteryTemperature": -2147483649}})", "'power.batteryTemperature'"},
      {R"({"power": {"batteryChemistry": null}})", "'power.batteryChemistry'"},
      {R"({"power": {"backupBatteryVoltage": 18446744073709551615}})",
       "'power.backupBatteryVoltage'"},
      {R"({"power": {"ACLineStatus": 1}})", "'power.ACLineStatus'"},
  };
  ExpectEachRejected(cases);
}

TEST(ProfilePower, ShippedHandheldRunsOnItsLithiumBattery) {
  const auto repository =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  const PowerStatus power =
      MakeProfileDeviceFromFile((repository / "profiles" / "handheld.json").string())->Power();
  EXPECT_EQ(power.acLineStatus, 0);
  EXPECT_EQ(power.batteryFlag, 1);
  EXPECT_EQ(power.batteryLifePercent, 83);
  EXPECT_EQ(power.batteryChemistry, 4);
}

}  // namespace
}  // namespace kv
