// GetSystemPowerStatusEx2: the device's power status in the CE record.
//
// Every call reads the device afresh, whatever `update` says: reading the host's sysfs files
// takes a tenth of a millisecond (bench/device_bench.cpp), so a cached answer would only be a
// staler one.
#include "base/platform.h"
#include "device/device.h"
#include "windows.h"

namespace {

SYSTEM_POWER_STATUS_EX2 RecordOf(const kv::PowerStatus& power) {
  SYSTEM_POWER_STATUS_EX2 record{};
  record.ACLineStatus = power.acLineStatus;
  record.BatteryFlag = power.batteryFlag;
  record.BatteryLifePercent = power.batteryLifePercent;
  record.BatteryLifeTime = power.batteryLifeTime;
  record.BatteryFullLifeTime = power.batteryFullLifeTime;
  record.BackupBatteryFlag = power.backupBatteryFlag;
  record.BackupBatteryLifePercent = power.backupBatteryLifePercent;
  record.BackupBatteryLifeTime = power.backupBatteryLifeTime;
  record.BackupBatteryFullLifeTime = power.backupBatteryFullLifeTime;
  record.BatteryVoltage = power.batteryVoltage;
  record.BatteryCurrent = power.batteryCurrent;
  record.BatteryAverageCurrent = power.batteryAverageCurrent;
  record.BatteryAverageInterval = power.batteryAverageInterval;
  record.BatterymAHourConsumed = power.batterymAHourConsumed;
  record.BatteryTemperature = power.batteryTemperature;
  record.BackupBatteryVoltage = power.backupBatteryVoltage;
  record.BatteryChemistry = power.batteryChemistry;
  return record;
}

}  // namespace

DWORD GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 status, DWORD length, BOOL /*update*/) {
  if (status == nullptr || length != sizeof(SYSTEM_POWER_STATUS_EX2)) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const kv::Platform* platform = kv::CurrentPlatform();
  if (platform == nullptr || platform->device == nullptr) {
    kv::SetError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  *status = RecordOf(platform->device->Power());
  return sizeof(SYSTEM_POWER_STATUS_EX2);
}
