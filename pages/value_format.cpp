#include "pages/value_format.h"

#include <strsafe.h>

#include <algorithm>

WCHAR* FormatGrouped(unsigned long long value, WCHAR (&out)[GroupedCapacity]) {
  int at = 0;
  int digits = 0;
  do {
    out[at++] = static_cast<WCHAR>(u'0' + value % 10);
    if (++digits % 3 == 0) out[at++] = u',';
    value /= 10;
  } while (value != 0);
  if (out[at - 1] == u',') --at;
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
      StringCchPrintfW(out, SizeTextCapacity, u"%s KB", FormatGrouped(kilobytes, grouped));
      break;
    default: {
      // Single precision, as the device computes it: from 16 GB up the figure carries its
      // rounding.
      const float megabytes = static_cast<float>(kilobytes) * (1.0f / 1024.0f);
      StringCchPrintfW(out, SizeTextCapacity, u"%.2f MB", static_cast<double>(megabytes));
      break;
    }
  }
  return out;
}

unsigned long long FreePercent(unsigned long long free, unsigned long long total) {
  const unsigned long long step = total / 100;
  if (step != 0) return free / step;
  return total == 0 ? 0 : free * 100 / total;
}
