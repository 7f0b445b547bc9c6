// The command bar of the real program: its two layouts, its menus by taps and by keys, its
// buttons, and the switch of the interface language at run time.
#include <gtest/gtest.h>

#include <vector>

#include "app/command_bar.h"
#include "app/state.h"
#include "base/text.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "gdi/gdi.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"
#include "host/ui_dump.h"
#include "shell/shell.h"

namespace kv::test {
namespace {

void StartIn(ProgramHarness& h, int language) {
  std::vector<std::uint8_t> settings(84, 0);
  settings[0] = static_cast<std::uint8_t>(language);
  h.WriteDeviceFile("\\Windows\\Kestrovan.cfg", settings);
  h.Start();
}

nlohmann::json FindWindowDump(const nlohmann::json& windows, const std::string& cls) {
  for (const auto& w : windows) {
    if (w["class"] == cls) return w;
    if (w.contains("children")) {
      nlohmann::json found = FindWindowDump(w["children"], cls);
      if (!found.is_null()) return found;
    }
  }
  return nullptr;
}

nlohmann::json Bar(ProgramHarness& h) {
  return FindWindowDump(DumpUi(h.platform())["windows"], "ToolbarWindow32");
}

// The open popup menu's dump, or null.
nlohmann::json OpenMenu(ProgramHarness& h) {
  return FindWindowDump(DumpUi(h.platform())["windows"], "#32768");
}

void TapCentre(ProgramHarness& h, const nlohmann::json& rect) {
  h.driver().Tap((rect[0].get<int>() + rect[2].get<int>()) / 2,
                 (rect[1].get<int>() + rect[3].get<int>()) / 2);
}

void TapTitle(ProgramHarness& h, int title) {
  TapCentre(h, Bar(h)["items"][0]["titles"][title]);
}

void TapMenuItem(ProgramHarness& h, int item) {
  nlohmann::json menu = OpenMenu(h);
  ASSERT_FALSE(menu.is_null());
  TapCentre(h, menu["rows"][item]);
}

void TapBarItem(ProgramHarness& h, int position) {
  TapCentre(h, Bar(h)["items"][position]["rect"]);
}

bool Checked(int command) {
  return (GetMenuState(MenuHolder, static_cast<UINT>(command), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

std::vector<std::u16string> CategoryNames() {
  std::vector<std::u16string> names;
  for (HTREEITEM node : CategoryNodes)
    names.push_back(TreeNodeText(MainTree.window, node));
  return names;
}

const std::vector<std::u16string> kSwitchEnglish = {
    u"Power", u"Platform", u"Memory", u"Storage Cards", u"Local Settings", u"Processes"};
const std::vector<std::u16string> kSwitchCzech = {
    u"Napájení", u"Systém", u"Pamět", u"Paměťová média", u"Místní prostředí", u"Procesy"};

struct BarCase {
  int language;
  std::size_t items;
  int hide;
  std::vector<std::string> titles;
  int checked, unchecked;
};

TEST(CommandBar, EachLanguagesBarHoldsItsItemsWithHideInTrayAtTheRightEnd) {
  const BarCase cases[] = {
      {LanguageEnglish, 54, 53, {"&Program", "Settings", "&Help"}, CmdEnglish, CmdCzech},
      {LanguageCzech, 47, 46, {"Program", "Nastavení", "Nápověda"}, CmdCzech, CmdEnglish},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.language);
    ProgramHarness h;
    StartIn(h, c.language);
    nlohmann::json items = Bar(h)["items"];
    ASSERT_EQ(items.size(), c.items);
    EXPECT_EQ(items[0]["kind"], "menubar");
    ASSERT_EQ(items[0]["menus"].size(), 3u);
    for (int t = 0; t < 3; ++t)
      EXPECT_EQ(items[0]["menus"][t]["text"], c.titles[static_cast<std::size_t>(t)]);
    // Buttons where the table puts them, separators everywhere else.
    const std::vector<std::pair<int, int>> buttons = {{1, CmdCzech},
                                                      {2, CmdEnglish},
                                                      {6, CmdRefresh},
                                                      {11, CmdTerminateProcess},
                                                      {c.hide, CmdHideInTray}};
    int separators = 0;
    for (std::size_t i = 1; i < items.size(); ++i)
      separators += items[i]["kind"] == "separator";
    EXPECT_EQ(separators, static_cast<int>(c.items) - 6);
    for (auto [position, command] : buttons) {
      EXPECT_EQ(items[position]["kind"], "button");
      EXPECT_EQ(items[position]["command"], command);
      // Away from the Processes page the terminate command is greyed.
      EXPECT_EQ(items[position]["enabled"], command != CmdTerminateProcess);
    }
    int right = items[c.hide]["rect"][2];
    EXPECT_GE(right, 600);
    EXPECT_LE(right, 640);
    EXPECT_TRUE(Checked(c.checked));
    EXPECT_FALSE(Checked(c.unchecked));
    EXPECT_EQ(MenuHolder, CommandBar_GetMenu(CommandBarWindow, 0));
    EXPECT_EQ(h.Live(HandleKind::Menu), 4u);  // the bar and its three popups
    EXPECT_EQ(h.Finish(), 0);
  }
}

TEST(CommandBar, TheFlagButtonAndTheMenuItemSwitchTheWholeInterface) {
  ProgramHarness h;
  h.Start();
  EXPECT_EQ(CategoryNames()[1], u"System");  // the creation-time English names
  EXPECT_EQ(CategoryNames()[3], u"Storage cards");
  HWND oldBar = CommandBarWindow;

  TapBarItem(h, 1);  // the Czech flag
  EXPECT_NE(CommandBarWindow, oldBar);
  EXPECT_FALSE(IsWindow(oldBar));
  EXPECT_TRUE(IsWindowVisible(CommandBarWindow));
  EXPECT_EQ(Bar(h)["items"].size(), 47u);
  EXPECT_TRUE(Checked(CmdCzech));
  EXPECT_FALSE(Checked(CmdEnglish));
  EXPECT_EQ(CategoryNames(), kSwitchCzech);
  EXPECT_EQ(ListColumnAt(MainList.window, 0).text, u"Vlastnost");
  EXPECT_EQ(ListCell(MainList.window, 0, 0), u"Zdroj energie");
  EXPECT_EQ(ActiveLanguage, LanguageCzech);

  // Back through the menu: "Nastavení", then "English".
  TapTitle(h, 1);
  TapMenuItem(h, 0);
  EXPECT_TRUE(OpenMenu(h).is_null());
  EXPECT_EQ(Bar(h)["items"].size(), 54u);
  EXPECT_TRUE(Checked(CmdEnglish));
  EXPECT_FALSE(Checked(CmdCzech));
  EXPECT_EQ(CategoryNames(), kSwitchEnglish);
  EXPECT_EQ(ListColumnAt(MainList.window, 0).text, u"Item");
  EXPECT_EQ(h.Live(HandleKind::Menu), 4u);  // the replaced bars left no menu behind
  EXPECT_EQ(h.Finish(), 0);
}

// The bar lays its titles out for the texts the menu has when it does: after a title is put
// in before the second and the bar told (CommandBar_DrawMenuBar), each title has its own
// text's width wherever it now stands.
TEST(CommandBar, TitlesAreLaidOutForTheTextsTheMenuHasNow) {
  ProgramHarness h;
  h.Start();
  const auto width = [](const nlohmann::json& title) {
    return title[2].get<int>() - title[0].get<int>();
  };
  const nlohmann::json before = Bar(h)["items"][0]["titles"];
  ASSERT_EQ(before.size(), 3u);
  ASSERT_TRUE(InsertMenuW(CommandBar_GetMenu(CommandBarWindow, 0), 1, MF_BYPOSITION | MF_STRING,
                          999, u"A title much longer than the others"));
  ASSERT_TRUE(CommandBar_DrawMenuBar(CommandBarWindow, 0));
  const nlohmann::json after = Bar(h)["items"][0]["titles"];
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_GT(width(after[1]), 2 * width(before[1]));
  EXPECT_EQ(width(after[2]), width(before[1]));
  EXPECT_EQ(width(after[3]), width(before[2]));
  EXPECT_EQ(after[2][0], after[1][2]);
  EXPECT_EQ(h.Finish(), 0);
}

TEST(CommandBar, ChoosingTheActiveLanguageChangesNothing) {
  for (int language : {LanguageEnglish, LanguageCzech}) {
    SCOPED_TRACE(language);
    ProgramHarness h;
    StartIn(h, language);
    HWND bar = CommandBarWindow;
    std::vector<std::u16string> names = CategoryNames();
    MainList.Clear();
    TapBarItem(h, language == LanguageEnglish ? 2 : 1);  // the active language's flag
    TapTitle(h, 1);
    TapMenuItem(h, language == LanguageEnglish ? 0 : 1);  // and its menu item
    EXPECT_EQ(CommandBarWindow, bar);
    EXPECT_EQ(CategoryNames(), names);
    EXPECT_EQ(ListRowCount(MainList.window), 0);  // not refilled
    EXPECT_EQ(h.Finish(), 0);
  }
}

TEST(CommandBar, TheNextStartUsesTheLanguageChosenLast) {
  std::vector<std::uint8_t> saved;
  {
    ProgramHarness h;
    h.Start();
    TapBarItem(h, 1);
    EXPECT_EQ(h.Finish(), 0);
    saved = *h.ReadDeviceFile("\\Windows\\Kestrovan.cfg");
  }
  ASSERT_EQ(saved[0], LanguageCzech);
  ProgramHarness h;
  h.WriteDeviceFile("\\Windows\\Kestrovan.cfg", saved);
  h.Start();
  EXPECT_EQ(Bar(h)["items"].size(), 47u);
  EXPECT_TRUE(Checked(CmdCzech));
  EXPECT_EQ(CategoryNames()[3], u"Paměťová média");
  EXPECT_EQ(h.Finish(), 0);
}

TEST(CommandBar, MenusOpenAndChooseByTaps) {
  ProgramHarness h;
  h.Start();
  TapTitle(h, 0);
  nlohmann::json menu = OpenMenu(h);
  ASSERT_FALSE(menu.is_null());
  ASSERT_EQ(menu["menu"].size(), 6u);
  EXPECT_EQ(menu["menu"][5]["text"], "E&xit");
  EXPECT_TRUE(menu["menu"][2]["separator"]);
  EXPECT_EQ(menu["rect"][1], 25);  // under its title
  // A popup is no task of its own, and the main window stays active.
  EXPECT_EQ(h.platform().shell->Buttons().size(), 1u);
  EXPECT_EQ(GetForegroundWindow(), h.MainWindow());

  // A tap on a separator does nothing; one outside closes the menus.
  TapMenuItem(h, 2);
  EXPECT_FALSE(OpenMenu(h).is_null());
  h.driver().Tap(400, 150);
  EXPECT_TRUE(OpenMenu(h).is_null());

  // Refresh refills the page.
  MainList.Clear();
  TapTitle(h, 0);
  TapMenuItem(h, 0);
  EXPECT_TRUE(OpenMenu(h).is_null());
  EXPECT_EQ(ListRowCount(MainList.window), 14);

  // Hide in tray hides the window and its taskbar button.
  TapTitle(h, 0);
  TapMenuItem(h, 1);
  EXPECT_FALSE(IsWindowVisible(h.MainWindow()));
  EXPECT_TRUE(h.platform().shell->Buttons().empty());
  EXPECT_EQ(h.Finish(), 0);
}

TEST(CommandBar, APopupStaysOnTheScreenAndWhatItCoveredIsRedrawn) {
  ProgramHarness h;
  h.Start();
  TapTitle(h, 1);
  nlohmann::json rect = OpenMenu(h)["rect"];
  h.driver().Key("esc");
  // Inside the popup's frame, over the tree's background.
  int x = rect[0].get<int>() + 3, y = rect[3].get<int>() - 3;
  std::uint32_t tree = h.Pixel(x, y);
  TapTitle(h, 1);
  EXPECT_NE(h.Pixel(x, y), tree);
  h.driver().Key("esc");
  EXPECT_EQ(h.Pixel(x, y), tree);

  // On a narrow screen the last menu moves left to stay on it.
  h.driver().Resize(200, 240);
  TapCentre(h, nlohmann::json::array({150, 2, 160, 23}));  // on "&Help", cut by the edge
  nlohmann::json menu = OpenMenu(h);
  ASSERT_FALSE(menu.is_null());
  EXPECT_EQ(menu["menu"][1]["text"], "&About");
  EXPECT_LE(menu["rect"][2].get<int>(), 200);
  EXPECT_LT(menu["rect"][0].get<int>(), 150);
  h.driver().Key("esc");

  // A screen that shrinks under an open popup leaves none of it past its edge.
  h.driver().Resize(640, 240);
  TapTitle(h, 2);
  ASSERT_FALSE(OpenMenu(h).is_null());
  h.driver().Resize(160, 240);
  menu = OpenMenu(h);
  if (!menu.is_null()) {
    EXPECT_LE(menu["rect"][2].get<int>(), 160);
  }
  EXPECT_EQ(h.Finish(), 0);
}

TEST(CommandBar, ExitFromTheMenuSavesAndEndsWithZero) {
  ProgramHarness h;
  h.Start();
  TapBarItem(h, 1);  // Czech, so the saved file shows the run's state
  TapTitle(h, 0);
  TapMenuItem(h, 5);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(h.display().exitCode(), 0);
  EXPECT_EQ((*h.ReadDeviceFile("\\Windows\\Kestrovan.cfg"))[0], LanguageCzech);
}

TEST(CommandBar, MenusOpenAndChooseByKeys) {
  ProgramHarness h;
  h.Start();
  // Alt alone puts the keyboard on the bar; Right and Down open "Settings" on its first item.
  ASSERT_TRUE(h.driver().Key("alt"));
  EXPECT_TRUE(OpenMenu(h).is_null());
  h.driver().Key("right");
  h.driver().Key("down");
  nlohmann::json menu = OpenMenu(h);
  ASSERT_FALSE(menu.is_null());
  EXPECT_EQ(menu["menu"][0]["text"], "English");
  EXPECT_EQ(menu["highlighted"], 0);
  // Down to "Česky", Enter chooses it.
  h.driver().Key("down");
  EXPECT_EQ(OpenMenu(h)["highlighted"], 1);
  h.driver().Key("enter");
  EXPECT_TRUE(OpenMenu(h).is_null());
  EXPECT_EQ(ActiveLanguage, LanguageCzech);

  // F10 and Left wrap round to "Nápověda"; Esc goes back to the bar, a second Esc leaves.
  h.driver().Key("f10");
  h.driver().Key("left");
  h.driver().Key("enter");
  EXPECT_EQ(OpenMenu(h)["menu"][0]["text"], "Nápověda");
  h.driver().Key("esc");
  EXPECT_TRUE(OpenMenu(h).is_null());
  h.driver().Key("esc");
  // Accelerators work again once no menu is open: Alt+/ reaches the About command.
  h.driver().Key("alt+/");
  EXPECT_TRUE(OpenMenu(h).is_null());
  ASSERT_NE(h.FindTopLevel(WC_DIALOG), nullptr);  // the About box; Esc closes it
  h.driver().Key("esc");

  // Back to English, where Alt+P opens "&Program" and its mnemonic X chooses Exit.
  TapBarItem(h, 2);
  h.driver().Key("alt+p");
  EXPECT_EQ(OpenMenu(h)["menu"][5]["text"], "E&xit");
  h.driver().Key("x");
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(h.display().exitCode(), 0);
}

// Alt and F10 leave the menus as they entered them: the key's release must not put the
// keyboard back on the bar, or Down would open a popup again.
TEST(CommandBar, AltOrF10AgainLeavesTheMenusForGood) {
  ProgramHarness h;
  h.Start();
  for (const char* key : {"f10", "alt"}) {
    SCOPED_TRACE(key);
    h.driver().Key(key);
    h.driver().Key("down");
    ASSERT_FALSE(OpenMenu(h).is_null());
    h.driver().Key(key);
    EXPECT_TRUE(OpenMenu(h).is_null());
    h.driver().Key("down");
    EXPECT_TRUE(OpenMenu(h).is_null());
  }
  // A popup opened by a tap closes on Alt the same way.
  TapTitle(h, 0);
  h.driver().Key("alt");
  EXPECT_TRUE(OpenMenu(h).is_null());
  h.driver().Key("down");
  EXPECT_TRUE(OpenMenu(h).is_null());
  EXPECT_EQ(h.Finish(), 0);
}

TEST(CommandBar, AGreyedItemOrDisabledButtonCannotBeChosen) {
  ProgramHarness h;
  h.Start();
  EXPECT_EQ(EnableMenuItem(MenuHolder, CmdRefresh, MF_GRAYED), MF_ENABLED);
  EXPECT_TRUE(SendMessageW(CommandBarWindow, TB_ENABLEBUTTON, CmdRefresh, MAKELONG(FALSE, 0)));
  EXPECT_FALSE(SendMessageW(CommandBarWindow, TB_ISBUTTONENABLED, CmdRefresh, 0));
  EXPECT_FALSE(Bar(h)["items"][6]["enabled"]);
  MainList.Clear();

  TapTitle(h, 0);
  EXPECT_TRUE(OpenMenu(h)["menu"][0]["greyed"]);
  TapMenuItem(h, 0);
  EXPECT_FALSE(OpenMenu(h).is_null());  // still open: nothing was chosen
  h.driver().Key("esc");
  // The keyboard skips it: Alt+P opens on "Hide in Tray".
  h.driver().Key("alt+p");
  EXPECT_EQ(OpenMenu(h)["highlighted"], 1);
  h.driver().Key("esc");
  TapBarItem(h, 6);
  EXPECT_EQ(ListRowCount(MainList.window), 0);

  EXPECT_EQ(EnableMenuItem(MenuHolder, CmdRefresh, MF_ENABLED), MF_GRAYED);
  SendMessageW(CommandBarWindow, TB_ENABLEBUTTON, CmdRefresh, MAKELONG(TRUE, 0));
  TapBarItem(h, 6);
  EXPECT_EQ(ListRowCount(MainList.window), 14);
  EXPECT_EQ(h.Finish(), 0);
}

// Records the popups the main window is told of, then lets the program handle them.
struct InitRecorder {
  static inline WNDPROC original = nullptr;
  static inline std::vector<HMENU> popups;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_INITMENUPOPUP) popups.push_back(reinterpret_cast<HMENU>(wp));
    return CallWindowProcW(original, w, m, wp, lp);
  }
};

TEST(CommandBar, TimersRunWhileAMenuIsOpenAndTheOwnerHearsOfEachPopup) {
  ProgramHarness h;
  h.Start();
  InitRecorder::original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      h.MainWindow(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&InitRecorder::Proc)));
  TapTitle(h, 1);
  ASSERT_EQ(InitRecorder::popups.size(), 1u);
  EXPECT_EQ(InitRecorder::popups[0], GetSubMenu(MenuHolder, 1));
  MainList.Clear();
  h.driver().Wait(60000);
  EXPECT_FALSE(OpenMenu(h).is_null());
  EXPECT_EQ(ListRowCount(MainList.window), 14);  // the tick refilled the page
  h.driver().Key("right");
  ASSERT_EQ(InitRecorder::popups.size(), 2u);
  EXPECT_EQ(InitRecorder::popups[1], GetSubMenu(MenuHolder, 2));
  EXPECT_EQ(h.Finish(), 0);
}

