// The wide-string helpers of winbase.h and strsafe.h. Comparisons are ordinal (code unit by
// code unit, after simple case folding for the case-insensitive one), so an order never
// depends on the host's locale.
#include <unicode/uchar.h>

#include <climits>
#include <cstddef>

#include "base/text.h"
#include "strsafe.h"
#include "windows.h"

namespace {

// The largest capacity strsafe accepts, in characters.
constexpr std::size_t kStrsafeMaxChars = INT_MAX;

int Sign(int difference) {
  return (difference > 0) - (difference < 0);
}

template <class Transform>
int CompareWith(LPCWSTR a, LPCWSTR b, Transform transform) {
  if (a == nullptr || b == nullptr) return Sign((a != nullptr) - (b != nullptr));
  for (;; ++a, ++b) {
    int difference = static_cast<int>(transform(*a)) - static_cast<int>(transform(*b));
    if (difference != 0 || *a == 0) return Sign(difference);
  }
}

char16_t Identity(char16_t c) {
  return c;
}
UChar32 Folded(char16_t c) {
  return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// Copies as much of src as fits in capacity - 1 characters and terminates; returns whether
// all of it fit. capacity must be at least 1.
bool CopyTruncating(LPWSTR dest, std::size_t capacity, LPCWSTR src) {
  std::size_t length = kv::BoundedLength(src, capacity);
  bool fits = length < capacity;
  if (!fits) length = capacity - 1;
  for (std::size_t i = 0; i < length; ++i)
    dest[i] = src[i];
  dest[length] = 0;
  return fits;
}

bool ValidCapacity(std::size_t capacity) {
  return capacity > 0 && capacity <= kStrsafeMaxChars;
}

}  // namespace

int lstrlenW(LPCWSTR s) {
  return static_cast<int>(kv::BoundedLength(s, INT_MAX));
}

LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int capacity) {
  if (dest == nullptr || capacity <= 0) return dest;
  CopyTruncating(dest, static_cast<std::size_t>(capacity), src != nullptr ? src : u"");
  return dest;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  return CompareWith(a, b, Identity);
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  return CompareWith(a, b, Folded);
}

HRESULT StringCchCopyW(LPWSTR dest, size_t capacity, LPCWSTR src) {
  if (dest == nullptr || !ValidCapacity(capacity)) return STRSAFE_E_INVALID_PARAMETER;
  bool fits = CopyTruncating(dest, capacity, src != nullptr ? src : u"");
  return fits ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchCatW(LPWSTR dest, size_t capacity, LPCWSTR src) {
  if (dest == nullptr || !ValidCapacity(capacity)) return STRSAFE_E_INVALID_PARAMETER;
  std::size_t used = kv::BoundedLength(dest, capacity);
  // A destination without a terminator inside its capacity is not a string to append to.
  if (used == capacity) return STRSAFE_E_INVALID_PARAMETER;
  bool fits = CopyTruncating(dest + used, capacity - used, src != nullptr ? src : u"");
  return fits ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchLengthW(LPCWSTR s, size_t maxLength, size_t* length) {
  std::size_t found = kv::BoundedLength(s, maxLength);
  bool valid = s != nullptr && maxLength <= kStrsafeMaxChars && found < maxLength;
  if (length != nullptr) *length = valid ? found : 0;
  return valid ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}
