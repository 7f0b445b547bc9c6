#include "pages/labels.h"

#include <windows.h>

#include <strsafe.h>

#include <cstddef>

LabelCatalogueRecord LabelCatalogue;

namespace {

struct Label {
  WCHAR* slot;
  size_t capacity;
  LPCWSTR pattern;
  LPCWSTR english;
  LPCWSTR czech;
};

#define SLOT(name) LabelCatalogue.name, sizeof(LabelCatalogue.name) / sizeof(WCHAR)

constexpr WCHAR Verbatim[] = TEXT("%s");
constexpr WCHAR VoltageEnglish[] = TEXT("Battery Voltage");
constexpr WCHAR VoltageCzech[] = TEXT("Napětí baterie");

// Texts exactly as the device has always shown them, odd spellings included.
const Label Labels[] = {
    {SLOT(HeaderItem), Verbatim, TEXT("Item"), TEXT("Vlastnost")},
    {SLOT(HeaderValue), Verbatim, TEXT("Value"), TEXT("Hodnota")},
    {SLOT(HeaderMemoryType), Verbatim, TEXT("Memory type"), TEXT("Typ paměti")},
    {SLOT(HeaderTotal), Verbatim, TEXT("Total"), TEXT("Celkem")},
    {SLOT(HeaderFree), Verbatim, TEXT("Free"), TEXT("Volných")},
    {SLOT(HeaderFreePercent), Verbatim, TEXT("Free %"), TEXT("Volných %")},
    {SLOT(HeaderDirectory), Verbatim, TEXT("Directory"), TEXT("Adresář")},
    {SLOT(HeaderTotalSpace), Verbatim, TEXT("Total space"), TEXT("Celkem")},
    {SLOT(HeaderFreeSpace), Verbatim, TEXT("Free space"), TEXT("Volné místo")},
    {SLOT(HeaderCardFreePercent), Verbatim, TEXT("Free %"), TEXT("Volných %")},
    {SLOT(HeaderProcess), Verbatim, TEXT("Process"), TEXT("Proces")},
    {SLOT(HeaderThreads), Verbatim, TEXT("Execution threads"), TEXT("Vyvolané thready")},

    {SLOT(RowPowerSupply), Verbatim, TEXT("Power supply"), TEXT("Zdroj energie")},
    {SLOT(RowBatteryStatus), Verbatim, TEXT("Battery Status"), TEXT("Stav baterie")},
    {SLOT(RowBatteryPercent), Verbatim, TEXT("Battery power %"), TEXT("Nabito v %")},
    {SLOT(RowBatteryLifeTime), Verbatim, TEXT("Battery Life Time"), TEXT("Životnost baterie")},
    {SLOT(RowBatteryFullLifeTime), Verbatim, TEXT("Battery Full Life Time"),
     TEXT("Plná životnost baterie")},
    {SLOT(RowBackupStatus), Verbatim, TEXT("Backup Battery Status"), TEXT("Stav záložní baterie")},
    {SLOT(RowCharging), Verbatim, TEXT("Charghing in progress"), TEXT("Nabíjí se..")},
    {SLOT(RowVoltageMA), TEXT("%s (mA)"), VoltageEnglish, VoltageCzech},
    {SLOT(RowVoltageMAh), TEXT("%s (mAh)"), VoltageEnglish, VoltageCzech},
    {SLOT(RowAverageMA), Verbatim, TEXT("Average mA"), TEXT("Průměr mA")},
    {SLOT(RowAverageMAh), Verbatim, TEXT("Average mAh"), TEXT("Průměr mAh")},
    {SLOT(RowBatteryTemperature), Verbatim, TEXT("Battery Temperature"), TEXT("Teplota baterie")},
    {SLOT(RowBackupVoltage), Verbatim, TEXT("Backup Battery Voltage"),
     TEXT("Napětí záložní baterie")},
    {SLOT(RowBatteryType), Verbatim, TEXT("Battery Type"), TEXT("Typ Baterie")},

    {SLOT(RowProcessorArchitecture), Verbatim, TEXT("Processor architecture"),
     TEXT("Architektura processoru")},
    {SLOT(RowProcessorType), Verbatim, TEXT("Processor type"), TEXT("Typ processoru")},
    {SLOT(RowOperatingSystem), Verbatim, TEXT("Operating system"), TEXT("Operační systém")},
    {SLOT(RowResolution), Verbatim, TEXT("Resolution"), TEXT("Rozlišení")},
    {SLOT(RowModelName), Verbatim, TEXT("Model Name"), TEXT("Jméno modelu")},
    {SLOT(RowDeviceType), Verbatim, TEXT("Device Type"), TEXT("Typ přístroje")},
    {SLOT(RowDriverVersion), Verbatim, TEXT("Driver version"), TEXT("Verze ovladače")},
    {SLOT(RowBitsPerPixel), Verbatim, TEXT("Bits Per Pixel"), TEXT("Bity na pixel")},
    {SLOT(RowNumberOfColors), Verbatim, TEXT("Number of colors"), TEXT("Počet barev")},
    {SLOT(RowAutoOffTimeout), Verbatim, TEXT("Auto Off Timeout"), TEXT("Šetřící režim po ")},
    {SLOT(RowMinAppAddress), Verbatim, TEXT("Min. application adress"),
     TEXT("Min. adress aplikace")},
    {SLOT(RowMaxAppAddress), Verbatim, TEXT("Max. application adress"),
     TEXT("Max. adresa aplikace")},

    {SLOT(RowProgramMemory), Verbatim, TEXT("Program memory"), TEXT("Paměť pro programy")},
    {SLOT(RowVirtualMemory), Verbatim, TEXT("Virtual memory"), TEXT("Virtuální pamět")},
    {SLOT(RowStorageMemory), Verbatim, TEXT("Storage memory"), TEXT("Pamět pro data")},

    {SLOT(RowAnsiCodepage), Verbatim, TEXT("Ansi Codepage"), TEXT("Kódová stránka ANSI")},
    {SLOT(RowLanguageId), Verbatim, TEXT("Language ID"), TEXT("Kód jazyka")},
    {SLOT(RowLanguageNameLocal), Verbatim, TEXT("Language name (local)"),
     TEXT("Jméno jazyka (místně)")},
    {SLOT(RowLanguageNameEn), Verbatim, TEXT("Language name (En)"), TEXT("Jméno jazyka (Ang.)")},
    {SLOT(RowCountryCode), Verbatim, TEXT("Country Code"), TEXT("Kód země")},
    {SLOT(RowCountryNameLocal), Verbatim, TEXT("Country name (local)"),
     TEXT("Jméno země (místně)")},
    {SLOT(RowCountryNameEn), Verbatim, TEXT("Country name (En)"), TEXT("Jméno země (Ang.)")},
    {SLOT(RowCurrencySymbol), Verbatim, TEXT("Currency Symbol"), TEXT("Symbol měny")},

    {SLOT(WordBattery), Verbatim, TEXT("Battery"), TEXT("Baterie")},
    {SLOT(WordAcLine), Verbatim, TEXT("AC Line"), TEXT("Síťový zdroj")},
    {SLOT(WordBackupBattery), Verbatim, TEXT("Backup Battery"), TEXT("Záložní baterie")},
    {SLOT(WordUnknown), Verbatim, TEXT("Unknown"), TEXT("Není známo")},
    {SLOT(WordHigh), Verbatim, TEXT("High"), TEXT("Dobrý")},
    {SLOT(WordLow), Verbatim, TEXT("Low"), TEXT("Nízký")},
    {SLOT(WordCritical), Verbatim, TEXT("Critical"), TEXT("Kritický")},
    {SLOT(WordYes), Verbatim, TEXT("Yes"), TEXT("Ano")},
    {SLOT(WordNo), Verbatim, TEXT("No"), TEXT("Ne")},
    {SLOT(WordNoSystemBattery), Verbatim, TEXT("No system battery"),
     TEXT("Žádná systemová baterie")},
    {SLOT(WordNoBackupBattery), Verbatim, TEXT("No backup battery"), TEXT("Žádná záložní baterie")},
};

#undef SLOT

static_assert(sizeof(Labels) / sizeof(Labels[0]) == 60, "the catalogue has 60 slots");

}  // namespace

void LoadLabels(int language) {
  if (language != 1 && language != 2) return;
  for (const Label& label : Labels) {
    StringCchPrintfW(label.slot, label.capacity, label.pattern,
                     language == 1 ? label.english : label.czech);
  }
}
