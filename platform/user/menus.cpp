// Menus: the HMENU objects and their API, and the MENU resource template.
#include "user/menus.h"

#include <algorithm>

#include "base/text.h"
#include "kernel/resources.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

// Keeps the tree of menus behind each HMENU and fills it from calls or from a MENU resource.
// Handles go into the current User's table, and a menu's items name their popups by handle while
// each popup names its parent. LoadMenuW parses the bytes into plain template items first, then
// builds real menus from them through the same Insert that AppendMenuW and InsertMenuW use. Calls
// that read or change an item resolve the menu, then the item, and report failure by their return
// value. Changes to an item's marks or to the item list ask the open popup to repaint.
constexpr std::size_t kMaxMenuText = 1024;

// Reads the template front to back. A read that would pass the end returns false and leaves the
// position alone, so callers just stop at the first false.
class TemplateReader {
 public:
  explicit TemplateReader(std::span<const std::uint8_t> data) : data_(data) {}
  bool Word(WORD& out) {
    if (data_.size() - pos_ < 2) return false;
    // Words are little-endian: the bytes 0x34 0x12 give 0x1234.
    out = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool Text(std::u16string& out) {
    WORD unit = 0;
    for (;;) {
      if (!Word(unit)) return false;
      if (unit == 0) return true;
      // Units past the limit are dropped but still consumed, so the next read starts just after
      // the terminator.
      if (out.size() < kMaxMenuText) out.push_back(static_cast<char16_t>(unit));
    }
  }
  bool Skip(std::size_t n) {
    if (data_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  // Never exceeds data_.size(), which keeps the unsigned subtractions in Word and Skip from
  // wrapping.
  std::size_t pos_ = 0;
};

// Reads one level, recursing for each popup. count is shared by the whole tree, so the item limit
// holds for all levels together; depth starts at 0, so nine levels pass with a limit of 8. A level
// has at least one item, because its end is known only from a flag on an item.
bool ParseLevel(TemplateReader& r, int depth, std::size_t& count,
                std::vector<MenuTemplateItem>& out) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    if (++count > kMaxMenuItems) return false;
    MenuTemplateItem item;
    WORD flags = 0;
    if (!r.Word(flags)) return false;
    bool popup = (flags & MF_POPUP) != 0;
    // A popup entry has no identifier word; reading one would take the first unit of its text.
    if (!popup && !r.Word(item.id)) return false;
    if (!r.Text(item.text)) return false;
    item.flags = static_cast<WORD>(flags & ~MF_END);
    if (popup && !ParseLevel(r, depth + 1, count, item.children)) return false;
    out.push_back(std::move(item));
    // Tested only after the children are read: a popup that ends its level carries the flag
    // itself, and its own items still follow it in the data.
    if ((flags & MF_END) != 0) return true;
  }
}

User* CurrentUser() {
  User* u = Current();
  if (u == nullptr) SetError(ERROR_INVALID_HANDLE);
  return u;
}

Menu* FindMenu(User& u, HMENU menu) {
  Menu* m = u.menus().Get(FromHandle(menu));
  if (m == nullptr) SetError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// The item an API call names: by position in menu, or by command in it or its popups (down to
// kMaxMenuDepth levels, as deep as a template can go).
MenuItem* FindItem(User& u, Menu& menu, UINT item, UINT flags, int depth = 0) {
  if ((flags & MF_BYPOSITION) != 0) {
    return item < menu.items.size() ? &menu.items[item] : nullptr;
  }
  if (depth > kMaxMenuDepth) return nullptr;
  // This menu's own commands are tried before any popup's, so with a duplicate identifier the
  // shallower item wins here even if a popup stands earlier. Separators and items holding a popup
  // never match by command.
  for (MenuItem& i : menu.items) {
    if (i.popup == nullptr && !i.separator && i.id == item) return &i;
  }
  for (MenuItem& i : menu.items) {
    Menu* sub = u.menus().Get(FromHandle(i.popup));
    if (sub == nullptr) continue;
    if (MenuItem* found = FindItem(u, *sub, item, flags, depth + 1)) return found;
  }
  return nullptr;
}

HMENU AddMenu(User& u) {
  auto menu = ToHandle<HMENU>(u.menus().Add(std::make_unique<Menu>()));
  if (menu == nullptr) SetError(ERROR_NOT_ENOUGH_MEMORY);
  return menu;
}

// Frees a menu and the popups its items hold, however deep calls have nested them.
void FreeMenu(User& u, HMENU menu) {
  // A worklist takes the place of recursion, since calls can nest menus deeper than the template
  // limit and the stack must not grow with them.
  std::vector<HMENU> left{menu};
  while (!left.empty()) {
    std::unique_ptr<Menu> m = u.menus().Remove(FromHandle(left.back()));
    left.pop_back();
    if (m == nullptr) continue;
    for (const MenuItem& i : m->items) {
      if (i.popup != nullptr) left.push_back(i.popup);
    }
  }
}

// True when sub may become a popup of menu: a live menu held by no other, and not menu
// itself or one of the menus that hold it.
bool CanAdopt(User& u, HMENU menu, HMENU sub) {
  Menu* s = u.menus().Get(FromHandle(sub));
  if (s == nullptr || s->parent != nullptr) return false;
  for (HMENU at = menu; at != nullptr;) {
    if (at == sub) return false;
    Menu* m = u.menus().Get(FromHandle(at));
    at = m != nullptr ? m->parent : nullptr;
  }
  return true;
}

// Shared by the calls and the template builder. A popup is tied to its new parent before the item
// is stored, and the refusal comes before anything has changed.
BOOL Insert(HMENU menu, std::size_t at, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
  User* u = CurrentUser();
  Menu* m = u != nullptr ? FindMenu(*u, menu) : nullptr;
  if (m == nullptr) return FALSE;
  MenuItem item;
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  item.separator = (flags & MF_SEPARATOR) != 0;
  if ((flags & MF_POPUP) != 0) {
    auto sub = reinterpret_cast<HMENU>(idNewItem);
    if (!CanAdopt(*u, menu, sub)) {
      SetError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    u->menus().Get(FromHandle(sub))->parent = menu;
    item.popup = sub;
  } else {
    // Command identifiers keep 16 bits: 0x12345 is stored as 0x2345.
    item.id = static_cast<UINT>(idNewItem & 0xFFFF);
  }
  if (!item.separator && text != nullptr) item.text.assign(text, BoundedLength(text, kMaxMenuText));
  m = u->menus().Get(FromHandle(menu));
  // Clamping lets callers append by passing a large index: 4096 on a menu of three items inserts
  // at 3.
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(std::min(at, m->items.size())),
                  std::move(item));
  RedrawOpenMenu(*u);
  return TRUE;
}

// Fills menu from parsed items and returns it, or null on failure. Items added before the failure
// stay in menu, so the caller frees it.
HMENU BuildMenu(User& u, const std::vector<MenuTemplateItem>& items, HMENU menu) {
  for (const MenuTemplateItem& t : items) {
    UINT flags = t.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP);
    // A separator is recognised by having neither identifier nor text; the template's other flag
    // bits are masked off above.
    if ((t.flags & MF_POPUP) == 0 && t.id == 0 && t.text.empty()) flags |= MF_SEPARATOR;
    UINT_PTR id = t.id;
    if ((t.flags & MF_POPUP) != 0) {
      HMENU sub = AddMenu(u);
      if (sub == nullptr || BuildMenu(u, t.children, sub) == nullptr) {
        // No item holds sub yet, so freeing the outer menu would not reach it.
        if (sub != nullptr) FreeMenu(u, sub);
        return nullptr;
      }
      id = reinterpret_cast<UINT_PTR>(sub);
    }
    std::u16string text = t.text;
    if (!Insert(menu, kMaxMenuItems, flags, id, text.c_str())) return nullptr;
  }
  return menu;
}

}  // namespace