InputEvent Pointer(InputEvent::Type type, const nlohmann::json& rect, int button = 0) {
  InputEvent e;
  e.type = type;
  e.x = (rect[0].get<int>() + rect[2].get<int>()) / 2;
  e.y = (rect[1].get<int>() + rect[3].get<int>()) / 2;
  e.button = button;
  return e;
}

// The shown tooltip's dump, or null.
nlohmann::json Tooltip(ProgramHarness& h) {
  nlohmann::json tip = FindWindowDump(DumpUi(h.platform())["windows"], "tooltips_class32");
  return !tip.is_null() && tip["visible"] ? tip : nullptr;
}

TEST(CommandBar, HoldingOrHoveringAButtonShowsItsTooltipUntilReleasedOrLeft) {
  ProgramHarness h;
  h.Start();
  nlohmann::json refresh = Bar(h)["items"][6]["rect"];
  MainList.Clear();
  h.display().Inject({Pointer(InputEvent::Type::PointerDown, refresh)});
  h.driver().Wait(400);
  EXPECT_TRUE(Tooltip(h).is_null());
  h.driver().Wait(150);
  nlohmann::json tip = Tooltip(h);
  ASSERT_FALSE(tip.is_null());
  EXPECT_EQ(tip["text"], "Refresh");
  EXPECT_GE(tip["rect"][1].get<int>(), refresh[3].get<int>());  // below the button
  EXPECT_LE(tip["rect"][0].get<int>(), refresh[2].get<int>());
  h.display().Inject({Pointer(InputEvent::Type::PointerUp, refresh)});
  EXPECT_TRUE(Tooltip(h).is_null());
  EXPECT_EQ(ListRowCount(MainList.window), 14);  // the tap still ran the command

  // A hold (the alternate button) on the Czech bar shows the Czech text, no command.
  TapBarItem(h, 1);
  nlohmann::json hide = Bar(h)["items"][46]["rect"];
  h.display().Inject({Pointer(InputEvent::Type::PointerDown, hide, 1)});
  h.driver().Wait(600);
  EXPECT_EQ(Tooltip(h)["text"], "Schovat v liště");
  h.display().Inject({Pointer(InputEvent::Type::PointerUp, hide, 1)});
  EXPECT_TRUE(Tooltip(h).is_null());
  EXPECT_TRUE(IsWindowVisible(h.MainWindow()));

  // A mouse hovering over a button, then moving off it.
  h.display().Inject({Pointer(InputEvent::Type::PointerMove, Bar(h)["items"][6]["rect"])});
  h.driver().Wait(600);
  EXPECT_EQ(Tooltip(h)["text"], "Aktualizovat");
  InputEvent away;
  away.type = InputEvent::Type::PointerMove;
  away.x = 400;
  away.y = 150;
  h.display().Inject({away});
  EXPECT_TRUE(Tooltip(h).is_null());
  EXPECT_EQ(h.Finish(), 0);
}

