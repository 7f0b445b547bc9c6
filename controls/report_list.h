// The report list: the platform's list view in report mode, through which the pages show
// their rows. Columns are sized in percent of the list's width; clearing leaves one
// zero-width placeholder column, since column 0 of a list view cannot be deleted.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "controls/control_wrapper.h"

class ReportList : public ControlWrapper {
 public:
  bool Create(HWND parentWindow, HINSTANCE moduleInstance, int newX, int newY, DWORD extraStyle);
  int AddColumn(LPCWSTR text, int percent, int column, int format);
  int AddRow(int row, LPCWSTR text, LPARAM param);
  bool SetCell(int row, int column, LPCWSTR text);
  void Clear();
  // True when the notification is the list's; then action and value say what it reported.
  // A column click sorts the rows by that column.
  bool DecodeNotification(const NMHDR* notification, int& action, int& value);

  int ColumnCount = 0;
};

// The comparison of the list's column sort: the platform calls it with two rows' parameters
// and the column.
int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM column);

extern HWND SortListWindow;
extern ReportList MainList;
