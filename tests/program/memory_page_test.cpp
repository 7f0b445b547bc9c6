// The Memory page in the running program: the profile's memory and object store in, the
// four columns of the real list out, in the three size units.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "page_session.h"

namespace kv::test {
namespace {

using Row = std::vector<std::u16string>;

struct MemoryCase {
  const char* name;
  std::string sections;
  int unit;
  std::vector<Row> rows;  // every cell, labels included
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class MemoryPageTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryPageTest, ShowsEachMemoryWithItsTotalFreeAndPercentage) {
  const MemoryCase& c = GetParam();
  PageSession page(c.sections, LanguageEnglish, c.unit);
  page.Show(PageMemory);
  EXPECT_EQ(page.Cells(), c.rows);
}

// 2^25 bytes of memory, half of it free; an object store of 16,252,928 bytes, half free.
const std::string kHandheld =
    R"("memory": {"totalPhys": 33554432, "availPhys": 16777216, "totalVirtual": 33554432,
                  "availVirtual": 33554432},
       "store": {"storeSize": 16252928, "freeSize": 8126464})";

INSTANTIATE_TEST_SUITE_P(
    Sizes, MemoryPageTest,
    ::testing::Values(
        MemoryCase{"in bytes",
                   kHandheld,
                   UnitBytes,
                   {{u"Program memory", u"33,554,432", u"16,777,216", u"50%"},
                    {u"Virtual memory", u"33,554,432", u"33,554,432", u"100%"},
                    {u"Storage memory", u"16,252,928", u"8,126,464", u"50%"}}},
        MemoryCase{"in kilobytes",
                   kHandheld,
                   UnitKilobytes,
                   {{u"Program memory", u"32,768 KB", u"16,384 KB", u"50%"},
                    {u"Virtual memory", u"32,768 KB", u"32,768 KB", u"100%"},
                    {u"Storage memory", u"15,872 KB", u"7,936 KB", u"50%"}}},
        MemoryCase{"in megabytes",
                   kHandheld,
                   UnitMegabytes,
                   {{u"Program memory", u"32.00 MB", u"16.00 MB", u"50%"},
                    {u"Virtual memory", u"32.00 MB", u"32.00 MB", u"100%"},
                    {u"Storage memory", u"15.50 MB", u"7.75 MB", u"50%"}}},
        // The one-percent step first: 1,999 ÷ 19 is 105.
        MemoryCase{"the step before the division",
                   R"("memory": {"totalPhys": 1999, "availPhys": 1999, "totalVirtual": 50,
                                 "availVirtual": 25},
                      "store": {"storeSize": 0, "freeSize": 0})",
                   UnitBytes,
                   {{u"Program memory", u"1,999", u"1,999", u"105%"},
                    {u"Virtual memory", u"50", u"25", u"50%"},
                    {u"Storage memory", u"0", u"0", u"0%"}}},
        // Above 4 GB the counts and the percentage are the host's full width.
        MemoryCase{"a 64-bit host",
                   R"("memory": {"totalPhys": 17179869184, "availPhys": 4294967296,
                                 "totalVirtual": 140737488351232,
                                 "availVirtual": 70368744175616},
                      "store": {"storeSize": 5000000000, "freeSize": 4999999999})",
                   UnitBytes,
                   {{u"Program memory", u"17,179,869,184", u"4,294,967,296", u"25%"},
                    {u"Virtual memory", u"140,737,488,351,232", u"70,368,744,175,616", u"50%"},
                    {u"Storage memory", u"5,000,000,000", u"4,999,999,999", u"99%"}}},
        // From 2^24 kilobytes (16 GB) on, megabytes carry single precision's rounding:
        // 16,777,231 KB is 16384.0107 MB exactly but shows 16384.02; at 3 TB the 40 KB
        // past 3 * 2^30 KB are lost.
        MemoryCase{"megabytes from 16 GB",
                   R"("memory": {"totalPhys": 17179884544, "availPhys": 4294967296,
                                 "totalVirtual": 3298534924288, "availVirtual": 17179884544},
                      "store": {"storeSize": 5000000000, "freeSize": 4999999999})",
                   UnitMegabytes,
                   {{u"Program memory", u"16384.02 MB", u"4096.00 MB", u"24%"},
                    {u"Virtual memory", u"3145728.00 MB", u"16384.02 MB", u"0%"},
                    {u"Storage memory", u"4768.37 MB", u"4768.37 MB", u"99%"}}},
        // A store that cannot be measured keeps its row, without figures.
        MemoryCase{"no object store",
                   R"("memory": {"totalPhys": 33554432, "availPhys": 16777216})",
                   UnitBytes,
                   {{u"Program memory", u"33,554,432", u"16,777,216", u"50%"},
                    {u"Virtual memory", u"0", u"0", u"0%"},
                    {u"Storage memory", u"", u"", u""}}}),
    [](const auto& info) { return CaseTestName(info.param.name); });

