#include "pages/page_rows.h"

#include <windows.h>

#include <commctrl.h>
#include <strsafe.h>

#include "app/state.h"

#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/value_format.h"

void AddItemValueColumns() {
  MainList.AddColumn(LabelCatalogue.HeaderItem, 50, 0, LVCFMT_LEFT);
  MainList.AddColumn(LabelCatalogue.HeaderValue, 50, 1, LVCFMT_LEFT);
}

void AddLabelledRow(int row, LPCWSTR label, LPCWSTR value) {
  MainList.AddRow(row, label, 0);
  if (value != nullptr) MainList.SetCell(row, 1, value);
}

void SetSizeCells(int row, unsigned long long total, unsigned long long free) {
  WCHAR size[SizeTextCapacity];
  MainList.SetCell(row, 1, FormatSize(total, ActiveSizeUnit, size));
  MainList.SetCell(row, 2, FormatSize(free, ActiveSizeUnit, size));
  constexpr int PercentCapacity = 24;
  WCHAR percent[PercentCapacity];
  StringCchPrintfW(percent, PercentCapacity, TEXT("%llu%%"), FreePercent(free, total));
  MainList.SetCell(row, 3, percent);
}
