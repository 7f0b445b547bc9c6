#include "tray/battery_tray.h"

#include <windows.h>

#include <shellapi.h>
#include <strsafe.h>

#include <iterator>

#include "app/state.h"

int BatteryPercent;
int ShownBatteryPercent;
HICON TrayImage;

namespace {

constexpr UINT TrayEntryId = 1;
constexpr WCHAR StartTip[] = TEXT("Velquor Kestrovan");
constexpr WCHAR UpdateTip[] = TEXT("KESTROVAN");

struct GaugeStep {
  int reading;
  WORD icon;
};

// Matched by equality: a reading between two steps selects no icon.
constexpr GaugeStep GaugeSteps[] = {
    {0, 147}, {16, 144}, {33, 143}, {50, 142}, {66, 141}, {83, 140}, {100, 135},
};

const GaugeStep* StepFor(int reading) {
  for (const GaugeStep& step : GaugeSteps) {
    if (step.reading == reading) return &step;
  }
  return nullptr;
}

HICON LoadGauge(const GaugeStep& step) {
  return LoadIconW(AppInstance, MAKEINTRESOURCE(step.icon));
}

NOTIFYICONDATA EntryRecord() {
  NOTIFYICONDATA data{};
  data.cbSize = sizeof data;
  data.hWnd = MainWindow;
  data.uID = TrayEntryId;
  return data;
}

}  // namespace

BYTE ReadBatteryPercent() {
  SYSTEM_POWER_STATUS_EX2 status{};
  // A failed query is no reading, not an empty battery.
  if (GetSystemPowerStatusEx2(&status, sizeof status, TRUE) == 0) return NoBatteryReading;
  return status.BatteryLifePercent;
}

void AddTrayIcon(LPCWSTR tip, HICON image) {
  NOTIFYICONDATA data = EntryRecord();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_TRAY_NOTIFY;
  data.hIcon = image;
  StringCchCopyW(data.szTip, std::size(data.szTip), tip);
  Shell_NotifyIcon(NIM_ADD, &data);
}

void RemoveTrayIcon() {
  NOTIFYICONDATA data = EntryRecord();
  Shell_NotifyIcon(NIM_DELETE, &data);
}

void CreateTrayIcon() {
  const BYTE reading = ReadBatteryPercent();
  if (const GaugeStep* step = StepFor(reading)) TrayImage = LoadGauge(*step);
  BatteryPercent = reading;
  AddTrayIcon(StartTip, TrayImage);
}

void UpdateTrayIcon() {
  if (BatteryPercent == ShownBatteryPercent) return;
  RemoveTrayIcon();
  // A reading that is none of the steps keeps the gauge it had.
  if (const GaugeStep* step = StepFor(BatteryPercent)) {
    DestroyIcon(TrayImage);
    TrayImage = LoadGauge(*step);
  }
  AddTrayIcon(UpdateTip, TrayImage);
  ShownBatteryPercent = BatteryPercent;
}
