#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/text.h"
#include "strsafe.h"
#include "windows.h"

namespace {

constexpr std::size_t kRoomy = 2048;

// A destination buffer with a guard past its capacity, to catch writes beyond it.
template <std::size_t N>
struct Guarded {
  char16_t chars[N + 1];
  Guarded() { std::fill(std::begin(chars), std::end(chars), u'#'); }
  std::u16string_view text() const { return chars; }
  bool guardIntact() const { return chars[N] == u'#'; }
};

struct Printed {
  std::string pattern;
  std::string text;
  HRESULT result;
};

template <class... Args>
Printed Print(LPCWSTR pattern, Args... args) {
  static WCHAR buffer[kRoomy];
  HRESULT result = StringCchPrintfW(buffer, kRoomy, pattern, args...);
  return {kv::ToUtf8(pattern), kv::ToUtf8(buffer), result};
}

struct Row {
  Printed printed;
  std::string_view expected;
};

void ExpectRows(std::initializer_list<Row> rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.printed.pattern);
    EXPECT_EQ(row.printed.text, row.expected);
    EXPECT_EQ(row.printed.result, S_OK);
  }
}

enum class Colour : std::uint8_t { Red = 3 };
enum Level { Low = -2 };

TEST(FormatTest, EachConversion) {
  const WCHAR* name = u"Kestrovan";
  WCHAR writable[] = u"tray";
  ExpectRows({
      {Print(u"%d", -42), "-42"},
      {Print(u"%i", 42), "42"},
      {Print(u"%u", 42u), "42"},
      {Print(u"%ld", -7), "-7"},
      {Print(u"%lu", DWORD{3000000000u}), "3000000000"},
      {Print(u"%x", 0xBEEFu), "beef"},
      {Print(u"%lx", 255), "ff"},
      {Print(u"%X", 0xbeef), "BEEF"},
      {Print(u"%x", 0), "0"},
      {Print(u"%c%c", u'Ž', 65), "ŽA"},
      {Print(u"%s and %s", name, writable), "Kestrovan and tray"},
      {Print(u"%ls", name), "Kestrovan"},
      {Print(u"%.2f", 3.14159), "3.14"},
      {Print(u"%f", 1.5f), "1.500000"},
      {Print(u"%lf", 2.0), "2.000000"},
      {Print(u"%d%%", 87), "87%"},
      {Print(u"%%d"), "%d"},
      {Print(u"%d %d", Colour::Red, Low), "3 -2"},
      {Print(u"%d %d", true, BYTE{200}), "1 200"},
      {Print(u"%d", u'A'), "65"},
      {Print(u"no conversions"), "no conversions"},
  });
}

TEST(FormatTest, FlagsWidthAndPrecision) {
  ExpectRows({
      {Print(u"[%5d]", -42), "[  -42]"},
      {Print(u"[%-5d]", -42), "[-42  ]"},
      {Print(u"[%05d]", -42), "[-0042]"},
      {Print(u"[%-05d]", 42), "[42   ]"},
      {Print(u"[%2d]", 12345), "[12345]"},
      {Print(u"[%08x]", 0xabc), "[00000abc]"},
      {Print(u"[%.3d]", 7), "[007]"},
      {Print(u"[%05.3d]", 7), "[  007]"},  // a precision turns zero padding off, as in C
      {Print(u"[%.0d]", 0), "[]"},
      {Print(u"[%6s]", u"ab"), "[    ab]"},
      {Print(u"[%-6s]", u"ab"), "[ab    ]"},
      {Print(u"[%06s]", u"ab"), "[    ab]"},
      {Print(u"[%.3s]", u"abcdef"), "[abc]"},
      {Print(u"[%5.1s]", u"abc"), "[    a]"},
      {Print(u"[%3c]", u'x'), "[  x]"},
      {Print(u"[%-3c]", u'x'), "[x  ]"},
      {Print(u"[%08.2f]", -3.14159), "[-0003.14]"},
      {Print(u"[%-8.2f]", 3.14159), "[3.14    ]"},
      {Print(u"[%8.2f]", 3.14159), "[    3.14]"},
  });
}