// With a popup open, a mouse moved onto another title opens that one, as on any desktop.
TEST(CommandBar, AMouseMovedOntoAnotherTitleOpensItsPopup) {
  ProgramHarness h;
  h.Start();
  TapTitle(h, 0);
  ASSERT_EQ(OpenMenu(h)["menu"][0]["text"], "Refresh");
  h.display().Inject({Pointer(InputEvent::Type::PointerMove, Bar(h)["items"][0]["titles"][1])});
  h.driver().Wait(10);
  nlohmann::json menu = OpenMenu(h);
  ASSERT_FALSE(menu.is_null());
  EXPECT_EQ(menu["menu"][0]["text"], "English");
  h.driver().Key("esc");
  EXPECT_EQ(h.Finish(), 0);
}

// A key takes the tip away: the keyboard may open the menus or hide the window under it.
TEST(CommandBar, AKeyTakesAHoveredTooltipAway) {
  ProgramHarness h;
  h.Start();
  h.display().Inject({Pointer(InputEvent::Type::PointerMove, Bar(h)["items"][6]["rect"])});
  h.driver().Wait(600);
  ASSERT_FALSE(Tooltip(h).is_null());
  h.driver().Key("f10");
  EXPECT_TRUE(Tooltip(h).is_null());
  h.driver().Key("down");
  h.driver().Key("down");
  h.driver().Key("enter");  // Hide in Tray
  EXPECT_FALSE(IsWindowVisible(h.MainWindow()));
  EXPECT_TRUE(Tooltip(h).is_null());
  EXPECT_EQ(h.Finish(), 0);
}

