#include "host/ui_dump_controls.h"

#include <cstdio>

#include "commdlg/commdlg.h"
#include "user/user.h"

namespace kv {

std::string ColourText(COLORREF colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                GetBValue(colour));
  return text;
}

void DumpEdit(HWND edit, nlohmann::json& out) {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  out["selection"] = {start, end};
}

void DumpButton(HWND button, nlohmann::json& out) {
  if (std::optional<COLORREF> face = user::PushButtonFace(button)) out["face"] = ColourText(*face);
}

void DumpColourGrid(HWND grid, nlohmann::json& out) {
  nlohmann::json colours = nlohmann::json::array();
  auto count = SendMessageW(grid, commdlg::kGridGetCount, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    colours.push_back(ColourText(static_cast<COLORREF>(
        SendMessageW(grid, commdlg::kGridGetColour, static_cast<WPARAM>(i), 0))));
  }
  out["colours"] = std::move(colours);
  out["selected"] = SendMessageW(grid, commdlg::kGridGetSelection, 0, 0);
}

void DumpColourSwatch(HWND swatch, nlohmann::json& out) {
  out["colour"] =
      ColourText(static_cast<COLORREF>(SendMessageW(swatch, commdlg::kSwatchGetColour, 0, 0)));
}

void DumpHslPart(HWND part, nlohmann::json& out) {
  commdlg::Hsl hsl = commdlg::UnpackHsl(SendMessageW(part, commdlg::kGetHsl, 0, 0));
  out["hue"] = hsl.hue;
  out["sat"] = hsl.sat;
  out["lum"] = hsl.lum;
}

}  // namespace kv
