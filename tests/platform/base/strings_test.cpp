#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "strsafe.h"
#include "windows.h"

namespace {

// A destination buffer with a guard past its capacity, to catch writes beyond it.
template <std::size_t N>
struct Guarded {
  char16_t chars[N + 1];
  Guarded() { std::fill(std::begin(chars), std::end(chars), u'#'); }
  std::u16string_view text() const { return chars; }
  bool guardIntact() const { return chars[N] == u'#'; }
};

TEST(StringsTest, LengthCountsToTheTerminator) {
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u""), 0);
  EXPECT_EQ(lstrlenW(u"Kestrovan"), 9);
}

TEST(StringsTest, CopyNStopsOneShortOfTheCapacity) {
  struct Case {
    int capacity;
    std::u16string_view result;
  };
  const Case cases[] = {{1, u""}, {3, u"ab"}, {5, u"abcd"}, {6, u"abcde"}, {7, u"abcde"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    Guarded<7> dest;
    EXPECT_EQ(lstrcpynW(dest.chars, u"abcde", c.capacity), dest.chars);
    EXPECT_EQ(dest.text(), c.result);
    EXPECT_EQ(dest.chars[c.result.size() + 1], u'#');  // nothing written past the terminator
  }
  Guarded<4> untouched;
  EXPECT_EQ(lstrcpynW(untouched.chars, u"abc", 0), untouched.chars);
  EXPECT_EQ(lstrcpynW(untouched.chars, u"abc", -1), untouched.chars);
  EXPECT_EQ(untouched.chars[0], u'#');
  EXPECT_EQ(lstrcpynW(untouched.chars, nullptr, 4), untouched.chars);
  EXPECT_EQ(untouched.chars[0], u'\0');
  EXPECT_EQ(lstrcpynW(nullptr, u"abc", 4), nullptr);
}

TEST(StringsTest, ComparisonsOrderByCodeUnitAndIgnoreCaseWhenAsked) {
  EXPECT_EQ(lstrcmpW(u"abc", u"abc"), 0);
  EXPECT_LT(lstrcmpW(u"abc", u"abd"), 0);
  EXPECT_GT(lstrcmpW(u"abcd", u"abc"), 0);
  EXPECT_GT(lstrcmpW(u"a", u"B"), 0);
  EXPECT_LT(lstrcmpiW(u"a", u"B"), 0);
  EXPECT_EQ(lstrcmpiW(u"Kestrovan", u"KESTROVAN"), 0);
  EXPECT_EQ(lstrcmpiW(u"Čeština", u"čEŠTINA"), 0);
  EXPECT_LT(lstrcmpiW(u"abc", u"ABCD"), 0);
  EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
  EXPECT_LT(lstrcmpW(nullptr, u""), 0);
  EXPECT_GT(lstrcmpiW(u"", nullptr), 0);
}

TEST(StringsTest, StringCchCopyTruncatesAndSaysSo) {
  Guarded<4> fits;
  EXPECT_EQ(StringCchCopyW(fits.chars, 4, u"abc"), S_OK);
  EXPECT_EQ(fits.text(), u"abc");
  Guarded<4> cut;
  EXPECT_EQ(StringCchCopyW(cut.chars, 4, u"abcd"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(cut.text(), u"abc");
  EXPECT_TRUE(cut.guardIntact());
  Guarded<1> untouched;
  EXPECT_EQ(StringCchCopyW(untouched.chars, 0, u"a"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(untouched.chars[0], u'#');
  EXPECT_EQ(StringCchCopyW(nullptr, 4, u"a"), STRSAFE_E_INVALID_PARAMETER);
}

TEST(StringsTest, StringCchCatAppendsWithinTheCapacity) {
  Guarded<6> dest;
  ASSERT_EQ(StringCchCopyW(dest.chars, 6, u"ab"), S_OK);
  EXPECT_EQ(StringCchCatW(dest.chars, 6, u"cd"), S_OK);
  EXPECT_EQ(dest.text(), u"abcd");
  EXPECT_EQ(StringCchCatW(dest.chars, 6, u"efg"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(dest.text(), u"abcde");
  EXPECT_TRUE(dest.guardIntact());
  EXPECT_EQ(StringCchCatW(dest.chars, 6, u"x"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(dest.text(), u"abcde");
  // A destination with no terminator inside its capacity is not touched.
  Guarded<3> unterminated;
  EXPECT_EQ(StringCchCatW(unterminated.chars, 3, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_TRUE(unterminated.guardIntact());
  EXPECT_EQ(unterminated.chars[0], u'#');
}

TEST(StringsTest, StringCchLengthNeedsATerminatorWithinTheLimit) {
  size_t length = 99;
  EXPECT_EQ(StringCchLengthW(u"abc", 4, &length), S_OK);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(StringCchLengthW(u"abc", 3, &length), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(StringCchLengthW(nullptr, 4, &length), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchLengthW(u"abc", 4, nullptr), S_OK);
}

}  // namespace
