#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "device/host_device.h"
#include "device/host_locale.h"

namespace kv {

// Readable failures: the facts field by field.
void PrintTo(const LocaleFacts& f, std::ostream* out) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? "\"" + *value + "\"" : std::string("absent");
  };
  *out << "{cp " << f.ansiCodePage << ", id " << text(f.languageId) << ", "
       << text(f.languageNameLocal) << "/" << text(f.languageNameEnglish) << ", +"
       << text(f.countryCode) << " " << text(f.countryNameLocal) << "/"
       << text(f.countryNameEnglish) << ", " << text(f.currencySymbol) << "}";
}

namespace {

using host::LocaleFactsFor;

const LocaleFacts kEnUs{1252, "0409",          "English",       "English",
                        "1",  "United States", "United States", "$"};

TEST(HostLocale, CzechHasEveryFact) {
  const LocaleFacts czech{1250, "0405", "čeština", "Czech", "420", "Česko", "Czechia", "Kč"};
  EXPECT_EQ(LocaleFactsFor("cs_CZ.UTF-8"), czech);
  // ICU reads names whatever their case, and a name without a territory takes its likely one.
  EXPECT_EQ(LocaleFactsFor("CS_cz.utf8"), czech);
  EXPECT_EQ(LocaleFactsFor("cs"), czech);
  EXPECT_EQ(LocaleFactsFor("en_US"), kEnUs);
}

TEST(HostLocale, WhatNamesNoLanguageStandsForEnUs) {
  const std::string names[] = {
      "C",
      "POSIX",
      "C.UTF-8",
      "C.utf8",
      "",
      "x\ny",
      "x",
      "cs_CZ.",
      "cs_CZ@",
      "cs_",
      "_CZ",
      "cs_C",
      "cs_CZE",
      "czech_CZ",
      "cs CZ",
      "cs_CZ.UTF/8",
      "cs/../x",
      "cs_CZ@a@b",
      "cs_CZ\xC3\xA9",
      std::string(600, 'a'),
      "cs_CZ." + std::string(40, 'u'),
      std::string("cs\0_CZ", 6),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(LocaleFactsFor(name), kEnUs);
  }
}

// The language id, the code page and the dialling code come from tables and ICU's locale ids;
// the English names are the stablest of ICU's names. A currency is asserted where it is plain.
TEST(HostLocale, FactsOfLocalesAcrossCodePages) {
  const struct {
    const char* name;
    std::uint32_t codePage;
    const char* id;
    const char* language;
    const char* country;
    const char* code;
    const char* currency;  // null: not asserted
  } cases[] = {
      {"de_DE@euro", 1252, "0407", "German", "Germany", "49", "€"},
      {"fr_FR.UTF-8", 1252, "040c", "French", "France", "33", "€"},
      {"ca_ES.UTF-8@valencia", 1252, "0803", "Catalan", "Spain", "34", "€"},
      {"ru_RU", 1251, "0419", "Russian", "Russia", "7", "₽"},
      {"sr_RS", 1251, "281a", "Serbian", "Serbia", "381", nullptr},
      {"sr_RS@latin", 1250, "241a", "Serbian", "Serbia", "381", nullptr},
      {"uz_UZ", 1254, "0443", "Uzbek", "Uzbekistan", "998", nullptr},
      {"uz_UZ@cyrillic", 1251, "0843", "Uzbek", "Uzbekistan", "998", nullptr},
      {"pl_PL.ISO-8859-2", 1250, "0415", "Polish", "Poland", "48", nullptr},
      {"el_GR", 1253, "0408", "Greek", "Greece", "30", "€"},
      {"tr_TR", 1254, "041f", "Turkish", "Turkey", "90", nullptr},
      {"he_IL", 1255, "040d", "Hebrew", "Israel", "972", nullptr},
      {"ar_EG", 1256, "0c01", "Arabic", "Egypt", "20", nullptr},
      {"lt_LT", 1257, "0427", "Lithuanian", "Lithuania", "370", "€"},
      {"vi_VN", 1258, "042a", "Vietnamese", "Vietnam", "84", nullptr},
      {"th_TH", 874, "041e", "Thai", "Thailand", "66", nullptr},
      {"ja_JP.eucJP", 932, "0411", "Japanese", "Japan", "81", nullptr},
      {"ko_KR", 949, "0412", "Korean", "South Korea", "82", nullptr},
      {"zh_CN.GB18030", 936, "0804", "Chinese", "China", "86", "¥"},
      {"zh_SG", 936, "1004", "Chinese", "Singapore", "65", nullptr},
      {"zh_TW", 950, "0404", "Chinese", "Taiwan", "886", nullptr},
      {"zh_HK", 950, "0c04", "Chinese", "Hong Kong SAR China", "852", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LocaleFacts facts = LocaleFactsFor(c.name);
    EXPECT_EQ(facts.ansiCodePage, c.codePage);
    EXPECT_EQ(facts.languageId, c.id);
    EXPECT_EQ(facts.languageNameEnglish, c.language);
    EXPECT_EQ(facts.countryNameEnglish, c.country);
    EXPECT_EQ(facts.countryCode, c.code);
    EXPECT_TRUE(facts.languageNameLocal && facts.countryNameLocal && facts.currencySymbol);
    if (c.currency != nullptr) {
      EXPECT_EQ(facts.currencySymbol, c.currency);
    }
  }
}

TEST(HostLocale, WhatIcuDoesNotKnowIsAbsent) {
  EXPECT_EQ(LocaleFactsFor("xx_YY.UTF-8"), LocaleFacts{});
  // A known language in a region without a country of its own.
  const LocaleFacts latinAmerica = LocaleFactsFor("es_419");
  EXPECT_EQ(latinAmerica.languageNameEnglish, "Spanish");
  EXPECT_EQ(latinAmerica.countryCode, std::nullopt);
  EXPECT_EQ(latinAmerica.currencySymbol, std::nullopt);
}

TEST(HostLocale, DiallingCodesOfRegions) {
  const std::pair<const char*, const char*> cases[] = {
      {"AD", "376"}, {"CZ", "420"}, {"US", "1"}, {"JM", "1"}, {"KZ", "7"},
      {"ZW", "263"}, {"XK", "383"}, {"", ""},    {"ZZ", ""},  {"cz", ""},
  };
  for (const auto& [region, code] : cases) {
    SCOPED_TRACE(region);
    EXPECT_EQ(host::DiallingCodeOf(region), code);
  }
}

// Environment variables set for one test and put back as they were.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      saved_.emplace_back(name,
                          value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }
  static void Set(const char* name, const char* value) {
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

  static constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG",
                                               "LOCPATH"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LocaleEnvironment, LcAllThenLcCtypeThenLangDecide) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* expected;
  } cases[] = {
      {"ru_RU.UTF-8", "ja_JP.UTF-8", "cs_CZ.UTF-8", "ru_RU.UTF-8"},
      {"", "ja_JP.UTF-8", "cs_CZ.UTF-8", "ja_JP.UTF-8"},
      {nullptr, "", "cs_CZ.UTF-8", "cs_CZ.UTF-8"},
      {nullptr, nullptr, "cs_CZ.UTF-8", "cs_CZ.UTF-8"},
      {nullptr, nullptr, nullptr, "en_US"},
      {"C.UTF-8", "ja_JP.UTF-8", "cs_CZ.UTF-8", "en_US"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Set("LC_ALL", c.lcAll);
    Set("LC_CTYPE", c.lcCtype);
    Set("LANG", c.lang);
    EXPECT_EQ(MakeHostDevice({})->Locale(), LocaleFactsFor(c.expected));
  }
  // The messages' language is not the one the locale page describes.
  Set("LC_ALL", nullptr);
  Set("LC_CTYPE", nullptr);
  Set("LANG", "cs_CZ.UTF-8");
  Set("LC_MESSAGES", "ru_RU.UTF-8");
  EXPECT_EQ(MakeHostDevice({})->Locale(), LocaleFactsFor("cs_CZ.UTF-8"));
}

