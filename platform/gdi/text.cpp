// Text runs: decoding, measuring and drawing, and the wingdi.h text functions.
#include <numeric>

#include "gdi/canvas.h"
#include "gdi/gdi_impl.h"
#include "gdi/textrun.h"

namespace kv::gdi {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point at text[i], moving i past it.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
  char16_t c = text[i++];
  if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i])) {
    char16_t low = text[i++];
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (low - 0xDC00);
  }
  if (IsHighSurrogate(c) || IsLowSurrogate(c)) return kReplacement;
  return c;
}

}  // namespace

Cells MakeCells(SizedFont& font, std::u16string_view text, bool prefixes) {
  Cells cells;
  cells.reserve(text.size());
  bool marked = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    if (prefixes && c == U'&' && !marked) {
      marked = true;
      continue;
    }
    cells.push_back({c, font.Advance(c), marked && c != U'&'});
    marked = false;
  }
  return cells;
}

int CellsWidth(std::span<const Cell> cells) {
  return Held(std::accumulate(cells.begin(), cells.end(), 0LL,
                              [](long long sum, const Cell& c) { return sum + c.advance; }));
}

void DrawCells(Canvas& canvas, SizedFont& font, std::span<const Cell> cells, int x, int y,
               std::uint32_t pixel, bool underlineAll) {
  const FontMetrics& m = font.metrics();
  int baseline = y + m.ascent;
  int underlineY = std::min(baseline + 1, y + m.height - 1);
  long long pen = x;
  for (const Cell& cell : cells) {
    int at = Held(pen);
    canvas.DrawGlyph(font.GlyphFor(cell.codePoint), at, baseline, pixel);
    if (cell.underline || underlineAll) {
      canvas.Fill({at, underlineY, Held(pen + cell.advance), underlineY + 1}, pixel);
    }
    pen += cell.advance;
  }
}

}  // namespace kv::gdi

using kv::SetError;
using kv::gdi::Canvas;
using kv::gdi::Cells;
using kv::gdi::DcRef;
using kv::gdi::FindDc;
using kv::gdi::ToPixel;

namespace {

constexpr BYTE kSwissTrueTypeVariable = 0x20 | 0x04 | 0x02 | 0x01;  // FF_SWISS, TrueType, vector
constexpr LONG kRegularWeight = 400;
constexpr LONG kBoldWeight = 700;

// An explicit advance per code unit replaces the font's (a surrogate pair takes two).
void ApplySpacing(Cells& cells, const int* dx) {
  std::size_t unit = 0;
  for (auto& cell : cells) {
    int units = cell.codePoint > 0xFFFF ? 2 : 1;
    long long advance = 0;
    for (int i = 0; i < units; ++i)
      advance += dx[unit++];
    cell.advance = kv::gdi::Held(advance);
  }
}

}  // namespace

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* dx) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  if (text == nullptr && count > 0) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kv::gdi::Dc& dc = *target.dc;
  kv::gdi::SizedFont& font = target.state->SizedFontOf(dc);
  Cells cells = kv::gdi::MakeCells(font, {text, count}, false);
  x = kv::gdi::Held(x);
  y = kv::gdi::Held(y);
  if (dx != nullptr) ApplySpacing(cells, dx);
  Canvas canvas(target.state->screen, dc);
  if (rect != nullptr && (options & ETO_CLIPPED) != 0) canvas.Restrict(kv::gdi::Held(*rect));
  std::uint32_t background = ToPixel(dc.bkColour);
  if (rect != nullptr && (options & ETO_OPAQUE) != 0) {
    canvas.Fill(kv::gdi::Held(*rect), background);
  }
  if (dc.bkMode == OPAQUE) {
    canvas.Fill({x, y, x + kv::gdi::CellsWidth(cells), y + font.metrics().height}, background);
  }
  DrawCells(canvas, font, cells, x, y, ToPixel(dc.textColour), target.state->FontOf(dc).underline);
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  if (size == nullptr || count < 0 || (text == nullptr && count > 0)) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kv::gdi::SizedFont& font = target.state->SizedFontOf(*target.dc);
  size->cx =
      kv::gdi::CellsWidth(kv::gdi::MakeCells(font, {text, static_cast<std::size_t>(count)}, false));
  size->cy = font.metrics().height;
  return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  if (metrics == nullptr) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kv::gdi::SizedFont& font = target.state->SizedFontOf(*target.dc);
  const kv::gdi::FontMetrics& m = font.metrics();
  *metrics = TEXTMETRICW{};
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmInternalLeading = m.internalLeading;
  metrics->tmAveCharWidth = m.aveCharWidth;
  metrics->tmMaxCharWidth = m.maxCharWidth;
  metrics->tmWeight = font.key().bold ? kBoldWeight : kRegularWeight;
  metrics->tmDigitizedAspectX = 96;
  metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = u' ';
  metrics->tmLastChar = u'\xFFFC';
  metrics->tmDefaultChar = u'?';
  metrics->tmBreakChar = u' ';
  metrics->tmUnderlined = target.state->FontOf(*target.dc).underline ? 1 : 0;
  metrics->tmPitchAndFamily = kSwissTrueTypeVariable;
  return TRUE;
}
