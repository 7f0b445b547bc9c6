// The label catalogue and the value formatting, as tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "pages/labels.h"
#include "pages/value_format.h"

namespace {

std::u16string Grouped(unsigned long long v) {
  WCHAR out[GroupedCapacity];
  return FormatGrouped(v, out);
}

std::u16string Size(unsigned long long bytes, int unit) {
  WCHAR out[SizeTextCapacity];
  return FormatSize(bytes, unit, out);
}

TEST(FormatGrouped, PutsACommaBetweenGroupsOfThree) {
  struct Case {
    unsigned long long value;
    const char16_t* text;
  };
  for (const Case& c :
       {Case{0, u"0"}, Case{999, u"999"}, Case{1000, u"1,000"}, Case{1234567, u"1,234,567"},
        Case{1ull << 31, u"2,147,483,648"}, Case{1ull << 32, u"4,294,967,296"},
        Case{std::numeric_limits<unsigned long long>::max(), u"18,446,744,073,709,551,615"}}) {
    EXPECT_EQ(Grouped(c.value), c.text) << c.value;
  }
}

TEST(FormatSize, WritesTheChosenUnit) {
  struct Case {
    unsigned long long bytes;
    int unit;
    const char16_t* text;
  };
  for (const Case& c : {Case{1ull << 25, 0, u"33,554,432"}, Case{1ull << 25, 1, u"32,768 KB"},
                        Case{1ull << 25, 2, u"32.00 MB"}, Case{1023, 1, u"0 KB"},
                        Case{(1ull << 20) - 1, 2, u"1.00 MB"},
                        Case{(1ull << 32) - 1, 2, u"4096.00 MB"}, Case{1ull << 25, 7, u"32.00 MB"},
                        // 128 KB is exactly 0.125 MB: the half rounds away from zero.
                        Case{128 * 1024, 2, u"0.13 MB"}}) {
    EXPECT_EQ(Size(c.bytes, c.unit), c.text) << c.bytes << " in unit " << c.unit;
  }
}

TEST(FreePercent, TakesTheOnePercentStepFirst) {
  EXPECT_EQ(FreePercent(1ull << 24, 1ull << 25), 50u);
  EXPECT_EQ(FreePercent(1999, 1999), 105u);
  // Below 100 the step would be 0: the share is then computed exactly, 0 for nothing.
  EXPECT_EQ(FreePercent(21, 42), 50u);
  EXPECT_EQ(FreePercent(0, 0), 0u);
  EXPECT_EQ(FreePercent(5, 0), 0u);
  // An inconsistent device: more free than in all. The share is still exact, and one past
  // what the result can hold stays at its largest.
  EXPECT_EQ(FreePercent(1ull << 62, 50), 1ull << 63);
  EXPECT_EQ(FreePercent((1ull << 62) + 49, 50), (1ull << 63) + 98);
  EXPECT_EQ(FreePercent(~0ull, 99), ~0ull);
}

TEST(LoadLabels, FillsEverySlotForOneLanguageAtATime) {
  LoadLabels(0);
  LoadLabels(3);
  EXPECT_EQ(std::u16string(LabelCatalogue.HeaderItem), u"");  // nothing loaded yet
  LoadLabels(1);
  EXPECT_EQ(std::u16string(LabelCatalogue.RowVoltageMAh), u"Battery Voltage (mAh)");
  EXPECT_EQ(std::u16string(LabelCatalogue.RowCharging), u"Charghing in progress");
  LoadLabels(2);
  EXPECT_EQ(std::u16string(LabelCatalogue.WordBackupBattery), u"Záložní baterie");  // 15 of 16
  EXPECT_EQ(std::u16string(LabelCatalogue.RowVoltageMA), u"Napětí baterie (mA)");
  EXPECT_EQ(std::u16string(LabelCatalogue.RowAutoOffTimeout), u"Šetřící režim po ");
  LoadLabels(0);
  LoadLabels(3);
  EXPECT_EQ(std::u16string(LabelCatalogue.HeaderItem), u"Vlastnost");  // left as it was
  // Back to English: no slot keeps a Czech remnant, also where the English text is shorter.
  LoadLabels(1);
  struct Slot {
    const WCHAR* text;
    const char16_t* english;
  };
  for (const Slot& slot :
       {Slot{LabelCatalogue.HeaderItem, u"Item"}, Slot{LabelCatalogue.HeaderFree, u"Free"},
        Slot{LabelCatalogue.WordHigh, u"High"}, Slot{LabelCatalogue.WordNo, u"No"},
        Slot{LabelCatalogue.RowAutoOffTimeout, u"Auto Off Timeout"},
        Slot{LabelCatalogue.WordNoSystemBattery, u"No system battery"}}) {
    EXPECT_EQ(std::u16string(slot.text), slot.english);
  }
}

}  // namespace
