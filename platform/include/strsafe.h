// Bounded string copy and concatenation: the destination's capacity is always given, and the
// result is always zero-terminated.
#pragma once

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
