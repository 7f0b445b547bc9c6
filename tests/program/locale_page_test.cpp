// The Local settings page in the running program: the profile's code page and locale texts
// in, the rows of the real list out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "page_session.h"

namespace kv::test {
namespace {

// Bare members without enclosing braces, so LocaleSection can append them after the code page. The
// language id is a string, which keeps the leading zero that the tests expect in row 1.
const std::string kCzechLocale =
    R"("languageId": "0405", "languageNameLocal": "čeština", "languageNameEnglish": "Czech",
       "countryCode": "420", "countryNameLocal": "Česko", "countryNameEnglish": "Czechia",
       "currencySymbol": "Kč")";

// The comma is added only along with texts, so the JSON stays valid without them: 437 and an empty
// string give "locale": {"ansiCodePage": 437}.
std::string LocaleSection(int codePage, const std::string& texts = kCzechLocale) {
  return R"("locale": {"ansiCodePage": )" + std::to_string(codePage) +
         (texts.empty() ? "" : ", " + texts) + "}";
}

TEST(LocalePage, NamesTheCodePageAsTheTableDoes) {
  // Every entry of the table, as it stands (936 says 874; 950 has no number and a space).
  const std::pair<int, std::u16string> cases[] = {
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
      {437, u"437"},  // outside the table: its number
  };
  for (const auto& [codePage, text] : cases) {
    SCOPED_TRACE(codePage);
    // The profile goes in at construction, so each code page needs a session of its own; it ends
    // with the iteration, before the next one starts.
    PageSession page(LocaleSection(codePage));
    page.Show(PageLocalSettings);
    // Row 0 is the code page and rows 1 to 7 are the texts. A wrong count ends the whole test
    // here, before a cell is read.
    ASSERT_EQ(page.Rows(), 8);
    EXPECT_EQ(page.Cell(0, 1), text);
  }
}

TEST(LocalePage, ShowsTheDevicesTextsUnderLabelsOfTheProgramsLanguage) {
  // In row order from row 1, and shared by both languages because the device's texts are not
  // translated.
  const std::vector<std::u16string> values = {u"0405",  u"čeština", u"Czech", u"420",
                                              u"Česko", u"Czechia", u"Kč"};
  const struct {
    int language;
    std::u16string firstLabel, header;
  } languages[] = {{LanguageEnglish, u"Ansi Codepage", u"Item"},
                   {LanguageCzech, u"Kódová stránka ANSI", u"Vlastnost"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    PageSession page(LocaleSection(1250), l.language);
    page.Show(PageLocalSettings);
    EXPECT_EQ(page.Cell(0, 0), l.firstLabel);
    EXPECT_EQ(ListColumnAt(MainList.window, 0).text, l.header);
    // Row 0 was checked above, hence the shift by one: row 7 compares with values[6], "Kč".
    for (int row = 1; row <= 7; ++row)
      EXPECT_EQ(page.Cell(row, 1), values[row - 1]) << row;
  }
}

TEST(LocalePage, AValueTheDeviceCannotTellLeavesItsCellEmpty) {
  // These texts replace the default ones entirely, leaving the five between them undefined.
  PageSession page(LocaleSection(1250, R"("languageId": "0405", "currencySymbol": "Kč")"));
  page.Show(PageLocalSettings);
  EXPECT_EQ(page.Cell(1, 1), u"0405");
  for (int row = 2; row <= 6; ++row)
    EXPECT_EQ(page.Cell(row, 1), u"") << row;
  // The last text keeps its own row: the empty ones before it do not move it up.
  EXPECT_EQ(page.Cell(7, 1), u"Kč");
}

}  // namespace
}  // namespace kv::test
