// Text as the drawing code handles it: code points with their advances, decoded once from the
// API's UTF-16, then measured, broken into lines and drawn.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kv::gdi {

class Canvas;
class SizedFont;

struct Cell {
  char32_t codePoint = 0;
  int advance = 0;
  bool underline = false;  // a mnemonic marked with '&'
};
using Cells = std::vector<Cell>;

// Decodes text (ill-formed UTF-16 becomes U+FFFD). With prefixes, '&' marks the next character
// as underlined and "&&" stands for one '&'.
Cells MakeCells(SizedFont& font, std::u16string_view text, bool prefixes);
int CellsWidth(std::span<const Cell> cells);

// Draws cells with the top-left of their text cell at client (x, y).
void DrawCells(Canvas& canvas, SizedFont& font, std::span<const Cell> cells, int x, int y,
               std::uint32_t pixel, bool underlineAll);

}  // namespace kv::gdi
