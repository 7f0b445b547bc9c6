#include "pages/labels.h"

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

constexpr WCHAR Verbatim[] = u"%s";
constexpr WCHAR VoltageEnglish[] = u"Battery Voltage";
constexpr WCHAR VoltageCzech[] = u"Napětí baterie";

// Texts exactly as the device has always shown them, odd spellings included.
const Label Labels[] = {
    {SLOT(HeaderItem), Verbatim, u"Item", u"Vlastnost"},
    {SLOT(HeaderValue), Verbatim, u"Value", u"Hodnota"},
    {SLOT(HeaderMemoryType), Verbatim, u"Memory type", u"Typ paměti"},
    {SLOT(HeaderTotal), Verbatim, u"Total", u"Celkem"},
    {SLOT(HeaderFree), Verbatim, u"Free", u"Volných"},
    {SLOT(HeaderFreePercent), Verbatim, u"Free %", u"Volných %"},
    {SLOT(HeaderDirectory), Verbatim, u"Directory", u"Adresář"},
    {SLOT(HeaderTotalSpace), Verbatim, u"Total space", u"Celkem"},
    {SLOT(HeaderFreeSpace), Verbatim, u"Free space", u"Volné místo"},
    {SLOT(HeaderCardFreePercent), Verbatim, u"Free %", u"Volných %"},
    {SLOT(HeaderProcess), Verbatim, u"Process", u"Proces"},
    {SLOT(HeaderThreads), Verbatim, u"Execution threads", u"Vyvolané thready"},

    {SLOT(RowPowerSupply), Verbatim, u"Power supply", u"Zdroj energie"},
    {SLOT(RowBatteryStatus), Verbatim, u"Battery Status", u"Stav baterie"},
    {SLOT(RowBatteryPercent), Verbatim, u"Battery power %", u"Nabito v %"},
    {SLOT(RowBatteryLifeTime), Verbatim, u"Battery Life Time", u"Životnost baterie"},
    {SLOT(RowBatteryFullLifeTime), Verbatim, u"Battery Full Life Time", u"Plná životnost baterie"},
    {SLOT(RowBackupStatus), Verbatim, u"Backup Battery Status", u"Stav záložní baterie"},
    {SLOT(RowCharging), Verbatim, u"Charghing in progress", u"Nabíjí se.."},
    {SLOT(RowVoltageMA), u"%s (mA)", VoltageEnglish, VoltageCzech},
    {SLOT(RowVoltageMAh), u"%s (mAh)", VoltageEnglish, VoltageCzech},
    {SLOT(RowAverageMA), Verbatim, u"Average mA", u"Průměr mA"},
    {SLOT(RowAverageMAh), Verbatim, u"Average mAh", u"Průměr mAh"},
    {SLOT(RowBatteryTemperature), Verbatim, u"Battery Temperature", u"Teplota baterie"},
    {SLOT(RowBackupVoltage), Verbatim, u"Backup Battery Voltage", u"Napětí záložní baterie"},
    {SLOT(RowBatteryType), Verbatim, u"Battery Type", u"Typ Baterie"},

    {SLOT(RowProcessorArchitecture), Verbatim, u"Processor architecture",
     u"Architektura processoru"},
    {SLOT(RowProcessorType), Verbatim, u"Processor type", u"Typ processoru"},
    {SLOT(RowOperatingSystem), Verbatim, u"Operating system", u"Operační systém"},
    {SLOT(RowResolution), Verbatim, u"Resolution", u"Rozlišení"},
    {SLOT(RowModelName), Verbatim, u"Model Name", u"Jméno modelu"},
    {SLOT(RowDeviceType), Verbatim, u"Device Type", u"Typ přístroje"},
    {SLOT(RowDriverVersion), Verbatim, u"Driver version", u"Verze ovladače"},
    {SLOT(RowBitsPerPixel), Verbatim, u"Bits Per Pixel", u"Bity na pixel"},
    {SLOT(RowNumberOfColors), Verbatim, u"Number of colors", u"Počet barev"},
    {SLOT(RowAutoOffTimeout), Verbatim, u"Auto Off Timeout", u"Šetřící režim po "},
    {SLOT(RowMinAppAddress), Verbatim, u"Min. application adress", u"Min. adress aplikace"},
    {SLOT(RowMaxAppAddress), Verbatim, u"Max. application adress", u"Max. adresa aplikace"},

    {SLOT(RowProgramMemory), Verbatim, u"Program memory", u"Paměť pro programy"},
    {SLOT(RowVirtualMemory), Verbatim, u"Virtual memory", u"Virtuální pamět"},
    {SLOT(RowStorageMemory), Verbatim, u"Storage memory", u"Pamět pro data"},

    {SLOT(RowAnsiCodepage), Verbatim, u"Ansi Codepage", u"Kódová stránka ANSI"},
    {SLOT(RowLanguageId), Verbatim, u"Language ID", u"Kód jazyka"},
    {SLOT(RowLanguageNameLocal), Verbatim, u"Language name (local)", u"Jméno jazyka (místně)"},
    {SLOT(RowLanguageNameEn), Verbatim, u"Language name (En)", u"Jméno jazyka (Ang.)"},
    {SLOT(RowCountryCode), Verbatim, u"Country Code", u"Kód země"},
    {SLOT(RowCountryNameLocal), Verbatim, u"Country name (local)", u"Jméno země (místně)"},
    {SLOT(RowCountryNameEn), Verbatim, u"Country name (En)", u"Jméno země (Ang.)"},
    {SLOT(RowCurrencySymbol), Verbatim, u"Currency Symbol", u"Symbol měny"},

    {SLOT(WordBattery), Verbatim, u"Battery", u"Baterie"},
    {SLOT(WordAcLine), Verbatim, u"AC Line", u"Síťový zdroj"},
    {SLOT(WordBackupBattery), Verbatim, u"Backup Battery", u"Záložní baterie"},
    {SLOT(WordUnknown), Verbatim, u"Unknown", u"Není známo"},
    {SLOT(WordHigh), Verbatim, u"High", u"Dobrý"},
    {SLOT(WordLow), Verbatim, u"Low", u"Nízký"},
    {SLOT(WordCritical), Verbatim, u"Critical", u"Kritický"},
    {SLOT(WordYes), Verbatim, u"Yes", u"Ano"},
    {SLOT(WordNo), Verbatim, u"No", u"Ne"},
    {SLOT(WordNoSystemBattery), Verbatim, u"No system battery", u"Žádná systemová baterie"},
    {SLOT(WordNoBackupBattery), Verbatim, u"No backup battery", u"Žádná záložní baterie"},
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
