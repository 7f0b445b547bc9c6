// The Memory page: program memory, the process's virtual address space and the object store,
// each with its total, its free amount in the chosen unit and its free percentage.
#include <strsafe.h>

#include "app/state.h"
#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/refresh.h"
#include "pages/value_format.h"

namespace {

constexpr int PercentCapacity = 24;

void AddColumns() {
  MainList.AddColumn(LabelCatalogue.HeaderMemoryType, 30, 0, LVCFMT_LEFT);
  MainList.AddColumn(LabelCatalogue.HeaderTotal, 24, 1, LVCFMT_RIGHT);
  MainList.AddColumn(LabelCatalogue.HeaderFree, 24, 2, LVCFMT_RIGHT);
  MainList.AddColumn(LabelCatalogue.HeaderFreePercent, 24, 3, LVCFMT_RIGHT);
}

// The counts are this host's full width: above 4 GB they do not fit 32 bits.
void AddMemoryRow(int row, LPCWSTR label, SIZE_T total, SIZE_T free) {
  MainList.AddRow(row, label, 0);
  WCHAR size[SizeTextCapacity];
  MainList.SetCell(row, 1, FormatSize(total, ActiveSizeUnit, size));
  MainList.SetCell(row, 2, FormatSize(free, ActiveSizeUnit, size));
  WCHAR percent[PercentCapacity];
  StringCchPrintfW(percent, PercentCapacity, u"%llu%%", FreePercent(free, total));
  MainList.SetCell(row, 3, percent);
}

}  // namespace

void FillMemoryPage() {
  AddColumns();
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  AddMemoryRow(0, LabelCatalogue.RowProgramMemory, memory.dwTotalPhys, memory.dwAvailPhys);
  AddMemoryRow(1, LabelCatalogue.RowVirtualMemory, memory.dwTotalVirtual, memory.dwAvailVirtual);
  STORE_INFORMATION store{};
  if (GetStoreInformation(&store)) {
    AddMemoryRow(2, LabelCatalogue.RowStorageMemory, store.dwStoreSize, store.dwFreeSize);
  } else {
    // The store could not be measured: its row stays, without figures.
    MainList.AddRow(2, LabelCatalogue.RowStorageMemory, 0);
  }
}
