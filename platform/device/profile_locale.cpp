// The profile's "locale" section: the ANSI code page and the seven locale texts. A text left
// out makes its GetLocaleInfoW query fail.
#include "device/profile_fields.h"

namespace kv::profile {
namespace {

using L = LocaleFacts;
constexpr Field<L> kLocaleFields[] = {
    IntegerField<&L::ansiCodePage>("ansiCodePage"),
    TextField<&L::languageId>("languageId"),
    TextField<&L::languageNameLocal>("languageNameLocal"),
    TextField<&L::languageNameEnglish>("languageNameEnglish"),
    TextField<&L::countryCode>("countryCode"),
    TextField<&L::countryNameLocal>("countryNameLocal"),
    TextField<&L::countryNameEnglish>("countryNameEnglish"),
    TextField<&L::currencySymbol>("currencySymbol"),
};

}  // namespace

void ParseLocale(const Json& value, Profile& profile) {
  ReadFields(value, "locale", kLocaleFields, profile.locale);
}

void WriteLocale(const Profile& profile, OutJson& root) {
  root["locale"] = WriteFields(profile.locale, kLocaleFields);
}

}  // namespace kv::profile
