// The picker's dialog template, written at run time from a table of its parts in the binary
// DLGTEMPLATE layout the dialog manager reads, and the parts' places in pixels: the picker is
// laid out for the handheld's 640 x 240 screen whatever the dialog font's units come to.
#include <string_view>

#include "commdlg/picker.h"
#include "user/dialog_template.h"

namespace kv::commdlg {

namespace {

// One table drives both the template and the layout. PickerTemplate passes on each part's class,
// id, text and style, and PlaceParts later finds the created controls by id and moves them to
// their pixel places. PlaceParts therefore needs the dialog's controls to exist; the dialog calls
// it while initialising, after sizing its frame around PickerClientSize.
constexpr DWORD kTabGroup = WS_TABSTOP | WS_GROUP;
// ES_NUMBER stops other characters being typed, but text can still arrive in other ways, so the
// dialog parses what it reads.
constexpr DWORD kNumberField = WS_BORDER | ES_NUMBER | kTabGroup;
using user::kButtonAtom;
using user::kEditAtom;
using user::kStaticAtom;

// The place holds edges, not a size: 164, 18, 324, 118 is a field 160 wide and 100 high.
struct Part {
  user::TemplateItem item;
  RECT place;  // client pixels
};

// In tab order.
constexpr Part kParts[] = {
    {{{}, kStaticAtom, kLabelIds + 0, u"Basic colours:", SS_LEFT}, {8, 4, 152, 18}},
    {{kGridClass, 0, kBasicGridId, u"", kTabGroup}, {8, 18, 152, 102}},
    {{{}, kStaticAtom, kLabelIds + 1, u"Custom colours:", SS_LEFT}, {8, 106, 152, 120}},
    {{kGridClass, 0, kCustomGridId, u"", kTabGroup}, {8, 120, 152, 148}},
    {{kFieldClass, 0, kFieldId, u"", kTabGroup}, {164, 18, 324, 118}},
    {{kLumBarClass, 0, kLumBarId, u"", kTabGroup}, {330, 18, 350, 118}},
    {{kSwatchClass, 0, kSwatchId, u"", 0}, {164, 124, 224, 150}},
    {{{}, kStaticAtom, kLabelIds + 2, u"Hue:", SS_LEFT}, {358, 20, 392, 36}},
    {{{}, kEditAtom, kHueFieldId, u"", kNumberField}, {394, 18, 430, 38}},
    {{{}, kStaticAtom, kLabelIds + 3, u"Sat:", SS_LEFT}, {358, 46, 392, 62}},
    {{{}, kEditAtom, kSatFieldId, u"", kNumberField}, {394, 44, 430, 64}},
    {{{}, kStaticAtom, kLabelIds + 4, u"Lum:", SS_LEFT}, {358, 72, 392, 88}},
    {{{}, kEditAtom, kLumFieldId, u"", kNumberField}, {394, 70, 430, 90}},
    {{{}, kStaticAtom, kLabelIds + 5, u"Red:", SS_LEFT}, {440, 20, 480, 36}},
    {{{}, kEditAtom, kRedFieldId, u"", kNumberField}, {482, 18, 518, 38}},
    {{{}, kStaticAtom, kLabelIds + 6, u"Green:", SS_LEFT}, {440, 46, 480, 62}},
    {{{}, kEditAtom, kGreenFieldId, u"", kNumberField}, {482, 44, 518, 64}},
    {{{}, kStaticAtom, kLabelIds + 7, u"Blue:", SS_LEFT}, {440, 72, 480, 88}},
    {{{}, kEditAtom, kBlueFieldId, u"", kNumberField}, {482, 70, 518, 90}},
    {{{}, kButtonAtom, kAddCustomId, u"Add to custom colours", BS_PUSHBUTTON | kTabGroup},
     {164, 156, 350, 178}},
    {{{}, kButtonAtom, IDOK, u"OK", BS_DEFPUSHBUTTON | kTabGroup}, {8, 156, 76, 178}},
    {{{}, kButtonAtom, IDCANCEL, u"Cancel", BS_PUSHBUTTON | kTabGroup}, {84, 156, 152, 178}},
};

}  // namespace

// Items keep the table's order, which sets the tab order, so moving a row in the table changes how
// the keyboard walks the dialog.
std::vector<std::uint8_t> PickerTemplate() {
  std::vector<user::TemplateItem> items;
  for (const Part& p : kParts)
    items.push_back(p.item);
  return user::WriteDialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, u"Colour", 8,
                                   u"System", items);
}

void PlaceParts(HWND dialog) {
  for (const Part& p : kParts) {
    HWND part = GetDlgItem(dialog, p.item.id);
    if (part != nullptr) {
      // MoveWindow takes a width and height, hence the subtractions. FALSE leaves out the repaint
      // for each part.
      MoveWindow(part, p.place.left, p.place.top, p.place.right - p.place.left,
                 p.place.bottom - p.place.top, FALSE);
    }
  }
}

// Leaves a margin past the outermost parts: 518 + 8 across and 178 + 6 down. A part placed beyond
// those edges needs a larger size here. The frame is not included; the dialog adds it.
SIZE PickerClientSize() {
  return {526, 184};
}

}  // namespace kv::commdlg
