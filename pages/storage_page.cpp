// The Storage cards page: each card the device has mounted, as the temporary folders the root
// shows for them, with its total size, free size and free percentage. Without a card the page
// has neither rows nor column headers.
#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/page_rows.h"
#include "pages/refresh.h"

namespace {

constexpr DWORD CardAttributes = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_DIRECTORY;

void AddColumns() {
  MainList.AddColumn(LabelCatalogue.HeaderDirectory, 25, 0, LVCFMT_RIGHT);
  MainList.AddColumn(LabelCatalogue.HeaderTotalSpace, 25, 1, LVCFMT_RIGHT);
  MainList.AddColumn(LabelCatalogue.HeaderFreeSpace, 25, 2, LVCFMT_RIGHT);
  MainList.AddColumn(LabelCatalogue.HeaderCardFreePercent, 25, 3, LVCFMT_RIGHT);
}

bool IsCard(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & CardAttributes) == CardAttributes;
}

// A card whose space cannot be read keeps its row, without figures.
void AddCardRow(int row, const WIN32_FIND_DATAW& card) {
  MainList.AddRow(row, card.cFileName, 0);
  ULARGE_INTEGER toCaller{}, total{}, free{};
  // On the full 64-bit counts: a card of 200 GB or more would overflow a 32-bit step.
  if (GetDiskFreeSpaceExW(card.cFileName, &toCaller, &total, &free))
    SetSizeCells(row, total.QuadPart, free.QuadPart);
}

}  // namespace

void FillStoragePage() {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(TEXT("\\Storage Card*"), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  int row = 0;
  bool columnsAdded = false;
  do {
    if (!IsCard(entry)) continue;
    if (!columnsAdded) {
      AddColumns();
      columnsAdded = true;
    }
    AddCardRow(row++, entry);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}
