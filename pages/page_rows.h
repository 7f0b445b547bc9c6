// How the pages add their rows: every row of a two-column page is a label and, where the
// page has something to say, a value.
#pragma once

#include <windows.h>

// Room for any single value the two-column pages write themselves.
constexpr int ValueCapacity = 32;

// HeaderItem and HeaderValue, half the width each.
void AddItemValueColumns();
// Adds the row with its label; a null value leaves the value cell empty.
void AddLabelledRow(int row, LPCWSTR label, LPCWSTR value);
// Columns 1 to 3 of a size row: the total and the free amount in the chosen unit, and the free
// percentage. The counts are this host's full width: above 4 GB they do not fit 32 bits.
void SetSizeCells(int row, unsigned long long total, unsigned long long free);
