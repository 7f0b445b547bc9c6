// The Power page: the power supply and the battery, one row a fact.
#include <windows.h>

#include <strsafe.h>

#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/page_rows.h"
#include "pages/refresh.h"
#include "tray/battery_tray.h"

namespace {

constexpr DWORD Unknown32 = 0xFFFFFFFF;

LPCWSTR PowerSupplyWord(BYTE acLine) {
  switch (acLine) {
    case 1: return LabelCatalogue.WordAcLine;
    case 255: return LabelCatalogue.WordUnknown;
    case 2: return LabelCatalogue.WordBackupBattery;
    default: return LabelCatalogue.WordBattery;
  }
}

LPCWSTR BatteryStatusWord(BYTE flag) {
  if (flag == 255) return LabelCatalogue.WordUnknown;
  if (flag & 1) return LabelCatalogue.WordHigh;
  if (flag & 2) return LabelCatalogue.WordLow;
  if (flag & 4) return LabelCatalogue.WordCritical;
  if (flag == 128) return LabelCatalogue.WordNoSystemBattery;
  return nullptr;
}

LPCWSTR BackupStatusWord(BYTE flag) {
  switch (flag) {
    case 1: return LabelCatalogue.WordHigh;
    case 2: return LabelCatalogue.WordLow;
    case 4: return LabelCatalogue.WordCritical;
    case 128: return LabelCatalogue.WordNoBackupBattery;
    case 255: return LabelCatalogue.WordUnknown;
    default: return nullptr;
  }
}

LPCWSTR ChemistryName(BYTE chemistry) {
  constexpr LPCWSTR Names[] = {TEXT("Alkaline"), TEXT("NICD"), TEXT("NIMH"), TEXT("LION"),
                               TEXT("LIPOLY")};
  if (chemistry >= 1 && chemistry <= 5) return Names[chemistry - 1];
  return LabelCatalogue.WordUnknown;
}

// Whole minutes, no unit word; unknown for the "don't know" value.
LPCWSTR Minutes(DWORD seconds, WCHAR (&text)[ValueCapacity]) {
  if (seconds == Unknown32) return LabelCatalogue.WordUnknown;
  StringCchPrintfW(text, ValueCapacity, TEXT("%d"), seconds / 60);
  return text;
}

}  // namespace

void FillPowerPage() {
  SYSTEM_POWER_STATUS_EX2 status{};
  const bool known = GetSystemPowerStatusEx2(&status, sizeof status, TRUE) != 0;
  MainList.AddRow(0, LabelCatalogue.RowPowerSupply, 0);
  AddItemValueColumns();
  const LPCWSTR labels[] = {
      LabelCatalogue.RowBatteryStatus,      LabelCatalogue.RowBatteryPercent,
      LabelCatalogue.RowBatteryLifeTime,    LabelCatalogue.RowBatteryFullLifeTime,
      LabelCatalogue.RowBackupStatus,       LabelCatalogue.RowCharging,
      LabelCatalogue.RowVoltageMA,          LabelCatalogue.RowVoltageMAh,
      LabelCatalogue.RowAverageMA,          LabelCatalogue.RowAverageMAh,
      LabelCatalogue.RowBatteryTemperature, LabelCatalogue.RowBackupVoltage,
      LabelCatalogue.RowBatteryType,
  };
  if (!known) {
    // The driver gave no reading: the page shows its rows with no values rather than
    // figures it does not have.
    for (int row = 1; row <= 13; ++row)
      AddLabelledRow(row, labels[row - 1], nullptr);
    // Nor does the tray get a figure: it is told there is no reading, as the timer tells it.
    BatteryPercent = NoBatteryReading;
    UpdateTrayIcon();
    return;
  }
  MainList.SetCell(0, 1, PowerSupplyWord(status.ACLineStatus));
  WCHAR percent[ValueCapacity], life[ValueCapacity], fullLife[ValueCapacity],
      voltage[ValueCapacity], current[ValueCapacity], average[ValueCapacity],
      consumed[ValueCapacity], temperature[ValueCapacity], backupVoltage[ValueCapacity];
  StringCchPrintfW(percent, ValueCapacity, TEXT("%d%%"), status.BatteryLifePercent);
  StringCchPrintfW(voltage, ValueCapacity, TEXT("%d"), status.BatteryVoltage);
  // The record keeps these in DWORDs, but they are signed: a discharging battery's current
  // is below zero.
  StringCchPrintfW(current, ValueCapacity, TEXT("%d"), static_cast<LONG>(status.BatteryCurrent));
  StringCchPrintfW(average, ValueCapacity, TEXT("%d"),
                   static_cast<LONG>(status.BatteryAverageCurrent));
  StringCchPrintfW(consumed, ValueCapacity, TEXT("%d"),
                   static_cast<LONG>(status.BatterymAHourConsumed));
  StringCchPrintfW(temperature, ValueCapacity, TEXT("%d"), status.BatteryTemperature);
  StringCchPrintfW(backupVoltage, ValueCapacity, TEXT("%d"), status.BackupBatteryVoltage);
  const LPCWSTR values[] = {
      BatteryStatusWord(status.BatteryFlag),
      percent,
      Minutes(status.BatteryLifeTime, life),
      Minutes(status.BatteryFullLifeTime, fullLife),
      BackupStatusWord(status.BackupBatteryFlag),
      (status.BatteryFlag & 8) != 0 ? LabelCatalogue.WordYes : LabelCatalogue.WordNo,
      voltage,
      current,
      average,
      consumed,
      temperature,
      backupVoltage,
      ChemistryName(status.BatteryChemistry),
  };
  for (int row = 1; row <= 13; ++row)
    AddLabelledRow(row, labels[row - 1], values[row - 1]);
  BatteryPercent = status.BatteryLifePercent;
  UpdateTrayIcon();
}
