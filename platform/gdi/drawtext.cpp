// DrawTextW: formatted text in a rectangle. Lines come from line feeds and, with DT_WORDBREAK,
// from breaking at spaces; a word wider than the rectangle stays whole on its own line.
#include <algorithm>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "gdi/canvas.h"
#include "gdi/gdi_impl.h"
#include "gdi/textrun.h"

using kv::SetError;
using kv::gdi::Canvas;
using kv::gdi::Cell;
using kv::gdi::Cells;
using kv::gdi::DcRef;
using kv::gdi::FindDc;
using kv::gdi::SizedFont;
using kv::gdi::ToPixel;

namespace {

// A zero-terminated text is read up to this many characters.
constexpr std::size_t kMaxTerminatedText = 1 << 20;
constexpr std::u32string_view kEllipsis = U"...";

using CellSpan = std::span<const Cell>;

bool IsSpace(const Cell& c) {
  return c.codePoint == U' ';
}

CellSpan TrimTrailingSpaces(CellSpan line) {
  while (!line.empty() && IsSpace(line.back()))
    line = line.first(line.size() - 1);
  return line;
}

std::size_t SkipSpaces(CellSpan cells, std::size_t i) {
  while (i < cells.size() && IsSpace(cells[i]))
    ++i;
  return i;
}

// Where the line starting at begin has to end to fit width, and where the next one starts.
std::pair<std::size_t, std::size_t> NextBreak(CellSpan cells, std::size_t begin, int width) {
  int used = 0;
  bool seenWord = false;
  std::size_t lastSpace = cells.size();  // a space after a word: where the line can end
  std::size_t i = begin;
  for (; i < cells.size(); ++i) {
    if (IsSpace(cells[i])) {
      if (seenWord) lastSpace = i;
    } else if (i > begin && used + cells[i].advance > width) {
      break;
    } else {
      seenWord = true;
    }
    used += cells[i].advance;
  }
  if (i == cells.size()) return {i, i};
  if (lastSpace < i) return {lastSpace, SkipSpaces(cells, lastSpace)};
  // One word is wider than the line: it overflows rather than being cut.
  std::size_t end = i;
  while (end < cells.size() && !IsSpace(cells[end]))
    ++end;
  return {end, SkipSpaces(cells, end)};
}

void AppendWrapped(CellSpan paragraph, int width, std::vector<CellSpan>& lines) {
  if (paragraph.empty()) {
    lines.push_back(paragraph);
    return;
  }
  for (std::size_t begin = 0; begin < paragraph.size();) {
    auto [end, next] = NextBreak(paragraph, begin, width);
    lines.push_back(TrimTrailingSpaces(paragraph.subspan(begin, end - begin)));
    begin = next;
  }
}

bool IsLineEnd(const Cell& c) {
  return c.codePoint == U'\n' || c.codePoint == U'\r';
}

std::vector<CellSpan> SplitLines(const Cells& cells, UINT format, int width) {
  std::vector<CellSpan> lines;
  CellSpan all(cells);
  if ((format & DT_SINGLELINE) != 0) {
    lines.push_back(all);
    return lines;
  }
  std::size_t begin = 0;
  while (begin <= all.size()) {
    std::size_t end = begin;
    while (end < all.size() && !IsLineEnd(all[end]))
      ++end;
    CellSpan paragraph = all.subspan(begin, end - begin);
    if ((format & DT_WORDBREAK) != 0) {
      AppendWrapped(paragraph, width, lines);
    } else {
      lines.push_back(paragraph);
    }
    if (end == all.size()) break;
    // "\r\n" ends one line, as does a lone "\r" or "\n".
    begin = end + ((all[end].codePoint == U'\r' && end + 1 < all.size() &&
                    all[end + 1].codePoint == U'\n')
                       ? 2
                       : 1);
  }
  return lines;
}

// The line cut to fit width with "..." after what remains (as many dots as fit).
Cells Ellipsized(SizedFont& font, CellSpan line, int width) {
  Cells out(line.begin(), line.end());
  if (kv::gdi::CellsWidth(line) <= width) return out;
  Cells dots;
  for (char32_t c : kEllipsis)
    dots.push_back({c, font.Advance(c), false});
  while (!dots.empty() && kv::gdi::CellsWidth(dots) > width)
    dots.pop_back();
  int room = width - kv::gdi::CellsWidth(dots);
  int used = 0;
  std::size_t keep = 0;
  while (keep < line.size() && used + line[keep].advance <= room)
    used += line[keep++].advance;
  out.resize(TrimTrailingSpaces(line.first(keep)).size());
  out.insert(out.end(), dots.begin(), dots.end());
  return out;
}

std::vector<Cells> LayOut(SizedFont& font, const Cells& cells, UINT format, int width) {
  std::vector<Cells> lines;
  for (CellSpan line : SplitLines(cells, format, width)) {
    if ((format & DT_END_ELLIPSIS) != 0) {
      lines.push_back(Ellipsized(font, line, width));
    } else {
      lines.emplace_back(line.begin(), line.end());
    }
  }
  return lines;
}

int AlignedX(const kv::Rect& rect, int lineWidth, UINT format) {
  if ((format & DT_CENTER) != 0) return rect.left + (rect.Width() - lineWidth) / 2;
  if ((format & DT_RIGHT) != 0) return rect.right - lineWidth;
  return rect.left;
}

// Vertical placement works on single lines only, as documented for DT_VCENTER and DT_BOTTOM.
int FirstLineY(const kv::Rect& rect, int textHeight, UINT format) {
  if ((format & DT_SINGLELINE) == 0) return rect.top;
  if ((format & DT_VCENTER) != 0) return rect.top + (rect.Height() - textHeight) / 2;
  if ((format & DT_BOTTOM) != 0) return rect.bottom - textHeight;
  return rect.top;
}

std::u16string_view TextOf(LPCWSTR text, int count) {
  if (count == -1) return {text, kv::BoundedLength(text, kMaxTerminatedText)};
  return {text, static_cast<std::size_t>(count)};
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  DcRef target = FindDc(hdc);
  if (!target) return 0;
  if (rect == nullptr || count < -1 || (text == nullptr && count != 0)) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  kv::gdi::Dc& dc = *target.dc;
  SizedFont& font = target.state->SizedFontOf(dc);
  Cells cells = kv::gdi::MakeCells(font, TextOf(text, count), (format & DT_NOPREFIX) == 0);
  kv::Rect box = kv::gdi::Held(*rect);
  std::vector<Cells> lines = LayOut(font, cells, format, std::max(0, box.Width()));
  int lineHeight = font.metrics().height;
  int textHeight = kv::gdi::Held(static_cast<long long>(lines.size()) * lineHeight);

  if ((format & DT_CALCRECT) != 0) {
    int widest = 0;
    for (const Cells& line : lines)
      widest = std::max(widest, kv::gdi::CellsWidth(line));
    rect->right = box.left + widest;
    rect->bottom = box.top + textHeight;
    return textHeight;
  }

  Canvas canvas(target.state->screen, dc);
  if ((format & DT_NOCLIP) == 0) canvas.Restrict(box);
  std::uint32_t ink = ToPixel(dc.textColour);
  std::uint32_t background = ToPixel(dc.bkColour);
  bool underlineAll = target.state->FontOf(dc).underline;
  int y = FirstLineY(box, textHeight, format);
  for (const Cells& line : lines) {
    int lineWidth = kv::gdi::CellsWidth(line);
    int x = AlignedX(box, lineWidth, format);
    if (dc.bkMode == OPAQUE) canvas.Fill({x, y, x + lineWidth, y + lineHeight}, background);
    DrawCells(canvas, font, line, x, y, ink, underlineAll);
    y = kv::gdi::Held(static_cast<long long>(y) + lineHeight);
  }
  return textHeight;
}
