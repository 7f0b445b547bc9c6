// The host's locale: the POSIX locale the process runs in, read through ICU for the language id,
// the names and the currency, through glibc's LC_TELEPHONE data (or the dialling code table)
// for the country code, and through a table for the ANSI code page Windows gives the language.
//
// A name without a territory ("cs") takes the one ICU's likely subtags give it (cs_Latn_CZ),
// as a Windows locale always names a country.
#include <langinfo.h>
#include <locale.h>
#include <unicode/localebuilder.h>
#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "device/host_device.h"
#include "device/host_kept.h"
#include "device/host_locale.h"

namespace kv {
namespace host {
namespace {

// glibc's locale names are a few dozen bytes at most; anything longer is not one.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxTagLength = 16;  // a codeset or a modifier
constexpr std::uint32_t kDefaultAnsiCodePage = 1252;

// A POSIX locale name taken apart. The codeset only says how the host encodes text, which none
// of the facts depend on, so it is checked and dropped.
struct PosixLocale {
  std::string name;       // as given, for glibc
  std::string language;   // "cs", lower case
  std::string territory;  // "CZ", upper case; empty when not given
  std::string modifier;   // "latin", lower case; empty when not given
};

// What a glibc modifier says in ICU's terms: a script or a variant.
struct ModifierMeaning {
  std::string_view modifier;
  std::string_view script;
  std::string_view variant;
};
constexpr ModifierMeaning kModifierMeanings[] = {
    {"cyrillic", "Cyrl", ""}, {"devanagari", "Deva", ""},   {"iqtelif", "Latn", ""},
    {"latin", "Latn", ""},    {"valencia", "", "VALENCIA"},
};

// Windows's default ANSI code page per language; a row with a script applies to that script
// only and comes before the language's general row.
struct AnsiCodePage {
  std::string_view language;
  std::string_view script;
  std::uint32_t codePage;
};
constexpr AnsiCodePage kAnsiCodePages[] = {
    {"zh", "Hant", 950},  {"zh", "", 936},   {"sr", "Latn", 1250}, {"sr", "", 1251},
    {"bs", "Cyrl", 1251}, {"bs", "", 1250},  {"az", "Cyrl", 1251}, {"az", "", 1254},
    {"uz", "Cyrl", 1251}, {"uz", "", 1254},  {"pa", "Arab", 1256}, {"sd", "Arab", 1256},
    {"cs", "", 1250},     {"hr", "", 1250},  {"hu", "", 1250},     {"pl", "", 1250},
    {"ro", "", 1250},     {"sk", "", 1250},  {"sl", "", 1250},     {"sq", "", 1250},
    {"tk", "", 1250},     {"ba", "", 1251},  {"be", "", 1251},     {"bg", "", 1251},
    {"kk", "", 1251},     {"ky", "", 1251},  {"mk", "", 1251},     {"mn", "", 1251},
    {"ru", "", 1251},     {"sah", "", 1251}, {"tg", "", 1251},     {"tt", "", 1251},
    {"uk", "", 1251},     {"el", "", 1253},  {"tr", "", 1254},     {"he", "", 1255},
    {"ar", "", 1256},     {"ckb", "", 1256}, {"fa", "", 1256},     {"ug", "", 1256},
    {"ur", "", 1256},     {"et", "", 1257},  {"lt", "", 1257},     {"lv", "", 1257},
    {"vi", "", 1258},     {"th", "", 874},   {"ja", "", 932},      {"ko", "", 949},
};

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAsciiAlnum(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c);
}
bool IsCodesetChar(char c) {
  return IsAsciiAlnum(c) || c == '-';
}

template <typename Predicate>
bool AllOf(std::string_view text, Predicate predicate) {
  return std::all_of(text.begin(), text.end(), predicate);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsLanguage(std::string_view text) {
  return text.size() >= 2 && text.size() <= 3 && AllOf(text, IsAsciiLetter);
}
bool IsTerritory(std::string_view text) {
  return (text.size() == 2 && AllOf(text, IsAsciiLetter)) ||
         (text.size() == 3 && AllOf(text, IsAsciiDigit));
}
bool IsTag(std::string_view text, bool (*isTagChar)(char)) {
  return !text.empty() && text.size() <= kMaxTagLength && AllOf(text, isTagChar);
}

// Cuts what follows the first `mark` off `text`; nullopt when there is no mark.
std::optional<std::string_view> SplitOff(std::string_view& text, char mark) {
  const std::size_t at = text.find(mark);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view tail = text.substr(at + 1);
  text = text.substr(0, at);
  return tail;
}

// language[_territory][.codeset][@modifier], or nullopt for anything else ("C" and "POSIX"
// name no language).
std::optional<PosixLocale> ParsePosixName(std::string_view name) {
  if (name.size() > kMaxNameLength) return std::nullopt;
  std::string_view language = name;
  const auto modifier = SplitOff(language, '@');
  const auto codeset = SplitOff(language, '.');
  const auto territory = SplitOff(language, '_');
  if (!IsLanguage(language) || (territory && !IsTerritory(*territory)) ||
      (codeset && !IsTag(*codeset, IsCodesetChar)) || (modifier && !IsTag(*modifier, IsAsciiAlnum)))
    return std::nullopt;
  return PosixLocale{std::string(name), Lower(language), Upper(territory.value_or("")),
                     Lower(modifier.value_or(""))};
}

const ModifierMeaning* MeaningOf(std::string_view modifier) {
  const auto* found = std::ranges::find(kModifierMeanings, modifier, &ModifierMeaning::modifier);
  return found == std::end(kModifierMeanings) ? nullptr : found;
}

std::optional<icu::Locale> BuildIcuLocale(std::string_view language, std::string_view script,
                                          std::string_view territory, std::string_view variant) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::LocaleBuilder()
                           .setLanguage(language)
                           .setScript(script)
                           .setRegion(territory)
                           .setVariant(variant)
                           .build(status);
  if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
  return locale;
}

// The ICU locale the POSIX one names, its script and territory filled in from likely subtags.
std::optional<icu::Locale> IcuLocaleOf(const PosixLocale& posix) {
  const ModifierMeaning* meaning = MeaningOf(posix.modifier);
  std::optional<icu::Locale> locale =
      BuildIcuLocale(posix.language, meaning != nullptr ? meaning->script : "", posix.territory,
                     meaning != nullptr ? meaning->variant : "");
  if (!locale) return std::nullopt;
  icu::Locale likely = *locale;
  UErrorCode status = U_ZERO_ERROR;
  likely.addLikelySubtags(status);
  if (U_SUCCESS(status) && !likely.isBogus()) return likely;
  return locale;
}

// A language id that names a country's locale: not a neutral one (sublanguage 0) nor one of
// the script-neutral ids Windows gives sublanguages 0x1E and 0x1F.
bool NamesACountry(std::uint32_t languageId) {
  const std::uint32_t sublanguage = languageId >> 10;
  return sublanguage >= 1 && sublanguage < 0x1E;
}

// In lower case, as Win32 writes language ids ("040c", "0c0a").
std::string FourHexDigits(std::uint32_t languageId) {
  char text[8] = {};
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(languageId & 0xFFFF));
  return text;
}

// ICU maps some locales only with their script (uz_Latn_UZ, sr_Cyrl_RS) and others only
// without it (cs_CZ), so both are asked; a neutral id is the last resort.
std::optional<std::string> LanguageIdOf(const icu::Locale& locale) {
  std::uint32_t neutral = 0;
  for (const std::string_view script : {std::string_view(locale.getScript()), std::string_view()}) {
    const auto candidate =
        BuildIcuLocale(locale.getLanguage(), script, locale.getCountry(), locale.getVariant());
    if (!candidate) continue;
    const std::uint32_t languageId = uloc_getLCID(candidate->getName()) & 0xFFFF;
    if (NamesACountry(languageId)) return FourHexDigits(languageId);
    if (neutral == 0) neutral = languageId;
  }
  if (neutral == 0) return std::nullopt;
  return FourHexDigits(neutral);
}

std::optional<std::string> Utf8(const icu::UnicodeString& text) {
  if (text.isBogus() || text.isEmpty()) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Names of the locale's language and country in `language`; a name ICU has no data for is
// absent rather than the bare code.
struct DisplayNames {
  std::optional<std::string> language;
  std::optional<std::string> country;
};
DisplayNames NamesIn(const icu::Locale& language, const icu::Locale& locale) {
  UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
  const std::unique_ptr<icu::LocaleDisplayNames> names(
      icu::LocaleDisplayNames::createInstance(language, contexts, std::size(contexts)));
  if (names == nullptr) return {};
  icu::UnicodeString languageName;
  icu::UnicodeString countryName;
  names->languageDisplayName(locale.getLanguage(), languageName);
  if (*locale.getCountry() != '\0') names->regionDisplayName(locale.getCountry(), countryName);
  return {Utf8(languageName), Utf8(countryName)};
}

std::optional<std::string> CurrencySymbolOf(const icu::Locale& locale) {
  UChar code[4] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucurr_forLocale(locale.getName(), code, std::size(code), &status);
  if (U_FAILURE(status) || length != 3) return std::nullopt;
  UBool isChoiceFormat = false;
  int32_t symbolLength = 0;
  const UChar* symbol = ucurr_getName(code, locale.getName(), UCURR_SYMBOL_NAME, &isChoiceFormat,
                                      &symbolLength, &status);
  if (U_FAILURE(status) || symbol == nullptr || symbolLength <= 0) return std::nullopt;
  return Utf8(icu::UnicodeString(symbol, symbolLength));
}

bool IsDiallingCode(std::string_view text) {
  return !text.empty() && text.size() <= 3 && AllOf(text, IsAsciiDigit);
}

// glibc's LC_TELEPHONE data of the locale, when the host has that locale installed.
std::optional<std::string> GlibcDiallingCode(const std::string& posixName) {
  locale_t telephone = newlocale(LC_TELEPHONE_MASK, posixName.c_str(), nullptr);
  if (telephone == nullptr) return std::nullopt;
  std::optional<std::string> code;
  if (const char* prefix = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, telephone)) {
    const std::string_view text(prefix, strnlen(prefix, kMaxTagLength));
    if (IsDiallingCode(text)) code = std::string(text);
  }
  freelocale(telephone);
  return code;
}

std::optional<std::string> DiallingCodeFor(const PosixLocale& posix, const icu::Locale& locale) {
  if (auto code = GlibcDiallingCode(posix.name)) return code;
  const std::string_view code = DiallingCodeOf(locale.getCountry());
  if (code.empty()) return std::nullopt;
  return std::string(code);
}

std::uint32_t AnsiCodePageOf(const icu::Locale& locale) {
  const std::string_view language = locale.getLanguage();
  const std::string_view script = locale.getScript();
  const auto* found = std::ranges::find_if(kAnsiCodePages, [&](const AnsiCodePage& row) {
    return row.language == language && (row.script.empty() || row.script == script);
  });
  return found == std::end(kAnsiCodePages) ? kDefaultAnsiCodePage : found->codePage;
}

LocaleFacts FactsOf(const PosixLocale& posix, const icu::Locale& locale) {
  const DisplayNames local = NamesIn(locale, locale);
  const DisplayNames english = NamesIn(icu::Locale::getEnglish(), locale);
  LocaleFacts facts;
  facts.ansiCodePage = AnsiCodePageOf(locale);
  facts.languageId = LanguageIdOf(locale);
  facts.languageNameLocal = local.language;
  facts.languageNameEnglish = english.language;
  facts.countryCode = DiallingCodeFor(posix, locale);
  facts.countryNameLocal = local.country;
  facts.countryNameEnglish = english.country;
  facts.currencySymbol = CurrencySymbolOf(locale);
  return facts;
}

// What a process without a usable locale name runs in.
PosixLocale FallbackLocale() {
  return {"en_US", "en", "US", ""};
}

// The locale the process runs in, as the C library picks it for LC_CTYPE.
std::string_view ProcessLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
      return std::string_view(value, strnlen(value, kMaxNameLength + 1));
  }
  return {};
}

}  // namespace

LocaleFacts LocaleFactsFor(std::string_view posixName) {
  std::optional<PosixLocale> posix = ParsePosixName(posixName);
  std::optional<icu::Locale> locale = posix ? IcuLocaleOf(*posix) : std::nullopt;
  if (!locale) {
    posix = FallbackLocale();
    locale = IcuLocaleOf(*posix);
  }
  // Without ICU's data not even the fallback can be told.
  if (!locale) return {};
  return FactsOf(*posix, *locale);
}

}  // namespace host

const LocaleFacts& HostDevice::Locale() const {
  std::call_once(kept_->locale.read,
                 [this] { kept_->locale.facts = host::LocaleFactsFor(host::ProcessLocaleName()); });
  return kept_->locale.facts;
}

}  // namespace kv
