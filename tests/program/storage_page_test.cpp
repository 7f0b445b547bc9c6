// The Storage cards page in the running program: the profile's cards (and plain folders in
// the device's root) in, the rows of the real list out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "page_session.h"
#include "pages/refresh.h"

namespace kv::test {
namespace {

using Row = std::vector<std::u16string>;

struct CardCase {
  const char* name;
  std::string cards;                 // the profile's storageCards list
  std::vector<std::string> folders;  // plain folders made in the root first
  int unit;
  std::vector<Row> rows;
};

void PrintTo(const CardCase& c, std::ostream* os) {
  *os << c.name;
}

class StoragePageTest : public ::testing::TestWithParam<CardCase> {};

TEST_P(StoragePageTest, ListsEachCardWithItsSpace) {
  const CardCase& c = GetParam();
  PageSession page(R"("storageCards": )" + c.cards, LanguageEnglish, c.unit);
  for (const std::string& folder : c.folders)
    std::filesystem::create_directories(page.h.root() / folder);
  page.Show(PageStorageCards);
  EXPECT_EQ(page.Cells(), c.rows);
  EXPECT_EQ(page.Columns(), c.rows.empty() ? 0 : 4);
}

const std::string kOneCard = R"([{"totalBytes": 67108864, "freeBytes": 16777216}])";

INSTANTIATE_TEST_SUITE_P(
    Cards, StoragePageTest,
    ::testing::Values(
        CardCase{"one card in bytes",
                 kOneCard,
                 {},
                 UnitBytes,
                 {{u"Storage Card", u"67,108,864", u"16,777,216", u"25%"}}},
        CardCase{"one card in kilobytes",
                 kOneCard,
                 {},
                 UnitKilobytes,
                 {{u"Storage Card", u"65,536 KB", u"16,384 KB", u"25%"}}},
        CardCase{"one card in megabytes",
                 kOneCard,
                 {},
                 UnitMegabytes,
                 {{u"Storage Card", u"64.00 MB", u"16.00 MB", u"25%"}}},
        CardCase{"a card above 4 GB",
                 R"([{"totalBytes": 8589934592, "freeBytes": 4294967296}])",
                 {},
                 UnitBytes,
                 {{u"Storage Card", u"8,589,934,592", u"4,294,967,296", u"50%"}}},
        // Its one-percent step, 2^31 bytes, leaves the signed 32-bit range.
        CardCase{"a card of 200 GB",
                 R"([{"totalBytes": 214748364800, "freeBytes": 107374182400}])",
                 {},
                 UnitBytes,
                 {{u"Storage Card", u"214,748,364,800", u"107,374,182,400", u"50%"}}},
        CardCase{"a card below 100 bytes",
                 R"([{"totalBytes": 40, "freeBytes": 10}])",
                 {},
                 UnitBytes,
                 {{u"Storage Card", u"40", u"10", u"25%"}}},
        CardCase{"a plain folder before a card",
                 R"([{"name": "Storage Card2", "totalBytes": 67108864, "freeBytes": 16777216}])",
                 {"Storage Cards"},
                 UnitBytes,
                 {{u"Storage Card2", u"67,108,864", u"16,777,216", u"25%"}}},
        CardCase{"two cards",
                 R"([{"totalBytes": 67108864, "freeBytes": 16777216},
                     {"totalBytes": 1073741824, "freeBytes": 1073741824}])",
                 {},
                 UnitKilobytes,
                 {{u"Storage Card", u"65,536 KB", u"16,384 KB", u"25%"},
                  {u"Storage Card2", u"1,048,576 KB", u"1,048,576 KB", u"100%"}}},
        // A card that cannot be measured keeps its row without figures, and the next card
        // shows its own, not the failed one's leftovers.
        CardCase{"a card that cannot be measured",
                 R"([{}, {"totalBytes": 67108864, "freeBytes": 16777216}])",
                 {},
                 UnitBytes,
                 {{u"Storage Card", u"", u"", u""},
                  {u"Storage Card2", u"67,108,864", u"16,777,216", u"25%"}}},
        CardCase{"no card", "[]", {"Storage Cards"}, UnitBytes, {}}),
    [](const auto& info) { return CaseTestName(info.param.name); });

TEST(StoragePage, HeadersFollowTheLanguageButCardNamesDoNot) {
  PageSession page(R"("storageCards": )" + kOneCard, LanguageCzech);
  page.Show(PageStorageCards);
  EXPECT_EQ(ListColumnAt(MainList.window, 0).text, u"Adresář");
  EXPECT_EQ(ListColumnAt(MainList.window, 2).text, u"Volné místo");
  EXPECT_EQ(page.Cell(0, 0), u"Storage Card");
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(ListColumnAt(MainList.window, column).format & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
}

TEST(StoragePage, RefreshingLeavesNoSearchOpen) {
  PageSession page(R"("storageCards": )" + kOneCard);
  page.Show(PageStorageCards);
  const std::size_t searches = page.h.Live(HandleKind::Search);
  for (int i = 0; i < 2000; ++i)
    RefreshPage(PageStorageCards);
  EXPECT_EQ(page.h.Live(HandleKind::Search), searches);
  EXPECT_EQ(searches, 0u);
  EXPECT_EQ(page.Rows(), 1);
}

}  // namespace
}  // namespace kv::test
