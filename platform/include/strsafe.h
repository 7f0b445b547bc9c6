// Bounded string copy, concatenation and formatting: the destination's capacity is always given,
// and the result is always zero-terminated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>

#include "windef.h"

using HRESULT = LONG;
#define S_OK 0L
#define STRSAFE_E_INSUFFICIENT_BUFFER (static_cast<HRESULT>(0x8007007AL))
#define STRSAFE_E_INVALID_PARAMETER (static_cast<HRESULT>(0x80070057L))
#define SUCCEEDED(hr) ((hr) >= 0)
#define FAILED(hr) ((hr) < 0)

HRESULT StringCchCopyW(LPWSTR dest, size_t capacity, LPCWSTR src);
HRESULT StringCchCatW(LPWSTR dest, size_t capacity, LPCWSTR src);
HRESULT StringCchLengthW(LPCWSTR s, size_t maxLength, size_t* length);

// Bounded printf-style formatting. The call reads as the Win32 one, but the arguments are not
// C varargs: each keeps its real type, so a 32-bit DWORD given to %lu prints its value on this
// 64-bit host too, and an argument the pattern does not expect prints nothing instead of being
// read as something else. Conversions: %d %i %u %x %X %c %s %f %%, the lengths l (32 bits, as
// on CE) and ll or I64 (64 bits), the flags - and 0, a width and a .precision.
namespace kv {

using FormatArg = std::variant<std::int64_t, std::uint64_t, double, const WCHAR*, WCHAR>;

template <class>
inline constexpr bool kUnformattable = false;

template <class T>
FormatArg ToFormatArg(T value) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return FormatArg(static_cast<const WCHAR*>(nullptr));
  } else if constexpr (std::is_same_v<T, const WCHAR*> || std::is_same_v<T, WCHAR*>) {
    return FormatArg(static_cast<const WCHAR*>(value));
  } else if constexpr (std::is_same_v<T, WCHAR>) {
    return FormatArg(std::in_place_type<WCHAR>, value);
  } else if constexpr (std::is_enum_v<T>) {
    return ToFormatArg(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return FormatArg(static_cast<double>(value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return FormatArg(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    return FormatArg(static_cast<std::uint64_t>(value));
  } else {
    static_assert(kUnformattable<T>, "format arguments are numbers, enums and wide strings");
  }
}

// Formats into dest, never writing more than capacity characters, terminator included.
HRESULT FormatCore(WCHAR* dest, size_t capacity, LPCWSTR pattern, std::span<const FormatArg> args);

}  // namespace kv

template <class... Args>
HRESULT StringCchPrintfW(LPWSTR dest, size_t capacity, LPCWSTR format, Args... args) {
  const std::array<kv::FormatArg, sizeof...(Args)> packed{kv::ToFormatArg(args)...};
  return kv::FormatCore(dest, capacity, format, packed);
}
