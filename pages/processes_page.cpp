// The Processes page: one row per process the platform's snapshot lists, in its order, each
// row carrying its process identifier; and the terminate command that ends the chosen one.
#include <windows.h>

#include <strsafe.h>
#include <tlhelp32.h>

#include "app/state.h"
#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/processes.h"
#include "pages/refresh.h"

DWORD SelectedProcessId;

namespace {

constexpr WCHAR ConfirmCaption[] = TEXT("Velquor Kestrovan");

struct Texts {
  LPCWSTR confirm;
  LPCWSTR refused;
};

constexpr Texts EnglishTexts = {TEXT("Are you sure you want to stop the process?"),
                                TEXT("This process cannot be terminated")};
constexpr Texts CzechTexts = {TEXT("Opravdu ukončit proces?"),
                              TEXT("Tento process nemůže být ukončen")};

const Texts& MessageTexts() {
  return ActiveLanguage == LanguageEnglish ? EnglishTexts : CzechTexts;
}

void AddProcessRow(int row, const PROCESSENTRY32& entry) {
  constexpr int ThreadsCapacity = 16;
  WCHAR threads[ThreadsCapacity];
  MainList.AddRow(row, entry.szExeFile, static_cast<LPARAM>(entry.th32ProcessID));
  StringCchPrintfW(threads, ThreadsCapacity, TEXT("%d"), static_cast<int>(entry.cntThreads));
  MainList.SetCell(row, 1, threads);
}

}  // namespace

void FillProcessesPage() {
  MainList.AddColumn(LabelCatalogue.HeaderProcess, 50, 0, LVCFMT_LEFT);
  MainList.AddColumn(LabelCatalogue.HeaderThreads, 50, 1, LVCFMT_LEFT);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(PROCESSENTRY32);
  if (Process32First(snapshot, &entry)) {
    int row = 0;
    do {
      AddProcessRow(row++, entry);
    } while (Process32Next(snapshot, &entry));
  }
  CloseToolhelp32Snapshot(snapshot);
}

void TrackListSelection() {
  const int mark = static_cast<int>(SendMessageW(MainList.window, LVM_GETSELECTIONMARK, 0, 0));
  if (mark == -1) return;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = mark;
  item.iSubItem = 0;
  SendMessageW(MainList.window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  SelectedProcessId = static_cast<DWORD>(item.lParam);
  SetTerminateCommandEnabled(true);
}

void TerminateSelectedProcess() {
  if (SelectedProcessId == 0) return;
  const Texts& texts = MessageTexts();
  if (MessageBoxW(MainWindow, texts.confirm, ConfirmCaption, MB_YESNO | MB_ICONINFORMATION) == IDNO)
    return;
  HANDLE process = OpenProcess(0, FALSE, SelectedProcessId);
  if (process == nullptr) return;
  const BOOL ended = TerminateProcess(process, 0);
  // The handle is released at once: it holds the process open on the device.
  CloseHandle(process);
  if (!ended) {
    MessageBoxW(MainWindow, texts.refused, nullptr, MB_OK);
    return;
  }
  SetTerminateCommandEnabled(false);
  RefreshPage(PageProcesses);
}