TEST(FormatTest, IntegersTakeTheConversionsWidthNotTheArguments) {
  const DWORD big = 4000000000u;
  const std::uint64_t address = 0x7ffe12345678ull;
  ExpectRows({
      {Print(u"%lu", big), "4000000000"},
      {Print(u"%d", big), "-294967296"},
      {Print(u"%lu", -1), "4294967295"},
      {Print(u"%u", -2), "4294967294"},
      {Print(u"%x", -1), "ffffffff"},
      {Print(u"%d", INT32_MIN), "-2147483648"},
      {Print(u"%d", 0x100000005ull), "5"},
      {Print(u"%lu", address), "305419896"},
      {Print(u"%I64x", address), "7ffe12345678"},
      {Print(u"%llx", address), "7ffe12345678"},
      {Print(u"%I64X", DWORD_PTR{address}), "7FFE12345678"},
      {Print(u"%I64d", big), "4000000000"},
      {Print(u"%lld", -1), "-1"},
      {Print(u"%I64u", -1), "18446744073709551615"},
      {Print(u"%llu", UINT64_MAX), "18446744073709551615"},
      {Print(u"%I64d", INT64_MIN), "-9223372036854775808"},
      {Print(u"%I64d", UINT64_MAX), "-1"},
      {Print(u"%I64x", 0xFFFFFFFFFFFFFFFFull), "ffffffffffffffff"},
  });
}

TEST(FormatTest, CzechTextPassesThroughWholeAndWidthCountsCharacters) {
  ExpectRows({
      {Print(u"%s: %s", u"Napětí baterie", u"Žádná záložní baterie"),
       "Napětí baterie: Žádná záložní baterie"},
      {Print(u"Teplota %d °C", 31), "Teplota 31 °C"},
      {Print(u"[%-8s]", u"Síť"), "[Síť     ]"},
      {Print(u"[%.4s]", u"Kódová stránka"), "[Kódo]"},
  });
}

TEST(FormatTest, FixedRoundsExactHalvesAwayFromZeroOnTheBinaryValue) {
  ExpectRows({
      {Print(u"%.2f", 0.125), "0.13"},
      {Print(u"%.2f", -0.125), "-0.13"},
      {Print(u"%.2f", 0.625), "0.63"},
      {Print(u"%.2f", 0.115), "0.12"},  // really 0.11500000000000000499...
      {Print(u"%.2f", 2.675), "2.67"},  // really 2.67499999999999982236...
      {Print(u"%.2f", 1.005), "1.00"},  // really 1.00499999999999989341...
      {Print(u"%.2f", 32.0), "32.00"},
      {Print(u"%.2f", 4096.0), "4096.00"},
      {Print(u"%.2f", 0.0), "0.00"},
      {Print(u"%.2f", -0.001), "-0.00"},
      {Print(u"%.2f", 9.999), "10.00"},
      {Print(u"%.2f", 99.995), "100.00"},  // really 99.99500000000000454747...
      {Print(u"%.0f", 0.5), "1"},
      {Print(u"%.0f", 1.5), "2"},
      {Print(u"%.0f", 2.5), "3"},
      {Print(u"%.0f", 0.49999999999999994), "0"},
      {Print(u"%.1f", 0.25), "0.3"},
      {Print(u"%.f", 7.5), "8"},
      {Print(u"%.2f", 16777216.0), "16777216.00"},
      {Print(u"%.2f", 123456789.125), "123456789.13"},
      {Print(u"%.2f", 1e15), "1000000000000000.00"},
      {Print(u"%.2f", 18446744073709551616.0), "18446744073709551616.00"},
      {Print(u"%.3f", 5e-324), "0.000"},
  });
}

// Every multiple of 1/1024 up to 8 is exact in binary, and a quarter of them end in an exact
// half at two decimals: hundredths = k * 100 / 1024, rounded half up.
TEST(FormatTest, FixedOnEveryStepOf1Over1024) {
  for (int k = 0; k <= 8 * 1024; ++k) {
    const int hundredths = (k * 25 + 128) / 256;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d.%02d", hundredths / 100, hundredths % 100);
    WCHAR buffer[32];
    ASSERT_EQ(StringCchPrintfW(buffer, 32, u"%.2f", k / 1024.0), S_OK);
    ASSERT_EQ(kv::ToUtf8(buffer), expected) << "k = " << k;
  }
}

