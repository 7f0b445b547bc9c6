// CE's system parameters over the desktop's own sources: the model from the firmware's names
// as Windows keeps them in the registry (manufacturer and product, the manufacturer said once),
// the kind of device from the firmware's product family, and the switch-off time on battery
// from the active power scheme. Every other action goes to the desktop's SystemParametersInfoW.
#include <windows.h>

#include <powrprof.h>

#include <string>

#undef SystemParametersInfoW

namespace {

using Text = std::basic_string<WCHAR>;

constexpr WCHAR BiosKey[] = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
constexpr DWORD LongestValue = 256;  // characters: far beyond any firmware name

// A firmware name from the registry; empty when it is missing, empty or not text.
Text BiosText(LPCWSTR name) {
  WCHAR value[LongestValue] = {};
  DWORD bytes = sizeof value - sizeof(WCHAR);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, BiosKey, name, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
      ERROR_SUCCESS)
    return {};
  Text text(value);
  const auto end = text.find_last_not_of(L' ');
  return end == Text::npos ? Text() : text.substr(0, end + 1);
}

bool StartsWithNoCase(const Text& text, const Text& start) {
  return text.size() >= start.size() &&
         CompareStringOrdinal(text.c_str(), static_cast<int>(start.size()), start.c_str(),
                              static_cast<int>(start.size()), TRUE) == CSTR_EQUAL;
}

Text Model() {
  const Text vendor = BiosText(L"SystemManufacturer");
  Text product = BiosText(L"SystemProductName");
  if (product.empty() || vendor.empty() || StartsWithNoCase(product, vendor)) return product;
  return vendor + L" " + product;
}

Text PlatformType() {
  Text family = BiosText(L"SystemFamily");
  return family.empty() ? Text(L"Windows") : family;
}

// A text into the caller's buffer of `capacity` characters, whole with its terminator or not
// at all.
BOOL CopyText(const Text& text, UINT capacity, PVOID data) {
  if (data == nullptr || capacity == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (text.empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (text.size() >= capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  text.copy(static_cast<WCHAR*>(data), text.size());
  static_cast<WCHAR*>(data)[text.size()] = 0;
  return TRUE;
}

// Seconds before the machine sleeps on battery under the active power scheme, 0 for never.
BOOL BatteryIdleTimeout(PVOID data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GUID* scheme = nullptr;
  if (PowerGetActiveScheme(nullptr, &scheme) != ERROR_SUCCESS) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  DWORD seconds = 0;
  const DWORD result =
      PowerReadDCValueIndex(nullptr, scheme, &GUID_SLEEP_SUBGROUP, &GUID_STANDBY_TIMEOUT, &seconds);
  LocalFree(scheme);
  if (result != ERROR_SUCCESS) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  *static_cast<DWORD*>(data) = seconds;
  return TRUE;
}

}  // namespace

BOOL CeSystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni) {
  switch (action) {
    case SPI_GETOEMINFO: return CopyText(Model(), param, data);
    case SPI_GETPLATFORMTYPE: return CopyText(PlatformType(), param, data);
    case SPI_GETBATTERYIDLETIMEOUT: return BatteryIdleTimeout(data);
    default: return SystemParametersInfoW(action, param, data, winIni);
  }
}
