// How a popup menu looks: the size of its rows and its drawing as a CE menu (a raised box,
// check marks, greyed and highlighted items, separators, mnemonics underlined).
#pragma once

#include <vector>

#include "base/geometry.h"
#include "user/menus.h"

namespace kv::user {

struct MenuLayout {
  int width = 0;
  int height = 0;
  std::vector<Rect> rows;  // one per item, in the popup's client coordinates
};

MenuLayout LayOutMenu(const Menu& menu);
void PaintMenu(HDC dc, const Menu& menu, const MenuLayout& layout, int selected);

}  // namespace kv::user
