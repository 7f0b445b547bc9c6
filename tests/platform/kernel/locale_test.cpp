#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "booted_kernel.h"
#include "windows.h"

namespace kv::kernel::testing {
namespace {

constexpr const char* kCzechProfile = R"({"locale": {"ansiCodePage": 1250, "languageId": "0405",
    "languageNameLocal": "čeština", "languageNameEnglish": "Czech", "countryCode": "420",
    "countryNameLocal": "Česko", "countryNameEnglish": "Czechia", "currencySymbol": "Kč"}})";
constexpr char16_t kMark = u'#';
constexpr int kBufferSize = 128;

class LocaleApiTest : public BootedKernel {
 protected:
  void SetUp() override {
    BootedKernel::SetUp();
    UseProfile(kCzechProfile);
    std::fill(std::begin(buffer_), std::end(buffer_), kMark);
  }

  bool Untouched() const {
    return std::all_of(std::begin(buffer_), std::end(buffer_),
                       [](char16_t c) { return c == kMark; });
  }
  // The call fails with `error`, writing nothing.
  void ExpectRefused(LCID locale, LCTYPE type, int capacity, DWORD error) {
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(locale, type, buffer_, capacity), 0);
    EXPECT_EQ(GetLastError(), error);
    EXPECT_TRUE(Untouched());
  }

  WCHAR buffer_[kBufferSize];
};

TEST_F(LocaleApiTest, EveryTypeReadsItsTextForEveryNameOfTheLocale) {
  const struct {
    LCTYPE type;
    std::u16string_view text;
  } types[] = {
      {LOCALE_ILANGUAGE, u"0405"}, {LOCALE_SLANGUAGE, u"čeština"}, {LOCALE_SENGLANGUAGE, u"Czech"},
      {LOCALE_ICOUNTRY, u"420"},   {LOCALE_SCOUNTRY, u"Česko"},    {LOCALE_SENGCOUNTRY, u"Czechia"},
      {LOCALE_SCURRENCY, u"Kč"},
  };
  const LCID locales[] = {LOCALE_SYSTEM_DEFAULT, LOCALE_USER_DEFAULT, LOCALE_NEUTRAL, 0x0405};
  for (const LCID locale : locales) {
    for (const auto& t : types) {
      for (const LCTYPE flags : {0u, static_cast<LCTYPE>(LOCALE_NOUSEROVERRIDE)}) {
        SCOPED_TRACE(::testing::Message() << std::hex << locale << " " << (t.type | flags));
        std::fill(std::begin(buffer_), std::end(buffer_), kMark);
        ASSERT_EQ(GetLocaleInfoW(locale, t.type | flags, buffer_, kBufferSize),
                  static_cast<int>(t.text.size() + 1));
        EXPECT_EQ(std::u16string_view(buffer_), t.text);
        EXPECT_EQ(buffer_[t.text.size() + 1], kMark);
      }
    }
  }
}

TEST_F(LocaleApiTest, CapacityZeroAsksForTheLengthAndOneShortIsRefused) {
  // "čeština" is eight bytes of UTF-8, seven UTF-16 units.
  constexpr int kNeeded = 8;
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, buffer_, 0), kNeeded);
  EXPECT_TRUE(Untouched());
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, nullptr, 0), kNeeded);

  ExpectRefused(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, kNeeded - 1, ERROR_INSUFFICIENT_BUFFER);
  ExpectRefused(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, 1, ERROR_INSUFFICIENT_BUFFER);

  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, buffer_, kNeeded), kNeeded);
  EXPECT_EQ(std::u16string_view(buffer_), u"čeština");
  EXPECT_EQ(buffer_[kNeeded], kMark);
}

TEST_F(LocaleApiTest, TextsOutsideTheBasicPlaneCountTheirSurrogates) {
  UseProfile(R"({"locale": {"currencySymbol": "𝔛$"}})");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SCURRENCY, nullptr, 0), 4);
  ExpectRefused(LOCALE_SYSTEM_DEFAULT, LOCALE_SCURRENCY, 3, ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SCURRENCY, buffer_, 4), 4);
  EXPECT_EQ(std::u16string_view(buffer_), u"𝔛$");
}

TEST_F(LocaleApiTest, BadArgumentsOtherLocalesAndUnknownTypesAreRefused) {
  ExpectRefused(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, -1, ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  for (const LCID locale : {0x0409u, 0x0407u, 0x10405u, 0x0801u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(locale);
    ExpectRefused(locale, LOCALE_SLANGUAGE, kBufferSize, ERROR_INVALID_PARAMETER);
  }
  // LOCALE_SABBREVLANGNAME is a Win32 type the device has no text for; LOCALE_RETURN_NUMBER
  // (0x20000000) is a flag this layer does not take.
  for (const LCTYPE type : {0x0000u, 0x0004u, static_cast<unsigned>(LOCALE_SABBREVLANGNAME),
                            0x1003u, 0x20000001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(type);
    ExpectRefused(LOCALE_SYSTEM_DEFAULT, type, kBufferSize, ERROR_INVALID_FLAGS);
  }
}

TEST_F(LocaleApiTest, AnAbsentValueFailsAndTheOthersStillRead) {
  UseProfile(R"({"locale": {"ansiCodePage": 1251, "languageNameEnglish": "Russian"}})");
  for (const LCTYPE type : {LOCALE_ILANGUAGE, LOCALE_SCURRENCY, LOCALE_ICOUNTRY}) {
    SCOPED_TRACE(type);
    ExpectRefused(LOCALE_SYSTEM_DEFAULT, type, kBufferSize, ERROR_INVALID_PARAMETER);
    ExpectRefused(LOCALE_SYSTEM_DEFAULT, type, 0, ERROR_INVALID_PARAMETER);
  }
  // Without a language id the locale answers only to its predefined names.
  ExpectRefused(0x0419, LOCALE_SENGLANGUAGE, kBufferSize, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, buffer_, kBufferSize), 8);
  EXPECT_EQ(std::u16string_view(buffer_), u"Russian");
  EXPECT_EQ(GetACP(), 1251u);
}

TEST_F(LocaleApiTest, TheAnsiCodePageIsTheDevicesAnd1252WithoutOne) {
  EXPECT_EQ(GetACP(), 1250u);
  UseProfile("{}");
  EXPECT_EQ(GetACP(), 1252u);

  platform_.device = nullptr;
  EXPECT_EQ(GetACP(), 1252u);
  ExpectRefused(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, kBufferSize, ERROR_INVALID_PARAMETER);
  ExpectRefused(LOCALE_SYSTEM_DEFAULT, 0x0004, kBufferSize, ERROR_INVALID_FLAGS);

  SetCurrentPlatform(nullptr);
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, buffer_, kBufferSize), 0);
  EXPECT_TRUE(Untouched());
}

}  // namespace
}  // namespace kv::kernel::testing
