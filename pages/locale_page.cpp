// The Local settings page: the device's ANSI code page and its system default locale. The
// labels follow the program's language; the values are the device's own texts.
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
    {874, u"874 - Thai"},
    {932, u"932 - Japan"},
    {936, u"874 - Chinese (PRC, Singapore)"},
    {949, u"949 - Korean"},
    {950, u"Chinese (Taiwan; Hong Kong SAR, PRC) "},
    {1200, u"Unicode (BMP of ISO 10646)"},
    {1250, u"1250 - Windows 3.1 Eastern European"},
    {1251, u"1251 - Windows 3.1 Cyrillic"},
    {1252, u"1252 - Windows 3.1 Latin 1 (US, Western Europe)"},
    {1253, u"1253 - Windows 3.1 Greek"},
    {1254, u"1254 - Windows 3.1 Turkish"},
    {1255, u"1255 - Hebrew"},
    {1256, u"1256 - Arabic"},
    {1257, u"1257 - Baltic"},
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
  StringCchPrintfW(number, ValueCapacity, u"%u", codePage);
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
