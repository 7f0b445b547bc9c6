#include "pages/page_rows.h"

#include <commctrl.h>

#include "controls/report_list.h"
#include "pages/labels.h"

void AddItemValueColumns() {
  MainList.AddColumn(LabelCatalogue.HeaderItem, 50, 0, LVCFMT_LEFT);
  MainList.AddColumn(LabelCatalogue.HeaderValue, 50, 1, LVCFMT_LEFT);
}

void AddLabelledRow(int row, LPCWSTR label, LPCWSTR value) {
  MainList.AddRow(row, label, 0);
  if (value != nullptr) MainList.SetCell(row, 1, value);
}
