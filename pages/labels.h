// The label catalogue: every language-dependent text the pages put into the list — column
// headers, row labels and value words — in fixed-capacity slots, filled for one interface
// language at a time.
#pragma once

#include <windows.h>

struct LabelCatalogueRecord {
  // Column headers.
  WCHAR HeaderItem[16];
  WCHAR HeaderValue[16];
  WCHAR HeaderMemoryType[32];
  WCHAR HeaderTotal[32];
  WCHAR HeaderFree[32];
  WCHAR HeaderFreePercent[32];
  WCHAR HeaderDirectory[32];
  WCHAR HeaderTotalSpace[32];
  WCHAR HeaderFreeSpace[32];
  WCHAR HeaderCardFreePercent[32];
  WCHAR HeaderProcess[16];
  WCHAR HeaderThreads[32];
  // Power page rows.
  WCHAR RowPowerSupply[32];
  WCHAR RowBatteryStatus[32];
  WCHAR RowBatteryPercent[32];
  WCHAR RowBatteryLifeTime[32];
  WCHAR RowBatteryFullLifeTime[32];
  WCHAR RowBackupStatus[32];
  WCHAR RowCharging[32];
  WCHAR RowVoltageMA[32];
  WCHAR RowVoltageMAh[32];
  WCHAR RowAverageMA[32];
  WCHAR RowAverageMAh[32];
  WCHAR RowBatteryTemperature[32];
  WCHAR RowBackupVoltage[32];
  WCHAR RowBatteryType[32];
  // System page rows.
  WCHAR RowProcessorArchitecture[32];
  WCHAR RowProcessorType[32];
  WCHAR RowOperatingSystem[32];
  WCHAR RowResolution[32];
  WCHAR RowModelName[32];
  WCHAR RowDeviceType[32];
  WCHAR RowDriverVersion[32];
  WCHAR RowBitsPerPixel[32];
  WCHAR RowNumberOfColors[32];
  WCHAR RowAutoOffTimeout[32];
  WCHAR RowMinAppAddress[32];
  WCHAR RowMaxAppAddress[32];
  // Memory page rows.
  WCHAR RowProgramMemory[32];
  WCHAR RowVirtualMemory[32];
  WCHAR RowStorageMemory[32];
  // Local settings page rows.
  WCHAR RowAnsiCodepage[32];
  WCHAR RowLanguageId[32];
  WCHAR RowLanguageNameLocal[32];
  WCHAR RowLanguageNameEn[32];
  WCHAR RowCountryCode[32];
  WCHAR RowCountryNameLocal[32];
  WCHAR RowCountryNameEn[32];
  WCHAR RowCurrencySymbol[32];
  // Value words.
  WCHAR WordBattery[16];
  WCHAR WordAcLine[16];
  WCHAR WordBackupBattery[16];
  WCHAR WordUnknown[16];
  WCHAR WordHigh[16];
  WCHAR WordLow[16];
  WCHAR WordCritical[16];
  WCHAR WordYes[8];
  WCHAR WordNo[8];
  WCHAR WordNoSystemBattery[32];
  WCHAR WordNoBackupBattery[32];
};

extern LabelCatalogueRecord LabelCatalogue;

// Language 1 writes the English texts into every slot, language 2 the Czech ones; any other
// value leaves every slot as it was.
void LoadLabels(int language);
