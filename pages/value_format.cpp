#include "pages/value_format.h"

#include <windows.h>

#include <strsafe.h>

#include <algorithm>
#include <limits>

WCHAR* FormatGrouped(unsigned long long value, WCHAR (&out)[GroupedCapacity]) {
  int at = 0;
  int digits = 0;
  do {
    out[at++] = static_cast<WCHAR>(TEXT('0') + value % 10);
    if (++digits % 3 == 0) out[at++] = TEXT(',');
    value /= 10;
  } while (value != 0);
  if (out[at - 1] == TEXT(',')) --at;
  out[at] = 0;
  std::reverse(out, out + at);
  return out;
}

WCHAR* FormatSize(unsigned long long bytes, int unit, WCHAR (&out)[SizeTextCapacity]) {
  WCHAR grouped[GroupedCapacity];
  const unsigned long long kilobytes = bytes >> 10;
  switch (unit) {
    case 0: StringCchCopyW(out, SizeTextCapacity, FormatGrouped(bytes, grouped)); break;
    case 1:
      StringCchPrintfW(out, SizeTextCapacity, TEXT("%s KB"), FormatGrouped(kilobytes, grouped));
      break;
    default: {
      // Single precision, as the device computes it: from 16 GB up the figure carries its
      // rounding.
      const float megabytes = static_cast<float>(kilobytes) * (1.0f / 1024.0f);
      StringCchPrintfW(out, SizeTextCapacity, TEXT("%.2f MB"), static_cast<double>(megabytes));
      break;
    }
  }
  return out;
}

unsigned long long FreePercent(unsigned long long free, unsigned long long total) {
  const unsigned long long step = total / 100;
  if (step != 0) return free / step;
  if (total == 0) return 0;
  // Divided first, so that a large free amount (an inconsistent device) cannot overflow the
  // multiplication: free * 100 / total is whole * 100 + remainder * 100 / total exactly, and the
  // remainder is below 100. A percentage past what the type holds stays at its largest.
  const unsigned long long whole = free / total;
  const unsigned long long remainder = free % total;
  constexpr unsigned long long Largest = std::numeric_limits<unsigned long long>::max();
  if (whole > (Largest - 99) / 100) return Largest;
  return whole * 100 + remainder * 100 / total;
}
