#include "pages/refresh.h"

#include <iterator>

#include "controls/report_list.h"

namespace {

using Filler = void (*)();

// By page number.
constexpr Filler Fillers[] = {FillPowerPage,   FillSystemPage,        FillMemoryPage,
                              FillStoragePage, FillLocalSettingsPage, FillProcessesPage};

}  // namespace

void RefreshPage(int page) {
  MainList.Clear();
  if (page >= 0 && page < static_cast<int>(std::size(Fillers))) Fillers[page]();
}
