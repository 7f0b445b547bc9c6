// The command bar: its buttons named by their tooltips, and its menu bar with a menu per
// title holding that title's items, checked and greyed as they show. Choosing an item through
// the tree does what a tap on it does.
#include "access/tree_parts.h"
#include "base/text.h"
#include "comctl/command_bar.h"
#include "user/menus.h"
#include "user/user.h"

namespace kv::access::parts {

namespace {

using comctl::BarItem;

HWND BarOfNode(const NodeId& node) {
  return Handle<HWND>(node.window);
}

// The pointer reaches into the bar's own item vector, so callers hold the shared bar state for as
// long as they use it.
const BarItem* ItemOf(const comctl::CommandBar& bar, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= bar.items.size()) return nullptr;
  return &bar.items[static_cast<std::size_t>(index)];
}

// The index of the bar's menu bar item holding menu; -1 for none.
int MenuBarIndex(const comctl::CommandBar& bar, HMENU menu) {
  for (std::size_t i = 0; i < bar.items.size(); ++i) {
    if (bar.items[i].kind == BarItem::Kind::MenuBar && bar.items[i].menu == menu)
      return static_cast<int>(i);
  }
  return -1;
}

const user::Menu* MenuOf(Platform& p, HMENU menu) {
  return p.user->menus().Get(FromHandle(menu));
}

// A menu item's id holds the handle of the menu containing it and its position there. A position
// outside the menu as it is now gives null, which covers items removed since the id was made.
const user::MenuItem* MenuItemOf(Platform& p, const NodeId& node) {
  const user::Menu* m = MenuOf(p, Handle<HMENU>(node.item));
  if (m == nullptr || node.a < 0 || static_cast<std::size_t>(node.a) >= m->items.size())
    return nullptr;
  return &m->items[static_cast<std::size_t>(node.a)];
}

Rect BarScreen(HWND bar) {
  RECT r{};
  GetWindowRect(bar, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// The command bar whose menu bar holds the top-level menu; null for none.
HWND BarHolding(Platform& p, HMENU topMenu) {
  // The walk visits the remaining windows even after a match; testing found first keeps the first
  // bar and spares the later lookups.
  HWND found = nullptr;
  p.user->ForEachWindow([&](user::Window& w, int) {
    std::shared_ptr<comctl::CommandBar> bar = found == nullptr ? comctl::BarOf(w.handle) : nullptr;
    if (bar != nullptr && MenuBarIndex(*bar, topMenu) >= 0) found = w.handle;
  });
  return found;
}

// The item of parent whose popup is menu; -1 for none.
int PopupIndex(const user::Menu& parent, HMENU menu) {
  for (std::size_t i = 0; i < parent.items.size(); ++i) {
    if (parent.items[i].popup == menu) return static_cast<int>(i);
  }
  return -1;
}

// Climbs from a popup to its parent menu and the bar showing that menu, giving the title that
// opens it. A popup with no parent, or one nested below another popup, gives an empty id because
// no bar holds its parent.
NodeId TitleOfPopup(Platform& p, HMENU popup) {
  const user::Menu* m = MenuOf(p, popup);
  const user::Menu* top = m != nullptr ? MenuOf(p, m->parent) : nullptr;
  if (top == nullptr) return {};
  HWND bar = BarHolding(p, m->parent);
  int index = PopupIndex(*top, popup);
  if (bar == nullptr || index < 0) return {};
  return {NodeId::Kind::MenuItem, Raw(bar), Raw(m->parent), index};
}

// Titles are the items of a menu without a parent; items of a popup have one above them.
bool IsTitle(Platform& p, const NodeId& node) {
  const user::Menu* m = MenuOf(p, Handle<HMENU>(node.item));
  return m != nullptr && m->parent == nullptr;
}

std::uint64_t MenuItemStates(Platform& p, const NodeId& node, const user::MenuItem& item) {
  HWND bar = BarOfNode(node);
  // Visible is set for every item, open or not. Whether it can be seen on the screen now is told
  // by kShowing, which a title takes from its bar and a popup's item from its menu being the open
  // one.
  std::uint64_t s = kVisible;
  // A separator is only a line between items: nothing to choose, select or act on.
  if (!item.separator) s |= kSelectable;
  if (item.Choosable() && EnabledAll(p, bar)) s |= kEnabled;
  if ((item.state & MF_CHECKED) != 0) s |= kChecked | kCheckable;
  if (MenuFocus(p) == node) s |= kFocused;
  user::OpenMenu open;
  bool anyOpen = user::CurrentOpenMenu(open);
  if (IsTitle(p, node)) {
    std::shared_ptr<comctl::CommandBar> state = comctl::BarOf(bar);
    if (Showing(p, bar)) s |= kShowing;
    if (item.popup != nullptr) s |= kHasPopup | kExpandable;
    // The null test stops a title without a popup from counting as expanded if the open menu's
    // handle were null too.
    if (anyOpen && open.menu == item.popup && item.popup != nullptr) s |= kExpanded;
    if (state != nullptr && state->hotTitle == node.a) s |= kSelected;
  } else if (anyOpen && open.menu == Handle<HMENU>(node.item)) {
    s |= kShowing;
    if (open.highlighted == node.a) s |= kSelected;
  }
  return s;
}

// Titles are stored relative to the bar, so they are shifted by its screen position: left 4 in a
// bar at 10 becomes 14. Rows of an open menu are used unshifted. Items of a menu that isn't open
// have no rows and get empty bounds.
Bounds MenuItemBounds(Platform& p, const NodeId& node) {
  HWND bar = BarOfNode(node);
  if (IsTitle(p, node)) {
    std::shared_ptr<comctl::CommandBar> state = comctl::BarOf(bar);
    int index = state != nullptr ? MenuBarIndex(*state, Handle<HMENU>(node.item)) : -1;
    const BarItem* item = state != nullptr ? ItemOf(*state, index) : nullptr;
    if (item == nullptr || node.a < 0 || static_cast<std::size_t>(node.a) >= item->titles.size())
      return {};
    Rect screen = BarScreen(bar);
    return ToBounds(item->titles[static_cast<std::size_t>(node.a)].Offset(screen.left, screen.top));
  }
  user::OpenMenu open;
  if (!user::CurrentOpenMenu(open) || open.menu != Handle<HMENU>(node.item) || node.a < 0 ||
      static_cast<std::size_t>(node.a) >= open.rows.size())
    return {};
  return ToBounds(open.rows[static_cast<std::size_t>(node.a)]);
}

}  // namespace

std::vector<NodeId> BarChildren(HWND bar) {
  std::vector<NodeId> children;
  std::shared_ptr<comctl::CommandBar> state = comctl::BarOf(bar);
  if (state == nullptr) return children;
  // The id keeps the position among all the bar's items, separators counted. For a button, a
  // separator and a button, the children at 0 and 1 carry 0 and 2, so the stored index must not be
  // used as a child index.
  for (std::size_t i = 0; i < state->items.size(); ++i) {
    if (state->items[i].kind != BarItem::Kind::Separator)
      children.push_back({NodeId::Kind::BarItem, Raw(bar), 0, static_cast<int>(i)});
  }
  return children;
}

bool ReadBarItem(Platform& p, const NodeId& node, Node& out) {
  HWND bar = BarOfNode(node);
  std::shared_ptr<comctl::CommandBar> state = comctl::BarOf(bar);
  const BarItem* item = state != nullptr ? ItemOf(*state, node.a) : nullptr;
  if (item == nullptr || item->kind == BarItem::Kind::Separator) return false;
  Rect screen = BarScreen(bar);
  RECT client{};
  GetClientRect(bar, &client);
  // An item starting at or past the right edge of the client area is cut off entirely. In a bar
  // 240 wide, one starting at 230 still counts as showing and one at 240 doesn't.
  bool showing = Showing(p, bar) && item->rect.left < client.right;
  out.states = kVisible | (showing ? kShowing : 0) | (EnabledAll(p, bar) ? kEnabled : 0);
  if (item->kind == BarItem::Kind::MenuBar) {
    out.role = Role::MenuBar;
    // The menu bar's extent is the union of its titles, gathered in bar coordinates and shifted to
    // the screen once at the end.
    Rect all;
    for (const Rect& t : item->titles)
      all = all.Union(t);
    out.bounds = ToBounds(all.Offset(screen.left, screen.top));
    return true;
  }
  out.role = Role::PushButton;
  LPCWSTR tip = state->TipOf(node.a);
  out.name = tip != nullptr ? Utf8(std::u16string_view(tip, BoundedLength(tip, 1024))) : "";
  // Widened to 64 bits before inverting, as the complement of a narrower unsigned mask would also
  // clear the upper state bits.
  if (!item->Enabled()) out.states &= ~static_cast<std::uint64_t>(kEnabled);
  out.interfaces = kAction;
  out.actions = {"click"};
  out.bounds = ToBounds(item->rect.Offset(screen.left, screen.top));
  return true;
}

// Action 0 is the single "click" that ReadBarItem offers. The closure copies the handle and the
// command instead of keeping the item pointer, because the bar's items may change before the queue
// runs.
Action BarItemAction(Platform& p, const NodeId& node, int action) {
  HWND bar = BarOfNode(node);
  std::shared_ptr<comctl::CommandBar> state = comctl::BarOf(bar);
  const BarItem* item = state != nullptr ? ItemOf(*state, node.a) : nullptr;
  if (action != 0 || item == nullptr || item->kind != BarItem::Kind::Button || !item->Enabled() ||
      !EnabledAll(p, bar))
    return nullptr;
  // What a tap on the button sends its parent.
  return [bar, command = item->command] {
    // The bar may have been destroyed since the action was queued, and its parent is looked up
    // only now.
    if (IsWindow(bar))
      PostMessageW(GetParent(bar), WM_COMMAND, MAKEWPARAM(command, 0),
                   reinterpret_cast<LPARAM>(bar));
  };
}

// Serves both levels: a menu bar item gives its titles, and a title or nested item gives its
// popup's items. The bar's window is handed down unchanged, so items at any depth can still find
// their bar.
std::vector<NodeId> MenuChildren(Platform& p, const NodeId& node) {
  std::vector<NodeId> children;
  HMENU menu = nullptr;
  if (node.kind == NodeId::Kind::BarItem) {
    std::shared_ptr<comctl::CommandBar> state = comctl::BarOf(BarOfNode(node));
    const BarItem* item = state != nullptr ? ItemOf(*state, node.a) : nullptr;
    if (item != nullptr && item->kind == BarItem::Kind::MenuBar) menu = item->menu;
  } else if (const user::MenuItem* item = MenuItemOf(p, node)) {
    menu = item->popup;
  }
  const user::Menu* m = MenuOf(p, menu);
  if (m == nullptr) return children;
  // Separators are kept here, so a menu item's stored index is also its child index.
  for (std::size_t i = 0; i < m->items.size(); ++i)
    children.push_back({NodeId::Kind::MenuItem, node.window, Raw(menu), static_cast<int>(i)});
  return children;
}

bool ReadMenuItem(Platform& p, const NodeId& node, Node& out) {
  const user::MenuItem* item = MenuItemOf(p, node);
  // A menu is looked up apart from its bar, so finding the item doesn't prove that the bar window
  // still exists.
  if (item == nullptr || !IsWindow(BarOfNode(node))) return false;
  // The popup is tested first, so anything that opens a menu is a Menu, titles included.
  out.role = item->popup != nullptr ? Role::Menu
             : item->separator      ? Role::Separator
                                    : Role::MenuItem;
  out.name = Plain(item->text);
  out.states = MenuItemStates(p, node, *item);
  out.bounds = MenuItemBounds(p, node);
  if (!item->separator) {
    out.interfaces = kAction;
    out.actions = {"click"};
  }
  return true;
}

NodeId MenuItemParent(Platform& p, const NodeId& node) {
  auto menu = Handle<HMENU>(node.item);
  const user::Menu* m = MenuOf(p, menu);
  if (m == nullptr) return {};
  // A menu without a parent belongs to the bar itself, so its titles hang under the bar item.
  // Otherwise the parent is the item that opens this menu: anything in the popup of title 2 gets
  // title 2.
  if (m->parent == nullptr) {
    std::shared_ptr<comctl::CommandBar> state = comctl::BarOf(BarOfNode(node));
    int index = state != nullptr ? MenuBarIndex(*state, menu) : -1;
    if (index < 0) return {};
    return {NodeId::Kind::BarItem, node.window, 0, index};
  }
  const user::Menu* parent = MenuOf(p, m->parent);
  int index = parent != nullptr ? PopupIndex(*parent, menu) : -1;
  if (index < 0) return {};
  return {NodeId::Kind::MenuItem, node.window, Raw(m->parent), index};
}

Action MenuItemAction(Platform& p, const NodeId& node, int action) {
  const user::MenuItem* item = MenuItemOf(p, node);
  HWND bar = BarOfNode(node);
  if (action != 0 || item == nullptr || item->separator || item->Greyed() || !EnabledAll(p, bar))
    return nullptr;
  if (item->popup != nullptr) {
    // A title opens its menu as a tap on it does.
    Node read;
    // Only titles can be opened this way. A title without width has nowhere to tap, and items
    // opening a nested popup return no action.
    if (!IsTitle(p, node) || !ReadMenuItem(p, node, read) || read.bounds.width <= 0) return nullptr;
    // Turns position and size back into edges: x 14 and width 30 give right 44.
    Rect title{read.bounds.x, read.bounds.y, read.bounds.x + read.bounds.width,
               read.bounds.y + read.bounds.height};
    // The platform is held by reference, so it must outlive the queued action. The rectangle is
    // the one measured now, not when the tap is made.
    return [&p, title] { TapAt(p, title); };
  }
  return [owner = GetParent(bar), command = item->id] {
    // A running menu loop is offered the choice first, and the command is posted only if it
    // doesn't take it. A zero last argument marks the command as coming from a menu, where a bar
    // button passes its window.
    if (!user::ChooseInMenuLoop(command) && IsWindow(owner))
      PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  };
}

NodeId MenuFocus(Platform& p) {
  user::OpenMenu open;
  if (user::CurrentOpenMenu(open)) {
    NodeId title = TitleOfPopup(p, open.menu);
    // With a menu open but nothing highlighted, the title that opened it has the focus. If the
    // menu hangs from no bar the title is empty, and so is the answer.
    if (!title || open.highlighted < 0) return title;
    // Takes the window from the title so that the id equals the one MenuChildren makes for the
    // same item; MenuItemStates compares the two to set kFocused.
    return {NodeId::Kind::MenuItem, title.window, Raw(open.menu), open.highlighted};
  }
  // The keyboard on the menu bar, no menu open: the title shown pressed.
  NodeId hot;
  // Once a title is found, bar stays null for the remaining windows, so the first bar with a
  // pressed title is kept.
  p.user->ForEachWindow([&](user::Window& w, int) {
    std::shared_ptr<comctl::CommandBar> bar = hot ? nullptr : comctl::BarOf(w.handle);
    if (bar == nullptr || bar->hotTitle < 0) return;
    for (const BarItem& item : bar->items) {
      if (item.kind == BarItem::Kind::MenuBar)
        hot = {NodeId::Kind::MenuItem, Raw(w.handle), Raw(item.menu), bar->hotTitle};
    }
  });
  return hot;
}

}  // namespace kv::access::parts