// A process's locale is the one its environment named when it started: the device reads it
// once, and the same facts answer for the rest of the run.
TEST_F(LocaleEnvironment, TheLocaleIsReadOnceARun) {
  Set("LC_ALL", nullptr);
  Set("LC_CTYPE", nullptr);
  Set("LANG", "cs_CZ.UTF-8");
  const auto device = MakeHostDevice({});
  const LocaleFacts& first = device->Locale();
  Set("LANG", "ru_RU.UTF-8");
  EXPECT_EQ(&device->Locale(), &first);
  EXPECT_EQ(device->Locale(), LocaleFactsFor("cs_CZ.UTF-8"));
}

// glibc's own telephone data of an installed locale goes before the table, when it is a
// dialling code. The locales are compiled into a temporary LOCPATH with localedef.
TEST_F(LocaleEnvironment, InstalledLocalesTelephoneDataComesFirst) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-locale-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path base = pattern;
  const auto compile = [&](const std::string& name, const std::string& prefix) {
    const auto source = base / (name + ".src");
    std::ofstream(source) << "LC_TELEPHONE\ntel_int_fmt \"+%c %a %l\"\nint_prefix \"" << prefix
                          << "\"\nEND LC_TELEPHONE\n";
    // localedef warns of the categories the source leaves out and exits 1, having written
    // the locale all the same.
    const std::string command = "localedef -c -i '" + source.string() + "' '" +
                                (base / name).string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) != -1 &&
           std::filesystem::exists(base / name / "LC_TELEPHONE");
  };
  const bool compiled = compile("cs_CZ", "999") && compile("sk_SK", "42a");
  if (compiled) {
    setenv("LOCPATH", base.c_str(), 1);
    EXPECT_EQ(LocaleFactsFor("cs_CZ").countryCode, "999");
    EXPECT_EQ(LocaleFactsFor("sk_SK").countryCode, "421");
  }
  std::filesystem::remove_all(base);
  if (!compiled) GTEST_SKIP() << "localedef cannot compile a locale here";
}

}  // namespace
}  // namespace kv