// Away from exact halves the result is the correctly rounded one, which the host's printf
// also gives; the extremes check that every digit of the largest and smallest doubles fits.
TEST(FormatTest, FixedAgreesWithCorrectRoundingAwayFromHalves) {
  struct Case {
    double value;
    int precision;
  };
  const Case cases[] = {{0.1, 20},     {1.0 / 3, 2},    {-2.0 / 3, 5},  {123.456, 1},
                        {1e-5, 8},     {6.02e23, 2},    {DBL_MAX, 0},   {DBL_MAX, 3},
                        {-DBL_MAX, 2}, {DBL_MIN, 1022}, {5e-324, 1074}, {5e-324, 1080},
                        {0.5, 60},     {1e300, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.precision);
    char expected[kRoomy];
    std::snprintf(expected, sizeof expected, "%.*f", c.precision, c.value);
    std::u16string pattern = u"%." + kv::ToUtf16(std::to_string(c.precision)) + u"f";
    WCHAR buffer[kRoomy];
    ASSERT_EQ(StringCchPrintfW(buffer, kRoomy, pattern.c_str(), c.value), S_OK);
    EXPECT_EQ(kv::ToUtf8(buffer), expected);
  }
}

TEST(FormatTest, FixedSpellsOutNanAndInfinity) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ExpectRows({
      {Print(u"%.2f", inf), "inf"},
      {Print(u"%.2f", -inf), "-inf"},
      {Print(u"%.2f", nan), "nan"},
      {Print(u"%.2f", -nan), "nan"},
      {Print(u"[%05.1f]", inf), "[  inf]"},
      {Print(u"[%-5f]", nan), "[nan  ]"},
  });
}