TEST(MemoryPage, HeadersFollowTheLanguageAndAlignTheFiguresRight) {
  PageSession page(kHandheld, LanguageCzech);
  page.Show(PageMemory);
  ASSERT_EQ(page.Columns(), 4);
  const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_RIGHT};
  // 30, 24, 24 and 24 percent of the 485-pixel list, in whole hundredths (4 pixels each).
  const int widths[] = {120, 96, 96, 96};
  ASSERT_EQ(MainList.width, 485);
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(ListColumnAt(MainList.window, column).format & LVCFMT_JUSTIFYMASK, formats[column]);
    EXPECT_EQ(ListColumnAt(MainList.window, column).width, widths[column]) << column;
  }
  EXPECT_EQ(ListColumnAt(MainList.window, 0).text, u"Typ paměti");
  EXPECT_EQ(page.Cell(0, 0), u"Paměť pro programy");
  EXPECT_EQ(page.Cell(0, 1), u"33,554,432");
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

std::uint64_t Kilobytes(const std::u16string& cell) {  // "32,768 KB"
  std::uint64_t value = 0;
  for (char16_t c : cell) {
    if (c >= u'0' && c <= u'9') value = value * 10 + (c - u'0');
  }
  return value;
}

// MemTotal as /proc/meminfo says it, read here on its own.
std::uint64_t MemTotalKilobytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t value = 0;
  while (meminfo >> key >> value) {
    if (key == "MemTotal:") return value;
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

// Whether a cgroup of this process sets a memory limit, which may lower the total.
bool UnderMemoryLimit() {
  std::ifstream cgroup("/proc/self/cgroup");
  std::string line;
  while (std::getline(cgroup, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    std::filesystem::path group = "/sys/fs/cgroup" + line.substr(3);
    for (; group != "/sys/fs/cgroup" && group.has_relative_path(); group = group.parent_path()) {
      std::ifstream limit(group / "memory.max");
      std::string text;
      if (limit >> text && text != "max") return true;
    }
  }
  return false;
}

TEST(MemoryPage, OnTheHostShowsTheMachinesMemory) {
  PageSession page("", LanguageEnglish, UnitKilobytes, /*hostDevice=*/true);
  page.Show(PageMemory);
  const std::uint64_t total = Kilobytes(page.Cell(0, 1));
  const std::uint64_t free = Kilobytes(page.Cell(0, 2));
  const std::uint64_t memTotal = MemTotalKilobytes();
  ASSERT_GT(memTotal, 0u);
  if (UnderMemoryLimit()) {
    EXPECT_LE(total, memTotal);
  } else {
    EXPECT_EQ(total, memTotal);
  }
  EXPECT_GT(free, 0u);
  EXPECT_LE(free, total);
  EXPECT_GT(Kilobytes(page.Cell(1, 1)), 0u);  // the address space
  EXPECT_GT(Kilobytes(page.Cell(2, 1)), 0u);  // the file system under the device's root
}

}  // namespace
}  // namespace kv::test
