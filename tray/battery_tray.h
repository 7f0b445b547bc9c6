// The battery gauge in the tray: one entry of the main window, whose image shows the main
// battery's charge in seven steps. It is rebuilt, never modified in place, whenever a reading
// differs from the one it was last rebuilt for.
#pragma once

#include <windows.h>

// The reading that stands for "the device has no battery information".
constexpr BYTE NoBatteryReading = 255;

// The latest battery reading, 0-100, or 255 when the device has none.
extern int BatteryPercent;
// The reading the entry was last rebuilt for; creating the entry does not set it.
extern int ShownBatteryPercent;
// The icon the entry carries; replaced images are released.
extern HICON TrayImage;

// The main battery's charge as the battery driver reports it now.
BYTE ReadBatteryPercent();
void AddTrayIcon(LPCWSTR tip, HICON image);
void RemoveTrayIcon();
// Called once while the main window is being created.
void CreateTrayIcon();
// Called right after a fresh reading has been stored in BatteryPercent.
void UpdateTrayIcon();
