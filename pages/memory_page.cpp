// The Memory page: program memory, the process's virtual address space and the object store,
// each with its total, its free amount in the chosen unit and its free percentage.
#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/page_rows.h"
#include "pages/refresh.h"

namespace {

void AddColumns() {
  MainList.AddColumn(LabelCatalogue.HeaderMemoryType, 30, 0, LVCFMT_LEFT);
  MainList.AddColumn(LabelCatalogue.HeaderTotal, 24, 1, LVCFMT_RIGHT);
  MainList.AddColumn(LabelCatalogue.HeaderFree, 24, 2, LVCFMT_RIGHT);
  MainList.AddColumn(LabelCatalogue.HeaderFreePercent, 24, 3, LVCFMT_RIGHT);
}

void AddMemoryRow(int row, LPCWSTR label, SIZE_T total, SIZE_T free) {
  MainList.AddRow(row, label, 0);
  SetSizeCells(row, total, free);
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
