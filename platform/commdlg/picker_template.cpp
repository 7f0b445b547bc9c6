// The picker's dialog template, written at run time from a table of its parts in the binary
// DLGTEMPLATE layout the dialog manager reads, and the parts' places in pixels: the picker is
// laid out for the handheld's 640 x 240 screen whatever the dialog font's units come to.
#include <string_view>

#include "commdlg/picker.h"

namespace kv::commdlg {

namespace {

constexpr DWORD kTabGroup = WS_TABSTOP | WS_GROUP;
constexpr DWORD kNumberField = WS_BORDER | ES_NUMBER | kTabGroup;
constexpr WORD kButtonAtom = 0x80, kEditAtom = 0x81, kStaticAtom = 0x82;

struct Part {
  const char16_t* className;  // null: the predefined class of atom
  WORD atom;
  int id;
  const char16_t* text;
  DWORD style;
  RECT place;  // client pixels
};

// In tab order.
constexpr Part kParts[] = {
    {nullptr, kStaticAtom, kLabelIds + 0, u"Basic colours:", SS_LEFT, {8, 4, 152, 18}},
    {kGridClass, 0, kBasicGridId, u"", kTabGroup, {8, 18, 152, 102}},
    {nullptr, kStaticAtom, kLabelIds + 1, u"Custom colours:", SS_LEFT, {8, 106, 152, 120}},
    {kGridClass, 0, kCustomGridId, u"", kTabGroup, {8, 120, 152, 148}},
    {kFieldClass, 0, kFieldId, u"", kTabGroup, {164, 18, 324, 118}},
    {kLumBarClass, 0, kLumBarId, u"", kTabGroup, {330, 18, 350, 118}},
    {kSwatchClass, 0, kSwatchId, u"", 0, {164, 124, 224, 150}},
    {nullptr, kStaticAtom, kLabelIds + 2, u"Hue:", SS_LEFT, {358, 20, 392, 36}},
    {nullptr, kEditAtom, kHueFieldId, u"", kNumberField, {394, 18, 430, 38}},
    {nullptr, kStaticAtom, kLabelIds + 3, u"Sat:", SS_LEFT, {358, 46, 392, 62}},
    {nullptr, kEditAtom, kSatFieldId, u"", kNumberField, {394, 44, 430, 64}},
    {nullptr, kStaticAtom, kLabelIds + 4, u"Lum:", SS_LEFT, {358, 72, 392, 88}},
    {nullptr, kEditAtom, kLumFieldId, u"", kNumberField, {394, 70, 430, 90}},
    {nullptr, kStaticAtom, kLabelIds + 5, u"Red:", SS_LEFT, {440, 20, 480, 36}},
    {nullptr, kEditAtom, kRedFieldId, u"", kNumberField, {482, 18, 518, 38}},
    {nullptr, kStaticAtom, kLabelIds + 6, u"Green:", SS_LEFT, {440, 46, 480, 62}},
    {nullptr, kEditAtom, kGreenFieldId, u"", kNumberField, {482, 44, 518, 64}},
    {nullptr, kStaticAtom, kLabelIds + 7, u"Blue:", SS_LEFT, {440, 72, 480, 88}},
    {nullptr, kEditAtom, kBlueFieldId, u"", kNumberField, {482, 70, 518, 90}},
    {nullptr,
     kButtonAtom,
     kAddCustomId,
     u"Add to custom colours",
     BS_PUSHBUTTON | kTabGroup,
     {164, 156, 350, 178}},
    {nullptr, kButtonAtom, IDOK, u"OK", BS_DEFPUSHBUTTON | kTabGroup, {8, 156, 76, 178}},
    {nullptr, kButtonAtom, IDCANCEL, u"Cancel", BS_PUSHBUTTON | kTabGroup, {84, 156, 152, 178}},
};

class TemplateWriter {
 public:
  void Dword(DWORD v) {
    Word(static_cast<WORD>(v & 0xFFFF));
    Word(static_cast<WORD>(v >> 16));
  }
  void Word(WORD v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Text(std::u16string_view text) {
    for (char16_t c : text)
      Word(c);
    Word(0);
  }
  void AlignToDword() {
    if (bytes_.size() % 4 != 0) Word(0);
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> PickerTemplate() {
  TemplateWriter w;
  w.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  w.Dword(0);
  w.Word(static_cast<WORD>(std::size(kParts)));
  for (int i = 0; i < 4; ++i)
    w.Word(0);  // x, y, cx, cy: placed in pixels once made
  w.Word(0);    // no menu
  w.Word(0);    // the dialog class
  w.Text(u"Colour");
  w.Word(8);
  w.Text(u"System");
  for (const Part& p : kParts) {
    w.AlignToDword();
    w.Dword(WS_CHILD | WS_VISIBLE | p.style);
    w.Dword(0);
    for (int i = 0; i < 4; ++i)
      w.Word(0);
    w.Word(static_cast<WORD>(p.id));
    if (p.className != nullptr) {
      w.Text(p.className);
    } else {
      w.Word(0xFFFF);
      w.Word(p.atom);
    }
    w.Text(p.text);
    w.Word(0);  // no creation data
  }
  return w.Take();
}

void PlaceParts(HWND dialog) {
  for (const Part& p : kParts) {
    HWND part = GetDlgItem(dialog, p.id);
    if (part != nullptr) {
      MoveWindow(part, p.place.left, p.place.top, p.place.right - p.place.left,
                 p.place.bottom - p.place.top, FALSE);
    }
  }
}

SIZE PickerClientSize() {
  return {526, 184};
}

}  // namespace kv::commdlg
