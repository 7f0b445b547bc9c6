// Every page's columns as the user meets them, one table: the header in both languages, the
// share of the list's width and the alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "page_session.h"

namespace kv::test {
namespace {

struct Column {
  std::u16string header;
  int percent;
  int format;
  bool operator==(const Column&) const = default;
};

void PrintTo(const Column& c, std::ostream* os) {
  *os << ToUtf8(c.header) << ", " << c.percent << "%, "
      << (c.format == LVCFMT_RIGHT  ? "right"
          : c.format == LVCFMT_LEFT ? "left"
                                    : "other");
}

struct ColumnRow {
  std::u16string english, czech;
  int percent;
  int format;
  Column In(int language) const {
    return {language == LanguageCzech ? czech : english, percent, format};
  }
};

// A device with a storage card and a process, so that every page has its columns.
const std::string kDevice = R"("storageCards": [{"totalBytes": 1000, "freeBytes": 500}],
    "processes": [{"id": 17, "name": "pword.exe", "threads": 12}])";

TEST(PageColumns, EachPageHasItsHeadersWidthsAndAlignment) {
  const ColumnRow item{u"Item", u"Vlastnost", 50, LVCFMT_LEFT};
  const ColumnRow value{u"Value", u"Hodnota", 50, LVCFMT_LEFT};
  const std::vector<ColumnRow> table[CategoryCount] = {
      /* Power */ {item, value},
      /* System */ {item, value},
      /* Memory */
      {{u"Memory type", u"Typ paměti", 30, LVCFMT_LEFT},
       {u"Total", u"Celkem", 24, LVCFMT_RIGHT},
       {u"Free", u"Volných", 24, LVCFMT_RIGHT},
       {u"Free %", u"Volných %", 24, LVCFMT_RIGHT}},
      /* Storage cards */
      {{u"Directory", u"Adresář", 25, LVCFMT_RIGHT},
       {u"Total space", u"Celkem", 25, LVCFMT_RIGHT},
       {u"Free space", u"Volné místo", 25, LVCFMT_RIGHT},
       {u"Free %", u"Volných %", 25, LVCFMT_RIGHT}},
      /* Local settings */ {item, value},
      /* Processes */
      {{u"Process", u"Proces", 50, LVCFMT_LEFT},
       {u"Execution threads", u"Vyvolané thready", 50, LVCFMT_LEFT}},
  };
  for (int language : {LanguageEnglish, LanguageCzech}) {
    SCOPED_TRACE(language);
    PageSession session(kDevice, language);
    for (int page = 0; page < CategoryCount; ++page) {
      session.Show(page);
      // The list gives each column its share in whole hundredths of its width.
      const int hundredth = MainList.width / 100;
      ASSERT_GT(hundredth, 0);
      std::vector<Column> seen, expected;
      for (int c = 0; c < session.Columns(); ++c) {
        const ListColumn column = ListColumnAt(MainList.window, c);
        seen.push_back({column.text, column.width / hundredth, column.format & LVCFMT_JUSTIFYMASK});
      }
      for (const ColumnRow& row : table[page])
        expected.push_back(row.In(language));
      EXPECT_EQ(seen, expected) << "page " << page;
    }
  }
}

}  // namespace
}  // namespace kv::test
