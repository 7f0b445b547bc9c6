// The System page in the running program: the device profile's system facts in, the row texts
// of the real list out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "page_session.h"
#include "pages/refresh.h"

namespace kv::test {
namespace {

struct SystemCase {
  const char* name;
  std::string system;                                  // fields of the profile's system section
  std::vector<std::pair<int, std::u16string>> values;  // row → value cell
};

void PrintTo(const SystemCase& c, std::ostream* os) {
  *os << c.name;
}

class SystemPageTest : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemPageTest, ShowsTheFactsAsTheRowsSay) {
  const SystemCase& c = GetParam();
  PageSession page(R"("system": {)" + c.system + "}");
  page.Show(PageSystem);
  ASSERT_EQ(page.Rows(), 12);
  ASSERT_EQ(page.Columns(), 2);
  for (const auto& [row, text] : c.values)
    EXPECT_EQ(page.Cell(row, 1), text) << c.name << ", row " << row;
}

const std::string kHandheld =
    R"("processorArchitecture": 5, "processorType": 2577, "majorVersion": 3, "minorVersion": 0,
       "minimumApplicationAddress": 65536, "maximumApplicationAddress": 2147483647,
       "oemInfo": "Jotter 640", "platformType": "HPC", "batteryIdleTimeout": 300)";

std::string With(const std::string& overrides) {
  return kHandheld + ", " + overrides;  // nlohmann keeps the last of duplicate keys
}

INSTANTIATE_TEST_SUITE_P(
    Facts, SystemPageTest,
    ::testing::Values(
        SystemCase{"a StrongArm handheld",
                   kHandheld,
                   {{0, u"Arm"},
                    {1, u"StrongArm"},
                    {2, u"Windows CE 3.0"},
                    {3, u"640x240"},
                    {4, u"Jotter 640"},
                    {5, u"HPC"},
                    {7, u"16"},
                    {8, u"-1"},
                    {9, u"5 mins"},
                    {10, u"0x10000"},
                    {11, u"0x7fffffff"}}},
        SystemCase{"names outside the tables",
                   With(R"("processorArchitecture": 6, "processorType": 0)"),
                   {{0, u""}, {1, u""}}},
        SystemCase{"an unknown architecture",
                   With(R"("processorArchitecture": 65535, "processorType": 403)"),
                   {{0, u"Unknown"}, {1, u"Pocket PC 403"}}},
        SystemCase{"an Intel machine",
                   With(R"("processorArchitecture": 0, "processorType": 586)"),
                   {{0, u"Intel"}, {1, u"Intel Pentium"}}},
        SystemCase{"another version",
                   With(R"("majorVersion": 4, "minorVersion": 21)"),
                   {{2, u"Windows CE 4.21"}}},
        SystemCase{"a minute and a half", With(R"("batteryIdleTimeout": 90)"), {{9, u"1 mins"}}},
        SystemCase{"never off", With(R"("batteryIdleTimeout": 0)"), {{9, u"0 mins"}}},
        // A device that cannot say leaves its cells empty, and its time-out at 0.
        SystemCase{"no texts and no time-out",
                   R"("processorArchitecture": 5, "processorType": 2577)",
                   {{4, u""}, {5, u""}, {9, u"0 mins"}}},
        SystemCase{"a 64-bit address space",
                   With(R"("minimumApplicationAddress": 4096,
                           "maximumApplicationAddress": 140737488351231)"),
                   {{10, u"0x1000"}, {11, u"0x7fffffffefff"}}}),
    [](const auto& info) { return CaseTestName(info.param.name); });

TEST(SystemPage, DisplayRowsAreTheScreensAndNoDeviceContextIsLeftBehind) {
  PageSession page(R"("system": {)" + kHandheld + "}");
  page.Show(PageSystem);
  EXPECT_EQ(page.Cell(3, 0), u"Resolution");
  EXPECT_FALSE(page.Cell(6, 1).empty());  // the driver's version
  const std::size_t dcs = page.h.Live(HandleKind::Dc);
  for (int i = 0; i < 2000; ++i)
    RefreshPage(PageSystem);
  EXPECT_EQ(page.h.Live(HandleKind::Dc), dcs);
  EXPECT_EQ(page.Rows(), 12);
}

TEST(SystemPage, LabelsFollowTheLanguageAndValuesStay) {
  PageSession page(R"("system": {)" + kHandheld + "}", LanguageCzech);
  page.Show(PageSystem);
  EXPECT_EQ(page.Cell(9, 0), u"Šetřící režim po ");
  EXPECT_EQ(page.Cell(9, 1), u"5 mins");
  EXPECT_EQ(page.Cell(0, 1), u"Arm");
}

}  // namespace
}  // namespace kv::test
