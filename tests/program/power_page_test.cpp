// The Power page in the running program: power records of the device profile in, row texts of
// the real list out, in both languages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "controls/report_list.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"
#include "page_session.h"
#include "pages/refresh.h"

namespace kv::test {
namespace {

std::u16string Cell(int row, int column) {
  return ListCell(MainList.window, row, column);
}

struct PowerCase {
  const char* name;
  std::string power;  // fields of the profile's power section
  int language;
  std::vector<std::pair<int, std::u16string>> values;  // row → value cell
};

void PrintTo(const PowerCase& c, std::ostream* os) {
  *os << c.name;
}

class PowerPageTest : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerPageTest, ShowsTheRecordAsTheRowsSay) {
  const PowerCase& c = GetParam();
  ProgramHarness h;
  std::vector<std::uint8_t> settings(84, 0);
  settings[0] = static_cast<std::uint8_t>(c.language);
  h.WriteDeviceFile("\\Windows\\Kestrovan.cfg", settings);
  StartOptions options;
  options.profileJson = R"({"screen": {"width": 640, "height": 240}, "power": {)" + c.power + "}}";
  h.Start(options);
  ASSERT_EQ(SendMessageW(MainList.window, LVM_GETITEMCOUNT, 0, 0), 14);
  for (const auto& [row, text] : c.values)
    EXPECT_EQ(Cell(row, 1), text) << c.name << ", row " << row;
  EXPECT_EQ(h.Finish(), 0);
}

// A handheld on battery, for the fields a case does not set.
const std::string kBase =
    R"("acLineStatus": 0, "batteryFlag": 1, "batteryLifePercent": 80, "batteryLifeTime": 3599,
       "batteryFullLifeTime": 4294967295, "backupBatteryFlag": 1, "batteryVoltage": 3920,
       "batteryCurrent": 185, "batteryAverageCurrent": 172, "batterymAHourConsumed": 340,
       "batteryTemperature": 284, "backupBatteryVoltage": 3010, "batteryChemistry": 4)";

std::string With(const std::string& overrides) {
  // Later keys win: nlohmann keeps the last of duplicate keys.
  return kBase + ", " + overrides;
}

