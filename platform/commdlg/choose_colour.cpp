// ChooseColor: the picker dialog. It keeps the colour being chosen both as RGB and as hue,
// saturation and luminance, since neither converts to the other without loss: whichever the
// user changed is exact and the other follows it. Every part shows the colour; each tells the
// dialog what the user did to it, and the dialog updates the others.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <commdlg.h>
#include "base/platform.h"
#include "commdlg/picker.h"
#include "user/dialogs.h"

namespace kv::commdlg {

namespace {

constexpr int kFieldDigits = 3;

// The numeric fields: which value each edits and its largest value.
enum class Value { Hue, Sat, Lum, Red, Green, Blue };
struct NumberField {
  int id;
  Value value;
  int max;
};
constexpr std::array<NumberField, 6> kNumberFields{{
    {kHueFieldId, Value::Hue, kHueSteps - 1},
    {kSatFieldId, Value::Sat, kHslMax},
    {kLumFieldId, Value::Lum, kHslMax},
    {kRedFieldId, Value::Red, 255},
    {kGreenFieldId, Value::Green, 255},
    {kBlueFieldId, Value::Blue, 255},
}};

struct Picker {
  CHOOSECOLORW* request = nullptr;
  COLORREF colour = 0;
  Hsl hsl;
  bool showing = false;  // the dialog is writing into its own fields
};

Picker* PickerOf(HWND dialog) {
  return reinterpret_cast<Picker*>(GetWindowLongPtrW(dialog, DWL_USER));
}

const NumberField* NumberFieldOf(int id) {
  auto it = std::find_if(kNumberFields.begin(), kNumberFields.end(),
                         [id](const NumberField& f) { return f.id == id; });
  return it != kNumberFields.end() ? &*it : nullptr;
}

int ValueOf(const Picker& p, Value v) {
  switch (v) {
    case Value::Hue: return p.hsl.hue;
    case Value::Sat: return p.hsl.sat;
    case Value::Lum: return p.hsl.lum;
    case Value::Red: return GetRValue(p.colour);
    case Value::Green: return GetGValue(p.colour);
    case Value::Blue: return GetBValue(p.colour);
  }
  return 0;
}

// The number at the start of a field's text, held to 0..max; none when it starts with no
// digit (an emptied field, or text put in some other way than typing).
std::optional<int> ReadNumber(HWND field, int max) {
  WCHAR text[16] = {};
  GetWindowTextW(field, text, 16);
  if (text[0] < u'0' || text[0] > u'9') return std::nullopt;
  int value = 0;
  for (const WCHAR* c = text; *c >= u'0' && *c <= u'9'; ++c)
    value = std::min(max, value * 10 + (*c - u'0'));
  return value;
}

void SetRgb(Picker& p, COLORREF colour) {
  p.colour = colour & 0xFFFFFF;
  p.hsl = ToHsl(p.colour, p.hsl.hue);
}
void SetHsl(Picker& p, const Hsl& hsl) {
  p.hsl = hsl;
  p.colour = FromHsl(hsl);
}

void ApplyValue(Picker& p, Value v, int n) {
  BYTE r = GetRValue(p.colour), g = GetGValue(p.colour), b = GetBValue(p.colour);
  Hsl hsl = p.hsl;
  switch (v) {
    case Value::Hue: hsl.hue = n; return SetHsl(p, hsl);
    case Value::Sat: hsl.sat = n; return SetHsl(p, hsl);
    case Value::Lum: hsl.lum = n; return SetHsl(p, hsl);
    case Value::Red: return SetRgb(p, RGB(n, g, b));
    case Value::Green: return SetRgb(p, RGB(r, n, b));
    case Value::Blue: return SetRgb(p, RGB(r, g, n));
  }
}

void SetNumber(HWND dialog, int id, int n) {
  std::u16string text;
  for (char c : std::to_string(n))
    text.push_back(static_cast<char16_t>(c));
  SetWindowTextW(GetDlgItem(dialog, id), text.c_str());
}

int BasicIndexOf(COLORREF colour) {
  auto it = std::find(kBasicColours.begin(), kBasicColours.end(), colour);
  return it != kBasicColours.end() ? static_cast<int>(it - kBasicColours.begin()) : -1;
}

// Shows the colour in every part but the one the user is working in.
void Show(HWND dialog, Picker& p, int except) {
  p.showing = true;
  SendDlgItemMessageW(dialog, kSwatchId, kSwatchSetColour, 0, static_cast<LPARAM>(p.colour));
  SendDlgItemMessageW(dialog, kFieldId, kSetHsl, 0, PackHsl(p.hsl));
  SendDlgItemMessageW(dialog, kLumBarId, kSetHsl, 0, PackHsl(p.hsl));
  for (const NumberField& f : kNumberFields) {
    if (f.id == except) continue;
    SetNumber(dialog, f.id, ValueOf(p, f.value));
  }
  if (except != kBasicGridId) {
    SendDlgItemMessageW(dialog, kBasicGridId, kGridSetSelection,
                        static_cast<WPARAM>(BasicIndexOf(p.colour)), 0);
  }
  p.showing = false;
}

int CustomSlot(HWND dialog) {
  auto slot = static_cast<int>(SendDlgItemMessageW(dialog, kCustomGridId, kGridGetSelection, 0, 0));
  return std::clamp(slot, 0, kCustomCount - 1);
}

void ShowCustomColours(HWND dialog, const Picker& p, int slot) {
  SendDlgItemMessageW(dialog, kCustomGridId, kGridSetColours, kCustomCount,
                      reinterpret_cast<LPARAM>(p.request->lpCustColors));
  SendDlgItemMessageW(dialog, kCustomGridId, kGridSetSelection, static_cast<WPARAM>(slot), 0);
}

// Centred in the work area, held inside it.
void PlaceDialog(HWND dialog) {
  SIZE client = PickerClientSize();
  // The frame's size is measured on a window at least as big as the frame.
  SetWindowPos(dialog, nullptr, 0, 0, client.cx, client.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT outer, inner, work;
  GetWindowRect(dialog, &outer);
  GetClientRect(dialog, &inner);
  int width = client.cx + (outer.right - outer.left) - (inner.right - inner.left);
  int height = client.cy + (outer.bottom - outer.top) - (inner.bottom - inner.top);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int x = std::max(static_cast<int>(work.left), (work.left + work.right - width) / 2);
  int y = std::max(static_cast<int>(work.top), (work.top + work.bottom - height) / 2);
  SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceParts(dialog);
}

BOOL Init(HWND dialog, Picker* p) {
  SetWindowLongPtrW(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(p));
  PlaceDialog(dialog);
  SendDlgItemMessageW(dialog, kBasicGridId, kGridSetColours, kBasicCount,
                      reinterpret_cast<LPARAM>(kBasicColours.data()));
  ShowCustomColours(dialog, *p, 0);
  for (const NumberField& f : kNumberFields)
    SendDlgItemMessageW(dialog, f.id, EM_LIMITTEXT, kFieldDigits, 0);
  SetRgb(*p, (p->request->Flags & CC_RGBINIT) != 0 ? p->request->rgbResult : 0);
  Show(dialog, *p, 0);
  SetFocus(GetDlgItem(dialog, kBasicGridId));
  return FALSE;  // the focus is set
}

void OnNumberField(HWND dialog, Picker& p, const NumberField& f, WORD code) {
  HWND field = GetDlgItem(dialog, f.id);
  if (code == EN_SETFOCUS) {
    SendMessageW(field, EM_SETSEL, 0, -1);  // typing replaces what was there
  } else if (code == EN_CHANGE && !p.showing) {
    if (std::optional<int> n = ReadNumber(field, f.max)) {
      ApplyValue(p, f.value, *n);
      Show(dialog, p, f.id);
    }
  } else if (code == EN_KILLFOCUS) {
    // A field the user cleared and left stands for zero, not for the value it held before.
    if (GetWindowTextLengthW(field) == 0) {
      ApplyValue(p, f.value, 0);
      Show(dialog, p, f.id);
    }
    p.showing = true;  // the field shows the value in force, held to its range
    SetNumber(dialog, f.id, ValueOf(p, f.value));
    p.showing = false;
  }
}

void OnPart(HWND dialog, Picker& p, int id) {
  switch (id) {
    case kBasicGridId:
    case kCustomGridId: {
      HWND grid = GetDlgItem(dialog, id);
      auto cell = static_cast<WPARAM>(SendMessageW(grid, kGridGetSelection, 0, 0));
      SetRgb(p, static_cast<COLORREF>(SendMessageW(grid, kGridGetColour, cell, 0)));
      Show(dialog, p, id);
      return;
    }
    case kFieldId:
    case kLumBarId: {
      Hsl from = UnpackHsl(SendDlgItemMessageW(dialog, id, kGetHsl, 0, 0));
      Hsl hsl = p.hsl;
      if (id == kFieldId) {
        hsl.hue = from.hue;
        hsl.sat = from.sat;
      } else {
        hsl.lum = from.lum;
      }
      SetHsl(p, hsl);
      Show(dialog, p, 0);
      return;
    }
    default: return;
  }
}

void AddCustomColour(HWND dialog, Picker& p) {
  int slot = CustomSlot(dialog);
  p.request->lpCustColors[slot] = p.colour;
  ShowCustomColours(dialog, p, slot);
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return Init(dialog, reinterpret_cast<Picker*>(lParam));
  Picker* p = PickerOf(dialog);
  if (p == nullptr || message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  WORD code = HIWORD(wParam);
  if (const NumberField* f = NumberFieldOf(id)) {
    OnNumberField(dialog, *p, *f, code);
    return TRUE;
  }
  switch (id) {
    case IDOK:
      p->request->rgbResult = p->colour;
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case kAddCustomId: AddCustomColour(dialog, *p); return TRUE;
    default:
      if (code == kChanged) OnPart(dialog, *p, id);
      return TRUE;
  }
}

}  // namespace

}  // namespace kv::commdlg

BOOL ChooseColorW(LPCHOOSECOLORW request) {
  if (request == nullptr || request->lStructSize != sizeof(CHOOSECOLORW) ||
      request->lpCustColors == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (request->hwndOwner != nullptr && !IsWindow(request->hwndOwner)) {
    kv::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::vector<std::uint8_t> bytes = kv::commdlg::PickerTemplate();
  kv::commdlg::Picker picker;
  picker.request = request;
  INT_PTR result = kv::user::RunDialog(nullptr, bytes, request->hwndOwner, kv::commdlg::PickerProc,
                                       reinterpret_cast<LPARAM>(&picker));
  return result == IDOK ? TRUE : FALSE;
}
