// Menus: the MENU template parser and the HMENU calls, with what they do on bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user/menus.h"
#include "user_fixture.h"

namespace kv::user::testing {
namespace {

// A MENU template written word by word: header, then items.
class Template {
 public:
  Template() { Words({0, 0}); }
  Template& Words(std::initializer_list<WORD> words) {
    for (WORD w : words) {
      bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return *this;
  }
  Template& Text(const std::u16string& text) {
    for (char16_t c : text)
      Words({static_cast<WORD>(c)});
    return Words({0});
  }
  Template& Item(WORD flags, WORD id, const std::u16string& text) {
    return Words({flags, id}).Text(text);
  }
  Template& Popup(WORD flags, const std::u16string& text) {
    return Words({static_cast<WORD>(flags | MF_POPUP)}).Text(text);
  }
  std::vector<std::uint8_t> bytes;
};

// "&File" with Open, a separator and a greyed, checked Exit; then a last, empty "&Edit".
Template Sample() {
  Template t;
  t.Popup(0, u"&File")
      .Item(0, 100, u"&Open")
      .Item(0, 0, u"")
      .Item(MF_END | MF_GRAYED | MF_CHECKED, 101, u"E&xit")
      .Popup(MF_END, u"&Edit")
      .Item(MF_END, 200, u"Undo");
  return t;
}

TEST(MenuTemplate, ParsesNestedLevelsUpToEachLevelsEndMark) {
  std::vector<MenuTemplateItem> items;
  ASSERT_TRUE(ParseMenuTemplate(Sample().bytes, items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, u"&File");
  ASSERT_EQ(items[0].children.size(), 3u);
  EXPECT_EQ(items[0].children[0].id, 100);
  EXPECT_EQ(items[0].children[2].flags, MF_GRAYED | MF_CHECKED);  // the end mark is dropped
  EXPECT_EQ(items[1].children[0].text, u"Undo");
}

TEST(MenuTemplate, RefusesEveryTruncationOtherVersionsAndRunawayNesting) {
  std::vector<std::uint8_t> whole = Sample().bytes;
  std::vector<MenuTemplateItem> items;
  for (std::size_t n = 0; n < whole.size(); ++n) {
    EXPECT_FALSE(ParseMenuTemplate({whole.data(), n}, items)) << n;
    EXPECT_TRUE(items.empty());
  }
  Template extended;
  extended.bytes[0] = 1;  // MENUEX
  extended.Item(MF_END, 1, u"x");
  EXPECT_FALSE(ParseMenuTemplate(extended.bytes, items));

  Template deep;
  for (int level = 0; level <= kMaxMenuDepth + 1; ++level)
    deep.Popup(MF_END, u"p");
  deep.Item(MF_END, 1, u"x");
  EXPECT_FALSE(ParseMenuTemplate(deep.bytes, items));
}

TEST(MenuTemplate, FindsTheMnemonicAfterASingleAmpersand) {
  EXPECT_EQ(MenuMnemonic(u"E&xit"), u'x');
  EXPECT_EQ(MenuMnemonic(u"&Program"), u'p');
  EXPECT_EQ(MenuMnemonic(u"Fish && &Chips"), u'c');
  EXPECT_EQ(MenuMnemonic(u"Settings"), 0);
  EXPECT_EQ(MenuMnemonic(u"trailing&"), 0);
}

using MenusTest = UserTest;

TEST_F(MenusTest, PopupsBelongToTheirMenuAndDieWithIt) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(popup, MF_STRING, 10, u"&Ten"));
  ASSERT_TRUE(AppendMenuW(popup, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, 9, u"Nine"));
  ASSERT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"&Menu"));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Menu), 2u);
  EXPECT_EQ(GetSubMenu(bar, 0), popup);
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(GetMenuState(popup, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);

  // Found by command in the popup, through the bar.
  EXPECT_EQ(CheckMenuItem(bar, 10, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 10, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(bar, 9, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(popup, 9, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));

  // A popup held by a menu cannot be held again, nor a menu by itself.
  EXPECT_FALSE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"again"));
  EXPECT_FALSE(AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"self"));

  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Menu), 0u);
  EXPECT_FALSE(DestroyMenu(popup));  // went with the bar

  // Popups nested deeper than any template go with their menu too.
  HMENU top = CreateMenu();
  HMENU at = top;
  for (int level = 0; level < 3 * kMaxMenuDepth; ++level) {
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(at, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"deeper"));
    at = sub;
  }
  ASSERT_TRUE(DestroyMenu(top));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Menu), 0u);
}

TEST_F(MenusTest, StaleHandlesAndMissingItemsFailAsTheRealCallsDo) {
  HMENU menu = CreateMenu();
  AppendMenuW(menu, MF_STRING, 1, u"One");
  DestroyMenu(menu);
  SetLastError(0);
  EXPECT_EQ(CheckMenuItem(menu, 1, MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_EQ(EnableMenuItem(menu, 1, MF_GRAYED), -1);
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 2, u"Two"));
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);

  HMENU live = CreateMenu();
  AppendMenuW(live, MF_STRING, 1, u"A long text");
  EXPECT_EQ(CheckMenuItem(live, 7, MF_CHECKED), static_cast<DWORD>(-1));  // no such command
  EXPECT_EQ(GetMenuState(live, 5, MF_BYPOSITION), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(live, -1), nullptr);
  EXPECT_FALSE(InsertMenuW(live, 7, MF_BYCOMMAND, 3, u"before nothing"));
  // A position past the end appends.
  EXPECT_TRUE(InsertMenuW(live, 99, MF_BYPOSITION, 4, u"last"));
  EXPECT_EQ(GetMenuItemCount(live), 2);

  WCHAR text[5] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_TYPE | MIIM_ID;
  info.dwTypeData = text;
  info.cch = 5;
  ASSERT_TRUE(GetMenuItemInfoW(live, 0, TRUE, &info));
  EXPECT_EQ(std::u16string(text), u"A lo");  // cut to the buffer
  EXPECT_EQ(info.cch, 11u);
  info.cbSize = 12;
  EXPECT_FALSE(GetMenuItemInfoW(live, 0, TRUE, &info));
  DestroyMenu(live);
  EXPECT_EQ(platform_.handles.Live(HandleKind::Menu), 0u);
}

}  // namespace
}  // namespace kv::user::testing
