// GDI objects: stock objects, brushes, pens and fonts, and selecting them into DCs.
#include <algorithm>
#include <string_view>

#include "base/text.h"
#include "gdi/gdi_impl.h"

using kv::FromHandle;
using kv::HandleKind;
using kv::HandleValue;
using kv::SetError;
using kv::ToHandle;
using kv::gdi::Brush;
using kv::gdi::CurrentState;
using kv::gdi::DcRef;
using kv::gdi::FindDc;
using kv::gdi::Font;
using kv::gdi::Pen;
using kv::gdi::ToPixel;

namespace {

constexpr LONG kBoldWeight = 600;
constexpr std::u16string_view kNarrowNames[] = {u"condensed", u"narrow", u"tahoma"};
// Wider pens than this are held here: nothing on a handheld screen needs more, and each point
// of a line is a square of the pen's width.
constexpr int kMaxPenWidth = 64;

// There are two sans faces: the normal one, which every name gets, and the narrow one for a
// name that asks for a condensed or narrow face, or for Tahoma, the narrow face the device's
// interface was made in.
bool AsksForCondensed(const WCHAR (&faceName)[LF_FACESIZE]) {
  std::u16string name =
      kv::FoldCase(std::u16string_view(faceName, kv::BoundedLength(faceName, LF_FACESIZE)));
  return std::any_of(std::begin(kNarrowNames), std::end(kNarrowNames),
                     [&](std::u16string_view n) { return name.find(n) != std::u16string::npos; });
}

template <class T>
HGDIOBJ AddObject(kv::HandleTable<T>& table, T object) {
  std::uint64_t value = table.Add(std::make_unique<T>(object));
  if (value == 0) SetError(ERROR_NOT_ENOUGH_MEMORY);
  return ToHandle<HGDIOBJ>(value);
}

// Removes a program's object; system objects stay and the call still succeeds.
template <class T>
BOOL DeleteFrom(kv::HandleTable<T>& table, std::uint64_t value) {
  const T* object = table.Get(value);
  if (object == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->stock) table.Remove(value);
  return TRUE;
}

// Selects value and returns what was in effect before: the default when the previous
// selection has been deleted meanwhile.
template <class T>
HGDIOBJ Swap(const kv::HandleTable<T>& table, std::uint64_t& selected, std::uint64_t value,
             std::uint64_t fallback) {
  if (table.Get(value) == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::uint64_t previous = table.Get(selected) != nullptr ? selected : fallback;
  selected = value;
  return ToHandle<HGDIOBJ>(previous);
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
  kv::gdi::Gdi::State* state = CurrentState();
  if (state == nullptr || index < 0 || index >= kv::gdi::kStockObjectCount ||
      state->stock[index] == 0) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return ToHandle<HGDIOBJ>(state->stock[index]);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  kv::gdi::Gdi::State* state = CurrentState();
  if (state == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HBRUSH>(AddObject(state->brushes, Brush{ToPixel(colour)}));
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  kv::gdi::Gdi::State* state = CurrentState();
  if (state == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (style != PS_SOLID && style != PS_NULL) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Pen pen{ToPixel(colour), std::clamp(width, 1, kMaxPenWidth), style == PS_NULL};
  return static_cast<HPEN>(AddObject(state->pens, pen));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  kv::gdi::Gdi::State* state = CurrentState();
  if (state == nullptr || font == nullptr) {
    SetError(state == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Font made;
  made.key.em = state->text.EmForHeight(font->lfHeight);
  made.key.bold = font->lfWeight >= kBoldWeight;
  made.key.condensed = AsksForCondensed(font->lfFaceName);
  made.underline = font->lfUnderline != 0;
  return static_cast<HFONT>(AddObject(state->fonts, made));
}

BOOL DeleteObject(HGDIOBJ object) {
  kv::gdi::Gdi::State* state = CurrentState();
  std::uint64_t value = FromHandle(object);
  if (state != nullptr) {
    switch (HandleValue::Kind(value)) {
      case HandleKind::Brush:
        return DeleteFrom(state->brushes, value);
      case HandleKind::Pen:
        return DeleteFrom(state->pens, value);
      case HandleKind::Font:
        return DeleteFrom(state->fonts, value);
      default:
        break;
    }
  }
  SetError(ERROR_INVALID_HANDLE);
  return FALSE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DcRef target = FindDc(hdc);
  if (!target) return nullptr;
  kv::gdi::Gdi::State& state = *target.state;
  kv::gdi::Dc& dc = *target.dc;
  std::uint64_t value = FromHandle(object);
  switch (HandleValue::Kind(value)) {
    case HandleKind::Brush:
      return Swap(state.brushes, dc.brush, value, state.stock[WHITE_BRUSH]);
    case HandleKind::Pen:
      return Swap(state.pens, dc.pen, value, state.stock[BLACK_PEN]);
    case HandleKind::Font:
      return Swap(state.fonts, dc.font, value, state.stock[SYSTEM_FONT]);
    default:
      break;
  }
  SetError(ERROR_INVALID_HANDLE);
  return nullptr;
}