// Moves the mouse onto a rectangle of the screen, rests there past the hover delay and gives
// the tooltip it shows (empty for none), then moves it away.
std::string TipAfterHovering(ProgramHarness& h, const nlohmann::json& rect) {
  h.display().Inject({Pointer(InputEvent::Type::PointerMove, rect)});
  h.driver().Wait(600);
  nlohmann::json tip = Tooltip(h);
  InputEvent away;
  away.type = InputEvent::Type::PointerMove;
  away.x = 400;
  away.y = 150;
  h.display().Inject({away});
  return tip.is_null() ? "" : tip["text"].get<std::string>();
}

// Every text of the menus, title first and "-" for a separator, as each title opens them, and
// every button's tooltip, in each language. The menu titles show no tip, hovered or held.
TEST(CommandBar, EveryMenuTextAndTooltipInBothLanguages) {
  struct Texts {
    int language;
    std::vector<std::vector<std::string>> menus;
    std::vector<std::pair<int, std::string>> tips;  // bar position, tooltip
  };
  const Texts table[] = {
      {LanguageEnglish,
       {{"&Program", "Refresh", "Hide in Tray", "-", "Terminate process", "-", "E&xit"},
        {"Settings", "English", "Česky", "-", "Colors", "-", "Options"},
        {"&Help", "Help", "&About"}},
       {{1, "Česky"},
        {2, "English"},
        {6, "Refresh"},
        {11, "Terminate process"},
        {53, "Hide in tray"}}},
      {LanguageCzech,
       {{"Program", "Aktualizovat", "Schovat v liště", "-", "Ukončit proces", "-", "Konec"},
        {"Nastavení", "English", "Česky", "-", "Barvy", "-", "Možnosti"},
        {"Nápověda", "Nápověda", "O Programu"}},
       {{1, "Česky"},
        {2, "English"},
        {6, "Aktualizovat"},
        {11, "Ukončit proces"},
        {46, "Schovat v liště"}}},
  };
  for (const Texts& expected : table) {
    SCOPED_TRACE(expected.language);
    ProgramHarness h;
    StartIn(h, expected.language);
    std::vector<std::vector<std::string>> menus;
    const nlohmann::json titles = Bar(h)["items"][0]["menus"];
    for (std::size_t t = 0; t < titles.size(); ++t) {
      menus.push_back({titles[t]["text"].get<std::string>()});
      TapTitle(h, static_cast<int>(t));
      nlohmann::json menu = OpenMenu(h);
      ASSERT_FALSE(menu.is_null());
      for (const auto& item : menu["menu"])
        menus.back().push_back(item["separator"] ? "-" : item["text"].get<std::string>());
      h.driver().Key("esc");
      EXPECT_TRUE(OpenMenu(h).is_null());
      EXPECT_EQ(TipAfterHovering(h, Bar(h)["items"][0]["titles"][t]), "") << "title " << t;
      const nlohmann::json title = Bar(h)["items"][0]["titles"][t];
      h.display().Inject({Pointer(InputEvent::Type::PointerDown, title, 1)});  // a hold
      h.driver().Wait(600);
      EXPECT_TRUE(Tooltip(h).is_null()) << "title " << t << " held";
      h.display().Inject({Pointer(InputEvent::Type::PointerUp, title, 1)});
    }
    EXPECT_EQ(menus, expected.menus);
    std::vector<std::pair<int, std::string>> tips;
    for (const auto& [position, tip] : expected.tips)
      tips.emplace_back(position, TipAfterHovering(h, Bar(h)["items"][position]["rect"]));
    EXPECT_EQ(tips, expected.tips);
    EXPECT_EQ(h.Finish(), 0);
  }
}

