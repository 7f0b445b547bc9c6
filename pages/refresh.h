// Page refresh: every call empties the list and fills it afresh for one page.
#pragma once

void RefreshPage(int page);

void FillPowerPage();
void FillSystemPage();
void FillMemoryPage();
void FillStoragePage();
void FillLocalSettingsPage();
void FillProcessesPage();