INSTANTIATE_TEST_SUITE_P(
    Records, PowerPageTest,
    ::testing::Values(
        PowerCase{"every row in English",
                  kBase,
                  1,
                  {{0, u"Battery"},
                   {1, u"High"},
                   {2, u"80%"},
                   {3, u"59"},
                   {4, u"Unknown"},
                   {5, u"High"},
                   {6, u"No"},
                   {7, u"3920"},
                   {8, u"185"},
                   {9, u"172"},
                   {10, u"340"},
                   {11, u"284"},
                   {12, u"3010"},
                   {13, u"LION"}}},
        PowerCase{"every row in Czech",
                  kBase,
                  2,
                  {{0, u"Baterie"},
                   {1, u"Dobrý"},
                   {2, u"80%"},
                   {3, u"59"},
                   {4, u"Není známo"},
                   {5, u"Dobrý"},
                   {6, u"Ne"},
                   {13, u"LION"}}},
        PowerCase{"on mains", With(R"("acLineStatus": 1)"), 1, {{0, u"AC Line"}}},
        PowerCase{
            "on the backup battery", With(R"("acLineStatus": 2)"), 2, {{0, u"Záložní baterie"}}},
        PowerCase{"an unlisted supply", With(R"("acLineStatus": 3)"), 1, {{0, u"Battery"}}},
        PowerCase{"an unknown supply", With(R"("acLineStatus": 255)"), 1, {{0, u"Unknown"}}},
        PowerCase{"no flag", With(R"("batteryFlag": 0)"), 1, {{1, u""}, {6, u"No"}}},
        PowerCase{"charging only", With(R"("batteryFlag": 8)"), 1, {{1, u""}, {6, u"Yes"}}},
        PowerCase{"high and charging", With(R"("batteryFlag": 9)"), 1, {{1, u"High"}, {6, u"Yes"}}},
        PowerCase{"no system battery",
                  With(R"("batteryFlag": 128)"),
                  2,
                  {{1, u"Žádná systemová baterie"}, {6, u"Ne"}}},
        PowerCase{"unknown flag", With(R"("batteryFlag": 255)"), 1, {{1, u"Unknown"}, {6, u"Yes"}}},
        PowerCase{"backup high and charging", With(R"("backupBatteryFlag": 9)"), 1, {{5, u""}}},
        PowerCase{"no backup battery",
                  With(R"("backupBatteryFlag": 128)"),
                  1,
                  {{5, u"No backup battery"}}},
        PowerCase{"unknown times",
                  With(R"("batteryLifeTime": 4294967295, "batteryFullLifeTime": 3600)"),
                  1,
                  {{3, u"Unknown"}, {4, u"60"}}},
        PowerCase{"unknown percent", With(R"("batteryLifePercent": 255)"), 1, {{2, u"255%"}}},
        PowerCase{"chemistry 0", With(R"("batteryChemistry": 0)"), 1, {{13, u"Unknown"}}},
        PowerCase{"alkaline", With(R"("batteryChemistry": 1)"), 2, {{13, u"Alkaline"}}},
        PowerCase{"nicd", With(R"("batteryChemistry": 2)"), 1, {{13, u"NICD"}}},
        PowerCase{"nimh", With(R"("batteryChemistry": 3)"), 1, {{13, u"NIMH"}}},
        PowerCase{"lipoly", With(R"("batteryChemistry": 5)"), 1, {{13, u"LIPOLY"}}},
        // The status flags in their order: high before low before critical before "none".
        PowerCase{"low", With(R"("batteryFlag": 2)"), 1, {{1, u"Low"}, {6, u"No"}}},
        PowerCase{"critical", With(R"("batteryFlag": 4)"), 2, {{1, u"Kritický"}}},
        PowerCase{"high before low", With(R"("batteryFlag": 3)"), 1, {{1, u"High"}}},
        PowerCase{
            "low before critical", With(R"("batteryFlag": 14)"), 1, {{1, u"Low"}, {6, u"Yes"}}},
        PowerCase{
            "critical before no battery", With(R"("batteryFlag": 132)"), 1, {{1, u"Critical"}}},
        // The backup flag is a whole value.
        PowerCase{"backup high", With(R"("backupBatteryFlag": 1)"), 1, {{5, u"High"}}},
        PowerCase{"backup low", With(R"("backupBatteryFlag": 2)"), 1, {{5, u"Low"}}},
        PowerCase{"backup critical", With(R"("backupBatteryFlag": 4)"), 2, {{5, u"Kritický"}}},
        PowerCase{"backup high and low", With(R"("backupBatteryFlag": 3)"), 1, {{5, u""}}},
        PowerCase{"backup unknown", With(R"("backupBatteryFlag": 255)"), 1, {{5, u"Unknown"}}},
        // The currents and the charge drawn are signed, as a discharging battery's are; so is
        // a cold battery's temperature.
        PowerCase{"discharging and cold",
                  With(R"("batteryCurrent": -185, "batteryAverageCurrent": -185,
                          "batterymAHourConsumed": -185, "batteryTemperature": -45)"),
                  1,
                  {{8, u"-185"}, {9, u"-185"}, {10, u"-185"}, {11, u"-45"}}},
        PowerCase{"discharging, in Czech",
                  With(R"("batteryCurrent": -185, "batteryAverageCurrent": -185,
                          "batterymAHourConsumed": -185)"),
                  2,
                  {{8, u"-185"}, {9, u"-185"}, {10, u"-185"}}},
        PowerCase{"no current",
                  With(R"("batteryCurrent": 0, "batteryAverageCurrent": 0,
                          "batterymAHourConsumed": 0)"),
                  2,
                  {{8, u"0"}, {9, u"0"}, {10, u"0"}}},
        PowerCase{"charging",
                  With(R"("batteryCurrent": 185, "batteryAverageCurrent": 185,
                          "batterymAHourConsumed": 185)"),
                  1,
                  {{8, u"185"}, {9, u"185"}, {10, u"185"}}},
        PowerCase{"the most negative",
                  With(R"("batteryCurrent": -2147483648, "batteryAverageCurrent": -2147483648,
                          "batterymAHourConsumed": -2147483648)"),
                  2,
                  {{8, u"-2147483648"}, {9, u"-2147483648"}, {10, u"-2147483648"}}}),
    [](const auto& info) { return CaseTestName(info.param.name); });

TEST(PowerPage, LabelsItsRowsAndColumnsInTheSettingsLanguage) {
  ProgramHarness h;
  std::vector<std::uint8_t> settings(84, 0);
  settings[0] = 2;
  h.WriteDeviceFile("\\Windows\\Kestrovan.cfg", settings);
  h.Start();
  EXPECT_EQ(Cell(0, 0), u"Zdroj energie");
  EXPECT_EQ(Cell(7, 0), u"Napětí baterie (mA)");
  EXPECT_EQ(Cell(13, 0), u"Typ Baterie");
  WCHAR header[32] = {};
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT;
  c.pszText = header;
  c.cchTextMax = 32;
  SendMessageW(MainList.window, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&c));
  EXPECT_EQ(std::u16string(header), u"Hodnota");
  EXPECT_EQ(h.Finish(), 0);
}

TEST(PowerPage, APageWithoutAFillerLeavesTheListWithoutColumns) {
  ProgramHarness h;
  h.Start();
  RefreshPage(6);
  LVCOLUMNW c{};
  c.mask = LVCF_WIDTH;
  EXPECT_EQ(SendMessageW(MainList.window, LVM_GETITEMCOUNT, 0, 0), 0);
  // Only the zero-width placeholder remains.
  EXPECT_TRUE(SendMessageW(MainList.window, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&c)));
  EXPECT_EQ(c.cx, 0);
  EXPECT_FALSE(SendMessageW(MainList.window, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&c)));
  EXPECT_EQ(h.Finish(), 0);
}

TEST(PowerPage, IsRefilledOnEveryTimerTick) {
  ProgramHarness h;
  h.Start();
  MainList.Clear();
  h.driver().Wait(60000);
  EXPECT_EQ(SendMessageW(MainList.window, LVM_GETITEMCOUNT, 0, 0), 14);
  EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
}  // namespace kv::test
