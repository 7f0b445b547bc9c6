// The profile's "locale" section: the ANSI code page and the seven locale texts. A text left
// out makes its GetLocaleInfoW query fail.
#include "device/profile_fields.h"

namespace kv::profile {
namespace {

using L = LocaleFacts;
constexpr Field<L> kLocaleFields[] = {
    {"ansiCodePage", ReadInteger<&L::ansiCodePage>},
    {"languageId", ReadText<&L::languageId>},
    {"languageNameLocal", ReadText<&L::languageNameLocal>},
    {"languageNameEnglish", ReadText<&L::languageNameEnglish>},
    {"countryCode", ReadText<&L::countryCode>},
    {"countryNameLocal", ReadText<&L::countryNameLocal>},
    {"countryNameEnglish", ReadText<&L::countryNameEnglish>},
    {"currencySymbol", ReadText<&L::currencySymbol>},
};

}  // namespace

void ParseLocale(const Json& value, Profile& profile) {
  ReadFields(value, "locale", kLocaleFields, profile.locale);
}

}  // namespace kv::profile