// Whether the screen shows the bitmap resource's 16 × 16 image, pixel for pixel, somewhere
// inside the rectangle.
bool ShowsBitmap(ProgramHarness& h, int resource, const nlohmann::json& rect) {
  HRSRC found = FindResourceW(AppInstance, MAKEINTRESOURCE(resource), RT_BITMAP);
  const auto* bytes =
      static_cast<const std::uint8_t*>(LockResource(LoadResource(AppInstance, found)));
  gdi::Image image;
  if (bytes == nullptr || !gdi::DecodeBitmap({bytes, SizeofResource(AppInstance, found)}, image) ||
      image.width != 16 || image.height != 16)
    return false;
  const auto matchesAt = [&](int left, int top) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (h.Pixel(left + x, top + y) !=
            (image.argb[static_cast<std::size_t>(y * 16 + x)] & 0xFFFFFF))
          return false;
      }
    }
    return true;
  };
  for (int top = rect[1].get<int>(); top + 16 <= rect[3].get<int>(); ++top) {
    for (int left = rect[0].get<int>(); left + 16 <= rect[2].get<int>(); ++left) {
      if (matchesAt(left, top)) return true;
    }
  }
  return false;
}

// Each button shows the bitmap the table gives it: the Czech flag 120, the British flag 122,
// Refresh 129, Terminate process 149 and Hide in tray 145, in both layouts.
TEST(CommandBar, EachButtonShowsItsOwnBitmap) {
  for (int language : {LanguageEnglish, LanguageCzech}) {
    SCOPED_TRACE(language);
    ProgramHarness h;
    StartIn(h, language);
    // Greyed, the terminate button shows its image embossed; enabled, as it is.
    SendMessageW(CommandBarWindow, TB_ENABLEBUTTON, CmdTerminateProcess, MAKELONG(TRUE, 0));
    h.display().Resume();
    const int hide = language == LanguageCzech ? 46 : 53;
    for (auto [position, bitmap] :
         std::vector<std::pair<int, int>>{{1, 120}, {2, 122}, {6, 129}, {11, 149}, {hide, 145}}) {
      EXPECT_TRUE(ShowsBitmap(h, bitmap, Bar(h)["items"][position]["rect"]))
          << "position " << position << ", bitmap " << bitmap;
    }
    EXPECT_EQ(h.Finish(), 0);
  }
}