TEST(FormatTest, TruncatesAtTheCapacityAndSaysSo) {
  struct Case {
    std::size_t capacity;
    std::u16string_view text;
    HRESULT result;
  };
  // "ab-12cd" is seven characters: it fits exactly in eight.
  const Case cases[] = {
      {9, u"ab-12cd", S_OK},
      {8, u"ab-12cd", S_OK},
      {7, u"ab-12c", STRSAFE_E_INSUFFICIENT_BUFFER},
      {5, u"ab-1", STRSAFE_E_INSUFFICIENT_BUFFER},
      {3, u"ab", STRSAFE_E_INSUFFICIENT_BUFFER},
      {1, u"", STRSAFE_E_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    Guarded<16> dest;
    EXPECT_EQ(StringCchPrintfW(dest.chars, c.capacity, u"%s%d%s", u"ab", -12, u"cd"), c.result);
    EXPECT_EQ(dest.text(), c.text);
    EXPECT_EQ(dest.chars[c.capacity], u'#');  // nothing past the capacity
  }
}

TEST(FormatTest, TruncatesInsidePaddingAndFixedDigits) {
  Guarded<4> padded;
  EXPECT_EQ(StringCchPrintfW(padded.chars, 4, u"%-8d", 5), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(padded.text(), u"5  ");
  EXPECT_TRUE(padded.guardIntact());
  Guarded<6> fixed;
  EXPECT_EQ(StringCchPrintfW(fixed.chars, 6, u"%.2f MB", 4095.996), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(fixed.text(), u"4096.");
  EXPECT_TRUE(fixed.guardIntact());
  // Filling the buffer exactly is no truncation, even when an empty conversion follows.
  Guarded<4> exact;
  EXPECT_EQ(StringCchPrintfW(exact.chars, 4, u"abc%s", u""), S_OK);
  EXPECT_EQ(exact.text(), u"abc");
}

TEST(FormatTest, ParserReadsOneConversionAndStopsAtItsTerminator) {
  struct Case {
    std::u16string_view pattern;
    bool leftAlign, zeroPad;
    std::size_t width;
    std::optional<std::size_t> precision;
    kv::FormatLength length;
    char16_t letter;
    std::size_t size;
  };
  using enum kv::FormatLength;
  const Case cases[] = {
      {u"%d rest", false, false, 0, std::nullopt, Default, u'd', 2},
      {u"%-08.3I64d", true, true, 8, 3, LongLong, u'd', 10},
      {u"%0-12.lu", true, true, 12, 0, Long, u'u', 8},
      {u"%llx", false, false, 0, std::nullopt, LongLong, u'x', 4},
      {u"%I6x", false, false, 0, std::nullopt, Default, u'I', 2},
      {u"%5", false, false, 5, std::nullopt, Default, 0, 2},
      {u"%-.", true, false, 0, 0, Default, 0, 3},
      {u"%I64", false, false, 0, std::nullopt, LongLong, 0, 4},
      {u"%", false, false, 0, std::nullopt, Default, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kv::ToUtf8(c.pattern));
    const kv::FormatSpec spec = kv::ParseFormatSpec(c.pattern.data());
    EXPECT_EQ(spec.leftAlign, c.leftAlign);
    EXPECT_EQ(spec.zeroPad, c.zeroPad);
    EXPECT_EQ(spec.width, c.width);
    EXPECT_EQ(spec.precision, c.precision);
    EXPECT_EQ(spec.length, c.length);
    EXPECT_EQ(spec.letter, c.letter);
    EXPECT_EQ(spec.size, c.size);
  }
}

TEST(FormatTest, HugeWidthsAndPrecisionsStopAtTheCapacity) {
  const kv::FormatSpec spec = kv::ParseFormatSpec(u"%99999999999999999999.99999999999999f");
  EXPECT_EQ(spec.width, static_cast<std::size_t>(INT_MAX));
  EXPECT_EQ(spec.precision, static_cast<std::size_t>(INT_MAX));
  EXPECT_EQ(spec.letter, u'f');
  Guarded<8> wide;
  EXPECT_EQ(StringCchPrintfW(wide.chars, 8, u"%99999999999999999999d", 1),
            STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(wide.text(), u"       ");
  Guarded<8> precise;
  EXPECT_EQ(StringCchPrintfW(precise.chars, 8, u"%.2147483647f", 1.0),
            STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(precise.text(), u"1.00000");
}

TEST(FormatTest, RefusesInvalidParametersWithoutWriting) {
  Guarded<4> dest;
  EXPECT_EQ(StringCchPrintfW(dest.chars, 0, u"%d", 1), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchPrintfW(dest.chars, 4, nullptr, 1), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchPrintfW(dest.chars, size_t{INT_MAX} + 1, u"%d", 1),
            STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(dest.chars[0], u'#');
  EXPECT_EQ(StringCchPrintfW(nullptr, 4, u"%d", 1), STRSAFE_E_INVALID_PARAMETER);
}

TEST(FormatTest, MissingOrMismatchedArgumentsPrintNothing) {
  const WCHAR* none = nullptr;
  ExpectRows({
      {Print(u"[%d]"), "[]"},
      {Print(u"[%d|%d|%s]", 1), "[1||]"},
      {Print(u"[%s]", 5), "[]"},
      {Print(u"[%d]", u"text"), "[]"},
      {Print(u"[%5d]", 1.5), "[]"},
      {Print(u"[%f]", 2), "[]"},
      {Print(u"[%c]", u"x"), "[]"},
      // A mismatched argument is still used up, so the next conversion takes the next one.
      {Print(u"[%d|%s]", u"a", u"b"), "[|b]"},
      {Print(u"[%d]", 1, 2, 3), "[1]"},
      {Print(u"[%s|%s]", nullptr, none), "[(null)|(null)]"},
      {Print(u"[%.3s]", nullptr), "[(nu]"},
  });
}

TEST(FormatTest, UnknownConversionsAreCopiedAsTheyStand) {
  ExpectRows({
      {Print(u"%q", 1), "%q"},
      {Print(u"%q%d", 7), "%q7"},  // an unknown conversion takes no argument
      {Print(u"%-05.2q"), "%-05.2q"},
      {Print(u"%#x", 1), "%#x"},
      {Print(u"%+d", 1), "%+d"},
      {Print(u"%hd", 1), "%hd"},
      {Print(u"%I64s", u"x"), "%I64s"},
      {Print(u"%llf", 1.0), "%llf"},
      {Print(u"%I32d", 1), "%I32d"},
      {Print(u"%5%"), "%5%"},
      {Print(u"100%"), "100%"},
      {Print(u"tail %5"), "tail %5"},
      {Print(u"tail %I6"), "tail %I6"},
      {Print(u"tail %-.l"), "tail %-.l"},
  });
}

}  // namespace
