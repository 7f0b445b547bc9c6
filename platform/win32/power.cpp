// GetSystemPowerStatusEx2 over the desktop's GetSystemPowerStatus, which knows the mains and
// the main battery in the same units and with the same "unknown" values as CE; the rest of
// the CE record stays as CE reports what it does not know.
#include <windows.h>

DWORD GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 status, DWORD length, BOOL /*update*/) {
  if (status == nullptr || length != sizeof(SYSTEM_POWER_STATUS_EX2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SYSTEM_POWER_STATUS desktop{};
  if (!GetSystemPowerStatus(&desktop)) return 0;
  SYSTEM_POWER_STATUS_EX2 record{};
  record.ACLineStatus = desktop.ACLineStatus;
  record.BatteryFlag = desktop.BatteryFlag;
  record.BatteryLifePercent = desktop.BatteryLifePercent;
  record.BatteryLifeTime = desktop.BatteryLifeTime;
  record.BatteryFullLifeTime = desktop.BatteryFullLifeTime;
  record.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
  record.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  record.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  record.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  record.BatteryChemistry = BATTERY_CHEMISTRY_UNKNOWN;
  *status = record;
  return sizeof record;
}