// The language byte of the settings file at start: Czech for 2 and English for every other
// value, in every text the user meets; a switch from there that works; a language in the file
// after the run.
struct Looks {
  std::string settingsTitle;
  std::size_t barItems = 0;
  bool englishChecked = false, czechChecked = false;
  std::u16string storageNode, firstHeader, firstRow, optionsTitle, helpDocument;
  std::string refreshTip;
  bool operator==(const Looks&) const = default;
};

void PrintTo(const Looks& l, std::ostream* os) {
  *os << "{" << l.settingsTitle << ", " << l.barItems << " items, checked English "
      << l.englishChecked << " Czech " << l.czechChecked << ", " << ToUtf8(l.storageNode) << ", "
      << ToUtf8(l.firstHeader) << ", " << ToUtf8(l.firstRow) << ", " << ToUtf8(l.optionsTitle)
      << ", " << ToUtf8(l.helpDocument) << ", " << l.refreshTip << "}";
}

Looks Seen(ProgramHarness& h) {
  Looks l;
  nlohmann::json items = Bar(h)["items"];
  l.settingsTitle = items[0]["menus"][1]["text"];
  l.barItems = items.size();
  l.englishChecked = Checked(CmdEnglish);
  l.czechChecked = Checked(CmdCzech);
  l.storageNode = CategoryNames()[PageStorageCards];
  l.firstHeader = ListColumnAt(MainList.window, 0).text;
  l.firstRow = ListCell(MainList.window, 0, 0);
  PostMessageW(h.MainWindow(), WM_COMMAND, CmdOptions, 0);
  h.display().Resume();
  if (HWND options = h.FindTopLevel(WC_DIALOG); options != nullptr) {
    l.optionsTitle = h.Text(options);
    h.driver().Key("esc");
  }
  SendMessageW(h.MainWindow(), WM_HELP, 0, 0);
  const auto& requests = h.platform().shell->documents().requests();
  if (!requests.empty()) l.helpDocument = requests.back().file;
  l.refreshTip = TipAfterHovering(h, items[6]["rect"]);
  return l;
}