// Skips whatever header bytes the second word announces. On failure out is left empty, never half
// filled.
bool ParseMenuTemplate(std::span<const std::uint8_t> data, std::vector<MenuTemplateItem>& out) {
  out.clear();
  TemplateReader r(data);
  WORD version = 0, headerSize = 0;
  if (!r.Word(version) || !r.Word(headerSize) || version != 0 || !r.Skip(headerSize)) return false;
  std::size_t count = 0;
  if (!ParseLevel(r, 0, count, out)) {
    out.clear();
    return false;
  }
  return true;
}

char16_t MenuMnemonic(std::u16string_view text) {
  // "&&" stands for a literal ampersand and is stepped over as a pair: "A&&B&C" gives 'c'. A lone
  // '&' at the very end marks nothing.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return FoldCase(std::u16string(1, text[i + 1]))[0];
    ++i;
  }
  return 0;
}

}  // namespace kv::user

using kv::FromHandle;
using kv::SetError;
using kv::user::Menu;
using kv::user::MenuItem;
using kv::user::User;

HMENU CreateMenu() {
  User* u = kv::user::CurrentUser();
  return u != nullptr ? kv::user::AddMenu(*u) : nullptr;
}

// Bars and popups are the same kind of object; a menu becomes a popup when an item adopts it.
HMENU CreatePopupMenu() {
  return CreateMenu();
}

