// GetACP and GetLocaleInfoW: the device has one locale, which is both the system's and the
// user's. Without a device the locale is the default one, code page 1252 and no texts, so that
// every text query fails the way an absent value does.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "base/platform.h"
#include "base/text.h"
#include "device/device.h"
#include "windows.h"

namespace {

using LocaleText = std::optional<std::string> kv::LocaleFacts::*;
struct LocaleType {
  LCTYPE type;
  LocaleText text;
};
constexpr LocaleType kLocaleTypes[] = {
    {LOCALE_ILANGUAGE, &kv::LocaleFacts::languageId},
    {LOCALE_SLANGUAGE, &kv::LocaleFacts::languageNameLocal},
    {LOCALE_SENGLANGUAGE, &kv::LocaleFacts::languageNameEnglish},
    {LOCALE_ICOUNTRY, &kv::LocaleFacts::countryCode},
    {LOCALE_SCOUNTRY, &kv::LocaleFacts::countryNameLocal},
    {LOCALE_SENGCOUNTRY, &kv::LocaleFacts::countryNameEnglish},
    {LOCALE_SCURRENCY, &kv::LocaleFacts::currencySymbol},
};

const kv::LocaleFacts& LocaleNow() {
  static const kv::LocaleFacts kNoLocale;
  const kv::Platform* platform = kv::CurrentPlatform();
  if (platform == nullptr || platform->device == nullptr) return kNoLocale;
  return platform->device->Locale();
}

int Fail(DWORD error) {
  kv::SetError(error);
  return 0;
}

// The locale's own id (its language id with the default sort) names it as well as the predefined
// ids do.
bool IsOwnId(LCID locale, const kv::LocaleFacts& facts) {
  if (!facts.languageId) return false;
  const std::string& text = *facts.languageId;
  LCID id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
  return error == std::errc() && end == text.data() + text.size() && id == locale;
}

// LOCALE_NEUTRAL stands for the user's default locale, which is the device's.
bool NamesTheLocale(LCID locale, const kv::LocaleFacts& facts) {
  return locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_USER_DEFAULT ||
         locale == LOCALE_NEUTRAL || IsOwnId(locale, facts);
}

// The member holding the type's text; null for a type this layer does not know. There are no
// user overrides, so asking to bypass them changes nothing.
LocaleText TextOf(LCTYPE type) {
  const LCTYPE plain = type & ~static_cast<LCTYPE>(LOCALE_NOUSEROVERRIDE);
  const auto* found = std::ranges::find(kLocaleTypes, plain, &LocaleType::type);
  return found == std::end(kLocaleTypes) ? nullptr : found->text;
}

// Capacity 0 asks for the length needed; a buffer too small is left as it was.
int CopyOut(const std::u16string& text, LPWSTR data, int capacity) {
  const std::size_t needed = text.size() + 1;
  if (needed > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (capacity == 0) return static_cast<int>(needed);
  if (static_cast<std::size_t>(capacity) < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(text.begin(), text.end(), data);
  data[text.size()] = u'\0';
  return static_cast<int>(needed);
}

}  // namespace

UINT GetACP() {
  return LocaleNow().ansiCodePage;
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int capacity) {
  if (capacity < 0 || (data == nullptr && capacity > 0)) return Fail(ERROR_INVALID_PARAMETER);
  const kv::LocaleFacts& facts = LocaleNow();
  if (!NamesTheLocale(locale, facts)) return Fail(ERROR_INVALID_PARAMETER);
  const LocaleText member = TextOf(type);
  if (member == nullptr) return Fail(ERROR_INVALID_FLAGS);
  const std::optional<std::string>& value = facts.*member;
  if (!value) return Fail(ERROR_INVALID_PARAMETER);
  return CopyOut(kv::ToUtf16(*value), data, capacity);
}
