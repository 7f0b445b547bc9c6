// The System page: the processor, the operating system, the screen, the device's names, the
// display's capabilities, the automatic switch-off time and the application address bounds.
#include <windows.h>

#include <strsafe.h>

#include <cstdint>

#include "app/state.h"
#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/page_rows.h"
#include "pages/refresh.h"

namespace {

struct NamedValue {
  DWORD value;
  LPCWSTR name;
};

constexpr NamedValue ArchitectureNames[] = {
    {PROCESSOR_ARCHITECTURE_INTEL, TEXT("Intel")}, {PROCESSOR_ARCHITECTURE_MIPS, TEXT("Mips")},
    {PROCESSOR_ARCHITECTURE_ALPHA, TEXT("Alpha")}, {PROCESSOR_ARCHITECTURE_PPC, TEXT("PPC")},
    {PROCESSOR_ARCHITECTURE_SHX, TEXT("SHX")},     {PROCESSOR_ARCHITECTURE_ARM, TEXT("Arm")},
};

constexpr NamedValue ProcessorNames[] = {
    {PROCESSOR_INTEL_386, TEXT("Intel 386")},
    {PROCESSOR_INTEL_486, TEXT("Intel 486")},
    {PROCESSOR_INTEL_PENTIUM, TEXT("Intel Pentium")},
    {PROCESSOR_MIPS_R4000, TEXT("Mips R4000")},
    {PROCESSOR_HITACHI_SH3, TEXT("Hitachi SH3")},
    {PROCESSOR_HITACHI_SH4, TEXT("Hitachi SH4")},
    {403, TEXT("Pocket PC 403")},
    {PROCESSOR_STRONGARM, TEXT("StrongArm")},
    {PROCESSOR_ARM720, TEXT("Arm 720")},
};

template <std::size_t N>
LPCWSTR NameOf(const NamedValue (&names)[N], DWORD value) {
  for (const NamedValue& entry : names) {
    if (entry.value == value) return entry.name;
  }
  return nullptr;
}

LPCWSTR ArchitectureName(WORD architecture) {
  if (architecture == PROCESSOR_ARCHITECTURE_UNKNOWN) return LabelCatalogue.WordUnknown;
  return NameOf(ArchitectureNames, architecture);
}

// Every address the host can hand out, in lower-case hex without leading zeros.
void FormatAddress(LPCVOID address, WCHAR (&text)[ValueCapacity]) {
  StringCchPrintfW(text, ValueCapacity, TEXT("0x%llx"), reinterpret_cast<std::uintptr_t>(address));
}

void AddVersionRow() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  WCHAR text[ValueCapacity];
  LPCWSTR value = nullptr;
  if (GetVersionExW(&version)) {
    StringCchPrintfW(text, ValueCapacity, TEXT("Windows CE %d.%d"), version.dwMajorVersion,
                     version.dwMinorVersion);
    value = text;
  }
  AddLabelledRow(2, LabelCatalogue.RowOperatingSystem, value);
}

void AddResolutionRow() {
  WCHAR text[ValueCapacity];
  StringCchPrintfW(text, ValueCapacity, TEXT("%dx%d"), GetSystemMetrics(SM_CXSCREEN),
                   GetSystemMetrics(SM_CYSCREEN));
  AddLabelledRow(3, LabelCatalogue.RowResolution, text);
}

// The model and the device type share one buffer, as each is shown before the next is read.
void AddDeviceTextRows() {
  constexpr int TextCapacity = 128;
  WCHAR text[TextCapacity];
  const BOOL model = SystemParametersInfoW(SPI_GETOEMINFO, TextCapacity - 1, text, 0);
  AddLabelledRow(4, LabelCatalogue.RowModelName, model ? text : nullptr);
  const BOOL type = SystemParametersInfoW(SPI_GETPLATFORMTYPE, TextCapacity - 1, text, 0);
  AddLabelledRow(5, LabelCatalogue.RowDeviceType, type ? text : nullptr);
}

// The display's capabilities come from one device context of the main window, given back at
// once: the page is refilled on every repaint.
void AddDisplayRows() {
  constexpr int Capabilities[] = {DRIVERVERSION, BITSPIXEL, NUMCOLORS};
  const LPCWSTR labels[] = {LabelCatalogue.RowDriverVersion, LabelCatalogue.RowBitsPerPixel,
                            LabelCatalogue.RowNumberOfColors};
  const HDC dc = GetDC(MainWindow);
  for (int i = 0; i < 3; ++i) {
    WCHAR text[ValueCapacity];
    if (dc != nullptr)
      StringCchPrintfW(text, ValueCapacity, TEXT("%d"), GetDeviceCaps(dc, Capabilities[i]));
    AddLabelledRow(6 + i, labels[i], dc != nullptr ? text : nullptr);
  }
  if (dc != nullptr) ReleaseDC(MainWindow, dc);
}

void AddAutoOffRow() {
  DWORD seconds = 0;
  SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, &seconds, 0);
  WCHAR text[ValueCapacity];
  StringCchPrintfW(text, ValueCapacity, TEXT("%lu mins"), seconds / 60);
  AddLabelledRow(9, LabelCatalogue.RowAutoOffTimeout, text);
}

}  // namespace

void FillSystemPage() {
  AddItemValueColumns();
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  AddLabelledRow(0, LabelCatalogue.RowProcessorArchitecture,
                 ArchitectureName(info.wProcessorArchitecture));
  AddLabelledRow(1, LabelCatalogue.RowProcessorType, NameOf(ProcessorNames, info.dwProcessorType));
  AddVersionRow();
  AddResolutionRow();
  AddDeviceTextRows();
  AddDisplayRows();
  AddAutoOffRow();
  WCHAR low[ValueCapacity], high[ValueCapacity];
  FormatAddress(info.lpMinimumApplicationAddress, low);
  FormatAddress(info.lpMaximumApplicationAddress, high);
  AddLabelledRow(10, LabelCatalogue.RowMinAppAddress, low);
  AddLabelledRow(11, LabelCatalogue.RowMaxAppAddress, high);
}
