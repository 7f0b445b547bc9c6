// How the pages write numbers: grouped decimals, sizes in the chosen unit, free percentages.
// Never by the device's regional settings: the group separator is always a comma and the
// decimal point always a point.
#pragma once

#include <windows.h>

// The longest grouped number, a 64-bit count, is 26 characters plus the terminator.
constexpr int GroupedCapacity = 27;
constexpr int SizeTextCapacity = 40;

// Writes value with a comma between groups of three digits; returns out.
WCHAR* FormatGrouped(unsigned long long value, WCHAR (&out)[GroupedCapacity]);
// Writes a byte count in the unit: 0 bytes, 1 whole KB, any other value MB with two decimals.
WCHAR* FormatSize(unsigned long long bytes, int unit, WCHAR (&out)[SizeTextCapacity]);
// free ÷ (total ÷ 100), the one-percent step first. Below a total of 100 that step is 0, so
// the percentage is then computed exactly instead (and is 0 for an empty total).
unsigned long long FreePercent(unsigned long long free, unsigned long long total);
