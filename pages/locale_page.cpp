// The Local settings page: the device's ANSI code page and its system default locale. The
// labels follow the program's language; the values are the device's own texts.
#include <windows.h>

#include <strsafe.h>

#include "controls/report_list.h"
#include "pages/labels.h"
#include "pages/page_rows.h"
#include "pages/refresh.h"

namespace {

struct CodePageName {
  UINT codePage;
  LPCWSTR text;
};

// The device's own texts, as they stand.
constexpr CodePageName CodePageNames[] = {
    {874, TEXT("874 - Thai")},
    {932, TEXT("932 - Japan")},
    {936, TEXT("874 - Chinese (PRC, Singapore)")},
    {949, TEXT("949 - Korean")},
    {950, TEXT("Chinese (Taiwan; Hong Kong SAR, PRC) ")},
    {1200, TEXT("Unicode (BMP of ISO 10646)")},
    {1250, TEXT("1250 - Windows 3.1 Eastern European")},
    {1251, TEXT("1251 - Windows 3.1 Cyrillic")},
    {1252, TEXT("1252 - Windows 3.1 Latin 1 (US, Western Europe)")},
    {1253, TEXT("1253 - Windows 3.1 Greek")},
    {1254, TEXT("1254 - Windows 3.1 Turkish")},
    {1255, TEXT("1255 - Hebrew")},
    {1256, TEXT("1256 - Arabic")},
    {1257, TEXT("1257 - Baltic")},
};

struct LocaleRow {
  WCHAR (LabelCatalogueRecord::*label)[32];
  LCTYPE type;
};

constexpr LocaleRow LocaleRows[] = {
    {&LabelCatalogueRecord::RowLanguageId, LOCALE_ILANGUAGE},
    {&LabelCatalogueRecord::RowLanguageNameLocal, LOCALE_SLANGUAGE},
    {&LabelCatalogueRecord::RowLanguageNameEn, LOCALE_SENGLANGUAGE},
    {&LabelCatalogueRecord::RowCountryCode, LOCALE_ICOUNTRY},
    {&LabelCatalogueRecord::RowCountryNameLocal, LOCALE_SCOUNTRY},
    {&LabelCatalogueRecord::RowCountryNameEn, LOCALE_SENGCOUNTRY},
    {&LabelCatalogueRecord::RowCurrencySymbol, LOCALE_SCURRENCY},
};

// A code page the table does not name shows its number.
LPCWSTR CodePageText(UINT codePage, WCHAR (&number)[ValueCapacity]) {
  for (const CodePageName& entry : CodePageNames) {
    if (entry.codePage == codePage) return entry.text;
  }
  StringCchPrintfW(number, ValueCapacity, TEXT("%u"), codePage);
  return number;
}

}  // namespace

void FillLocalSettingsPage() {
  AddItemValueColumns();
  WCHAR number[ValueCapacity];
  AddLabelledRow(0, LabelCatalogue.RowAnsiCodepage, CodePageText(GetACP(), number));
  constexpr int TextCapacity = 128;
  WCHAR text[TextCapacity];
  int row = 1;
  for (const LocaleRow& entry : LocaleRows) {
    const bool known = GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, entry.type, text, TextCapacity) > 0;
    AddLabelledRow(row++, LabelCatalogue.*entry.label, known ? text : nullptr);
  }
}
