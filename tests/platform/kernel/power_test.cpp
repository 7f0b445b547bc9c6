#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/platform.h"
#include "device/device.h"
#include "windows.h"

namespace {

constexpr DWORD kRecordSize = sizeof(SYSTEM_POWER_STATUS_EX2);
constexpr unsigned char kMark = 0xA5;

class PowerApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = kv::MakeProfileDeviceFromJson(R"({"power": {
        "acLineStatus": 0, "batteryFlag": 1, "batteryLifePercent": 80, "batteryLifeTime": 17280,
        "batteryFullLifeTime": 21600, "backupBatteryFlag": 2, "backupBatteryLifePercent": 30,
        "backupBatteryLifeTime": 100, "backupBatteryFullLifeTime": 200, "batteryVoltage": 3920,
        "batteryCurrent": -185, "batteryAverageCurrent": -172, "batteryAverageInterval": 30000,
        "batterymAHourConsumed": 340, "batteryTemperature": 284, "backupBatteryVoltage": 3010,
        "batteryChemistry": 4}})");
    platform_.device = device_.get();
    kv::SetCurrentPlatform(&platform_);
  }
  void TearDown() override { kv::SetCurrentPlatform(nullptr); }

  // A record filled with a pattern, so that any byte written shows.
  static SYSTEM_POWER_STATUS_EX2 Marked() {
    SYSTEM_POWER_STATUS_EX2 record;
    std::memset(&record, kMark, sizeof record);
    return record;
  }
  static bool Untouched(const SYSTEM_POWER_STATUS_EX2& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::all_of(bytes, bytes + sizeof record, [](unsigned char b) { return b == kMark; });
  }

  kv::Platform platform_;
  std::unique_ptr<kv::Device> device_;
};

TEST_F(PowerApiTest, FillsTheRecordFromTheDevice) {
  for (const BOOL update : {TRUE, FALSE}) {
    SCOPED_TRACE(update);
    SYSTEM_POWER_STATUS_EX2 status = Marked();
    ASSERT_EQ(GetSystemPowerStatusEx2(&status, sizeof status, update), kRecordSize);
    EXPECT_EQ(status.ACLineStatus, AC_LINE_OFFLINE);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_HIGH);
    EXPECT_EQ(status.BatteryLifePercent, 80);
    EXPECT_EQ(status.BatteryLifeTime, 17280u);
    EXPECT_EQ(status.BatteryFullLifeTime, 21600u);
    EXPECT_EQ(status.BackupBatteryFlag, BATTERY_FLAG_LOW);
    EXPECT_EQ(status.BackupBatteryLifePercent, 30);
    EXPECT_EQ(status.BackupBatteryLifeTime, 100u);
    EXPECT_EQ(status.BackupBatteryFullLifeTime, 200u);
    EXPECT_EQ(status.BatteryVoltage, 3920u);
    EXPECT_EQ(static_cast<LONG>(status.BatteryCurrent), -185);
    EXPECT_EQ(static_cast<LONG>(status.BatteryAverageCurrent), -172);
    EXPECT_EQ(status.BatteryAverageInterval, 30000u);
    EXPECT_EQ(status.BatterymAHourConsumed, 340u);
    EXPECT_EQ(status.BatteryTemperature, 284u);
    EXPECT_EQ(status.BackupBatteryVoltage, 3010u);
    EXPECT_EQ(status.BatteryChemistry, BATTERY_CHEMISTRY_LION);
    // The reserved bytes are written too, as zero: nothing of the caller's is left behind.
    EXPECT_EQ(status.Reserved1, 0);
    EXPECT_EQ(status.Reserved2, 0);
    EXPECT_EQ(status.Reserved3, 0);
  }
}

TEST_F(PowerApiTest, AnythingButTheRecordsSizeIsRefusedWritingNothing) {
  for (const DWORD length : {0u, kRecordSize - 1, kRecordSize + 1, 2 * kRecordSize}) {
    SCOPED_TRACE(length);
    SYSTEM_POWER_STATUS_EX2 status = Marked();
    SetLastError(0);
    EXPECT_EQ(GetSystemPowerStatusEx2(&status, length, TRUE), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Untouched(status));
  }
  SetLastError(0);
  EXPECT_EQ(GetSystemPowerStatusEx2(nullptr, kRecordSize, TRUE), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PowerApiTest, WithoutADeviceThereIsNoAnswer) {
  platform_.device = nullptr;
  SYSTEM_POWER_STATUS_EX2 status = Marked();
  EXPECT_EQ(GetSystemPowerStatusEx2(&status, kRecordSize, TRUE), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(Untouched(status));

  kv::SetCurrentPlatform(nullptr);
  EXPECT_EQ(GetSystemPowerStatusEx2(&status, kRecordSize, TRUE), 0u);
  EXPECT_TRUE(Untouched(status));
}

}  // namespace
