// The colour picker dialog's private pieces: its parts' ids, its template and layout.
#pragma once

#include <cstdint>
#include <vector>

#include "commdlg/commdlg.h"

namespace kv::commdlg {

enum PickerPartId : int {
  kBasicGridId = 720,
  kCustomGridId,
  kFieldId,
  kLumBarId,
  kSwatchId,
  kHueFieldId,
  kSatFieldId,
  kLumFieldId,
  kRedFieldId,
  kGreenFieldId,
  kBlueFieldId,
  kAddCustomId,
  kLabelIds = 740,
};

// The template of the picker dialog in the binary DLGTEMPLATE layout.
std::vector<std::uint8_t> PickerTemplate();
// Puts the parts in their places and says how big the client area is.
void PlaceParts(HWND dialog);
SIZE PickerClientSize();

}  // namespace kv::commdlg