const Looks kEnglishAtStart{"Settings",
                            54,
                            true,
                            false,
                            u"Storage cards",
                            u"Item",
                            u"Power supply",
                            u"Options",
                            u"\\Windows\\kestrovan_en.htp",
                            "Refresh"};
const Looks kCzechAtStart{"Nastavení",
                          47,
                          false,
                          true,
                          u"Paměťová média",
                          u"Vlastnost",
                          u"Zdroj energie",
                          u"Možnosti",
                          u"\\Windows\\kestrovan_cz.htp",
                          "Aktualizovat"};

TEST(LanguageByte, AnyValueButTwoIsEnglishSwitchesAndIsSavedAsALanguage) {
  for (int byte : {0, 1, 2, 3, 255}) {
    SCOPED_TRACE(byte);
    const bool czech = byte == LanguageCzech;
    {
      ProgramHarness h;
      StartIn(h, byte);
      EXPECT_EQ(Seen(h), czech ? kCzechAtStart : kEnglishAtStart);
      EXPECT_EQ(h.Finish(), 0);
      EXPECT_EQ(h.ReadDeviceFile("\\Windows\\Kestrovan.cfg")->at(0), czech ? 2 : 1);
    }
    ProgramHarness h;
    StartIn(h, byte);
    TapBarItem(h, czech ? 2 : 1);  // the other language's flag
    Looks switched = Seen(h);
    EXPECT_EQ(switched.settingsTitle, czech ? "Settings" : "Nastavení");
    EXPECT_EQ(switched.englishChecked, czech);
    EXPECT_EQ(switched.czechChecked, !czech);
    EXPECT_EQ(switched.storageNode, czech ? u"Storage Cards" : u"Paměťová média");
    EXPECT_EQ(switched.firstRow, czech ? u"Power supply" : u"Zdroj energie");
    EXPECT_EQ(switched.optionsTitle, czech ? u"Options" : u"Možnosti");
    EXPECT_EQ(switched.refreshTip, czech ? "Refresh" : "Aktualizovat");
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_EQ(h.ReadDeviceFile("\\Windows\\Kestrovan.cfg")->at(0), czech ? 1 : 2);
  }
}

}  // namespace
}  // namespace kv::test
