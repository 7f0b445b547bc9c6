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
