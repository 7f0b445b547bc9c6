// The desktop toolchain's windows.h, and the CE calls a CE program finds there that desktop
// Windows lacks: the extended power status, the object store, the CE system parameters and
// the CE entry point. platform/win32 gives them over desktop Win32.
#pragma once

#include_next <windows.h>

// The CE power record: the main battery as the desktop reports it, and the fields the desktop
// does not know (the backup battery, voltages, currents, chemistry) as CE reports unknown.
#define BATTERY_CHEMISTRY_ALKALINE 0x01
#define BATTERY_CHEMISTRY_NICD 0x02
#define BATTERY_CHEMISTRY_NIMH 0x03
#define BATTERY_CHEMISTRY_LION 0x04
#define BATTERY_CHEMISTRY_LIPOLY 0x05
#define BATTERY_CHEMISTRY_UNKNOWN 0xFF

struct SYSTEM_POWER_STATUS_EX2 {
  BYTE ACLineStatus;
  BYTE BatteryFlag;
  BYTE BatteryLifePercent;
  BYTE Reserved1;
  DWORD BatteryLifeTime;
  DWORD BatteryFullLifeTime;
  BYTE Reserved2;
  BYTE BackupBatteryFlag;
  BYTE BackupBatteryLifePercent;
  BYTE Reserved3;
  DWORD BackupBatteryLifeTime;
  DWORD BackupBatteryFullLifeTime;
  DWORD BatteryVoltage;
  DWORD BatteryCurrent;
  DWORD BatteryAverageCurrent;
  DWORD BatteryAverageInterval;
  DWORD BatterymAHourConsumed;
  DWORD BatteryTemperature;
  DWORD BackupBatteryVoltage;
  BYTE BatteryChemistry;
};
using PSYSTEM_POWER_STATUS_EX2 = SYSTEM_POWER_STATUS_EX2*;
// The bytes written, or 0 when the length is not the record's or the desktop cannot say.
DWORD GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 status, DWORD length, BOOL update);

// The object store. The desktop's nearest thing is the volume that holds the Windows folder,
// as a CE device's \Windows lies in its object store; widened as MEMORYSTATUS is on 64 bits.
struct STORE_INFORMATION {
  SIZE_T dwStoreSize;
  SIZE_T dwFreeSize;
};
using LPSTORE_INFORMATION = STORE_INFORMATION*;
BOOL GetStoreInformation(LPSTORE_INFORMATION info);

// CE's system parameters, answered by platform/win32 before the desktop's own.
#define SPI_GETBATTERYIDLETIMEOUT 252
#define SPI_GETPLATFORMTYPE 257
#define SPI_GETOEMINFO 258
BOOL CeSystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni);
#undef SystemParametersInfo
#define SystemParametersInfoW CeSystemParametersInfoW
#define SystemParametersInfo CeSystemParametersInfoW

// CE's OpenProcess takes no access rights and opens the process for what a CE program does
// with one; platform/win32 asks the desktop for those rights.
HANDLE CeOpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
#define OpenProcess CeOpenProcess

// CE's entry point has the desktop's wide signature under the narrow name: built with
// -municode, the program's WinMain is the desktop's wWinMain.
#define WinMain wWinMain
