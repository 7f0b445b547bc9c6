// The host's locale as the device reports it, worked out from a POSIX locale name alone, so
// that tests and the fuzz target reach it without touching the environment. Internal to the
// device library.
#pragma once

#include <string_view>

#include "device/device.h"

namespace kv::host {

// The facts of the locale `language[_territory][.codeset][@modifier]`. "C", "POSIX", an empty
// name and anything that does not read as a locale name stand for en_US.
LocaleFacts LocaleFactsFor(std::string_view posixName);

// The international dialling code of an ISO 3166 region ("CZ" gives "420"); empty when the
// region has none or is unknown.
std::string_view DiallingCodeOf(std::string_view region);

}  // namespace kv::host