BOOL DestroyMenu(HMENU menu) {
  User* u = kv::user::CurrentUser();
  Menu* m = u != nullptr ? kv::user::FindMenu(*u, menu) : nullptr;
  if (m == nullptr) return FALSE;
  // A popup destroyed on its own leaves its item behind without it.
  if (Menu* parent = u->menus().Get(FromHandle(m->parent))) {
    // Done before the menu is freed, so the parent is not left with the handle of a menu that is
    // gone.
    for (MenuItem& i : parent->items) {
      if (i.popup == menu) i.popup = nullptr;
    }
  }
  kv::user::FreeMenu(*u, menu);
  return TRUE;
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  User* u = kv::user::CurrentUser();
  kv::kernel::ModuleTable* modules = kv::kernel::CurrentModules();
  if (u == nullptr || modules == nullptr) return nullptr;
  const kv::kernel::Resource* r = modules->Find(instance, RT_MENU, name);
  if (r == nullptr) return nullptr;
  std::vector<kv::user::MenuTemplateItem> items;
  // Parsing finishes before any menu is created, so malformed data leaves no handles to undo.
  if (!kv::user::ParseMenuTemplate(r->data, items)) {
    kv::SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU menu = kv::user::AddMenu(*u);
  if (menu == nullptr) return nullptr;
  if (kv::user::BuildMenu(*u, items, menu) == nullptr) {
    kv::user::FreeMenu(*u, menu);
    return nullptr;
  }
  return menu;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
  return kv::user::Insert(menu, kv::user::kMaxMenuItems, flags, idNewItem, text);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
  User* u = kv::user::CurrentUser();
  Menu* m = u != nullptr ? kv::user::FindMenu(*u, menu) : nullptr;
  if (m == nullptr) return FALSE;
  std::size_t at = 0;
  if ((flags & MF_BYPOSITION) != 0) {
    // A position past the end (or -1) appends, as the real call does.
    at = std::min<std::size_t>(position, m->items.size());
  } else {
    // Looks in this menu alone, not in its popups as FindItem does, because the index found is
    // used to insert into this very list.
    auto it = std::find_if(m->items.begin(), m->items.end(), [&](const MenuItem& i) {
      return i.popup == nullptr && !i.separator && i.id == position;
    });
    if (it == m->items.end()) {
      SetError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    at = static_cast<std::size_t>(it - m->items.begin());
  }
  return kv::user::Insert(menu, at, flags & ~static_cast<UINT>(MF_BYPOSITION), idNewItem, text);
}

// check carries both how to find the item and the new mark. The result is the earlier mark, or -1
// when there is no such item, which differs from 0 for unchecked.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  User* u = kv::user::CurrentUser();
  Menu* m = u != nullptr ? kv::user::FindMenu(*u, menu) : nullptr;
  MenuItem* i = m != nullptr ? kv::user::FindItem(*u, *m, item, check) : nullptr;
  if (i == nullptr) return static_cast<DWORD>(-1);
  DWORD old = i->state & MF_CHECKED;
  i->state = (i->state & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
  if (old != (check & MF_CHECKED)) kv::user::RedrawOpenMenu(*u);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  User* u = kv::user::CurrentUser();
  Menu* m = u != nullptr ? kv::user::FindMenu(*u, menu) : nullptr;
  MenuItem* i = m != nullptr ? kv::user::FindItem(*u, *m, item, enable) : nullptr;
  if (i == nullptr) return -1;
  constexpr UINT kGreyed = MF_GRAYED | MF_DISABLED;
  UINT old = i->state & kGreyed;
  // Both bits are replaced together and the check mark is kept: a checked, greyed item (0x9)
  // enabled with 0 becomes 0x8, and the call returns 1.
  i->state = (i->state & ~kGreyed) | (enable & kGreyed);
  if (old != (enable & kGreyed)) kv::user::RedrawOpenMenu(*u);
  return static_cast<BOOL>(old);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  User* u = kv::user::CurrentUser();
  Menu* m = u != nullptr ? kv::user::FindMenu(*u, menu) : nullptr;
  MenuItem* i = m != nullptr ? kv::user::FindItem(*u, *m, item, flags) : nullptr;
  if (i == nullptr) return static_cast<UINT>(-1);
  UINT state = i->state | (i->separator ? MF_SEPARATOR : 0);
  if (Menu* sub = u->menus().Get(FromHandle(i->popup))) {
    // The popup's item count goes in the second byte, capped at 255 to fit: a greyed popup of
    // three items gives 0x311.
    state |= MF_POPUP | (static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 0xFF)) << 8);
  }
  return state;
}

