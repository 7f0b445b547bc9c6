// What the edit control, push buttons and the colour picker's parts show, for the UI dump.
#pragma once

#include <nlohmann/json.hpp>

#include "windows.h"

namespace kv {

void DumpEdit(HWND edit, nlohmann::json& out);        // the selection (the text is the window's)
void DumpButton(HWND button, nlohmann::json& out);    // a push button's face colour
void DumpColourGrid(HWND grid, nlohmann::json& out);  // its colours and the selected cell
void DumpColourSwatch(HWND swatch, nlohmann::json& out);
void DumpHslPart(HWND part, nlohmann::json& out);  // the field's and the bar's choice

// A colour as "#rrggbb".
std::string ColourText(COLORREF colour);

}  // namespace kv