int GetMenuItemCount(HMENU menu) {
  User* u = kv::user::CurrentUser();
  Menu* m = u != nullptr ? kv::user::FindMenu(*u, menu) : nullptr;
  return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
  User* u = kv::user::CurrentUser();
  Menu* m = u != nullptr ? kv::user::FindMenu(*u, menu) : nullptr;
  if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
    return nullptr;
  HMENU sub = m->items[static_cast<std::size_t>(position)].popup;
  // The handle is given out only while it still names a live menu.
  return u->menus().Get(FromHandle(sub)) != nullptr ? sub : nullptr;
}

// Fills only the fields that fMask asks for; the others keep the caller's values.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  User* u = kv::user::CurrentUser();
  Menu* m = u != nullptr ? kv::user::FindMenu(*u, menu) : nullptr;
  if (m == nullptr) return FALSE;
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOW)) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem* i = kv::user::FindItem(*u, *m, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (i == nullptr) {
    kv::SetError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  if ((info->fMask & MIIM_STATE) != 0) {
    info->fState = i->state;
    kv::user::OpenMenu open;
    // The highlight belongs to the running menu loop, not to the item. Comparing addresses also
    // rules out an item that the command search found in a nested popup.
    if (kv::user::CurrentOpenMenu(open) && open.menu == menu && open.highlighted >= 0 &&
        static_cast<std::size_t>(open.highlighted) < m->items.size() &&
        &m->items[static_cast<std::size_t>(open.highlighted)] == i)
      info->fState |= MFS_HILITE;
  }
  if ((info->fMask & MIIM_ID) != 0) info->wID = i->id;
  if ((info->fMask & MIIM_SUBMENU) != 0)
    info->hSubMenu = u->menus().Get(FromHandle(i->popup)) != nullptr ? i->popup : nullptr;
  if ((info->fMask & MIIM_TYPE) != 0) {
    info->fType = i->separator ? MFT_SEPARATOR : MFT_STRING;
    // The text's length without the terminator; copied whole or cut to the buffer.
    if (info->dwTypeData != nullptr && info->cch > 0) {
      // One place is kept for the terminator: with cch 5, "Cancel" is copied as "Canc", and cch
      // comes back as 6. A null buffer just yields the length.
      std::size_t n = std::min<std::size_t>(i->text.size(), info->cch - 1);
      std::copy_n(i->text.data(), n, info->dwTypeData);
      info->dwTypeData[n] = 0;
    }
    info->cch = static_cast<UINT>(i->text.size());
  }
  return TRUE;
}
