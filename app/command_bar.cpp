/*
 * Builds the command bar's content in three steps (menu, buttons, tooltips) and changes the
 * interface language at run time by destroying the bar and repeating those steps on a new one.
 * Each step works on whatever bar CommandBarWindow holds, so the bar has to be created first;
 * window creation runs the steps for the first bar, SwitchLanguage for later ones. MenuHolder and
 * MainStrip.window are stored anew on the way, so that code checking or greying commands reaches
 * the current bar. Refilling the page after a switch is left to the caller.
 */
#include "app/command_bar.h"

#include <windows.h>

#include <commctrl.h>

#include "app/settings.h"
#include "app/state.h"
#include "controls/category_tree.h"
#include "pages/labels.h"

HMENU MenuHolder;
CommandStrip MainStrip;
LPCWSTR CommandTips[CommandTipCount];

namespace {

enum : WORD { MenuEnglish = 102, MenuCzech = 146 };

// Added in this order, they become images 0 to 4.
constexpr int ButtonBitmaps[] = {120, 122, 129, 145, 149};
enum ButtonImage { ImageCzech, ImageEnglish, ImageRefresh, ImageHide, ImageTerminate };
constexpr int ButtonImageSize = 16;

// The buttons by position; every other position up to the last button holds a separator.
struct BarButton {
  int position;
  int image;
  int command;
};
constexpr BarButton LeadingButtons[] = {
    {1, ImageCzech, CmdCzech},
    {2, ImageEnglish, CmdEnglish},
    {6, ImageRefresh, CmdRefresh},
    {11, ImageTerminate, CmdTerminateProcess},
};
// The Hide-in-tray button's position: the Czech menu titles are wider, so its bar needs
// fewer separators to bring the button to the right end.
constexpr int HidePositionCzech = 46;
constexpr int HidePositionOther = 53;

constexpr BilingualText TipTable[CommandTipCount] = {
    {TEXT("Arr"), TEXT("Arr")},
    {TEXT("Česky"), TEXT("Česky")},
    {TEXT("English"), TEXT("English")},
    {TEXT("Refresh"), TEXT("Aktualizovat")},
    {TEXT("Terminate process"), TEXT("Ukončit proces")},
    {TEXT("Hide in tray"), TEXT("Schovat v liště")},
};

// Category names a switch sets, by page (they differ from the creation-time English ones).
constexpr LPCWSTR SwitchNamesEnglish[CategoryCount] = {
    TEXT("Power"),         TEXT("Platform"),       TEXT("Memory"),
    TEXT("Storage Cards"), TEXT("Local Settings"), TEXT("Processes"),
};
constexpr LPCWSTR SwitchNamesCzech[CategoryCount] = {
    TEXT("Napájení"),       TEXT("Systém"),           TEXT("Pamět"),
    TEXT("Paměťová média"), TEXT("Místní prostředí"), TEXT("Procesy"),
};

// Sends to MainStrip.window, so AddCommandButtons stores the bar there before the first call. The
// command doubles as the button's identifier: a press arrives as WM_COMMAND with it, and
// SetTerminateCommandEnabled finds its button by it.
bool InsertButton(int position, int image, int command) {
  TBBUTTON button{};
  button.iBitmap = image;
  button.idCommand = command;
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = TBSTYLE_BUTTON;
  return SendMessageW(MainStrip.window, TB_INSERTBUTTON, static_cast<WPARAM>(position),
                      reinterpret_cast<LPARAM>(&button)) != 0;
}

}  // namespace

bool CommandStrip::InsertSeparator(int position) {
  TBBUTTON separator{};
  separator.iBitmap = 0;
  // No CommandId has this value, so looking up a button by its command cannot land on a separator.
  separator.idCommand = -1;
  separator.fsState = TBSTATE_ENABLED;
  separator.fsStyle = TBSTYLE_SEP;
  return SendMessageW(window, TB_INSERTBUTTON, static_cast<WPARAM>(position),
                      reinterpret_cast<LPARAM>(&separator)) != 0;
}

void InsertMenuBar(int language) {
  // Every language but English gets the Czech menu, the same rule as BilingualText::In.
  WORD menu = language == LanguageEnglish ? MenuEnglish : MenuCzech;
  CommandBar_InsertMenubar(CommandBarWindow, AppInstance, menu, 0);
  MenuHolder = CommandBar_GetMenu(CommandBarWindow, 0);
}

void AddCommandButtons(int language) {
  MainStrip.window = CommandBarWindow;
  for (int bitmap : ButtonBitmaps) {
    CommandBar_AddBitmap(CommandBarWindow, AppInstance, bitmap, 1, ButtonImageSize,
                         ButtonImageSize);
  }
  int hidePosition = language == LanguageCzech ? HidePositionCzech : HidePositionOther;
  // Position 0 is the menu bar's, so InsertMenuBar has to run first. Buttons land at 1 and 2,
  // separators at 3 to 5, Refresh at 6, separators at 7 to 10 and Terminate at 11; separators then
  // run from 12 to 45 in Czech, or to 52 otherwise.
  int position = 1;
  for (const BarButton& b : LeadingButtons) {
    for (; position < b.position; ++position)
      MainStrip.InsertSeparator(position);
    InsertButton(position++, b.image, b.command);
  }
  for (; position < hidePosition; ++position)
    MainStrip.InsertSeparator(position);
  InsertButton(hidePosition, ImageHide, CmdHideInTray);
  // The menu bar is redrawn at position 0; the first call names the terminate button's
  // position, which holds no menu bar, and changes nothing.
  CommandBar_DrawMenuBar(CommandBarWindow, 11);
  CommandBar_DrawMenuBar(CommandBarWindow, 0);
}

void SetCommandTips(int language) {
  for (int i = 0; i < CommandTipCount; ++i) {
    CommandTips[i] = TipTable[i].In(language);
  }
  CommandBar_AddToolTips(CommandBarWindow, CommandTipCount, CommandTips);
}

bool SwitchLanguage(int target) {
  // A target that is already active, or that is neither language, changes nothing and returns
  // false.
  bool proceed = (target == LanguageCzech && ActiveLanguage == LanguageEnglish) ||
                 (target == LanguageEnglish && ActiveLanguage == LanguageCzech);
  if (!proceed) return false;
  DestroyMenu(MenuHolder);
  // Stays null until InsertMenuBar stores the new menu, so the destroyed handle cannot be used in
  // between.
  MenuHolder = nullptr;
  DestroyWindow(CommandBarWindow);
  CommandBarWindow = CommandBar_Create(AppInstance, MainWindow, CommandBarId);
  InsertMenuBar(target);
  AddCommandButtons(target);
  SetCommandTips(target);
  bool czech = target == LanguageCzech;
  // The new menu is loaded fresh from its resource, so the mark of the active language has to be
  // set again.
  CheckMenuItem(MenuHolder, czech ? CmdCzech : CmdEnglish, MF_CHECKED);
  CheckMenuItem(MenuHolder, czech ? CmdEnglish : CmdCzech, MF_UNCHECKED);
  const LPCWSTR* names = czech ? SwitchNamesCzech : SwitchNamesEnglish;
  // The tree outlives the switch: only the node texts change, and the handles in CategoryNodes
  // stay valid.
  for (int page = 0; page < CategoryCount; ++page)
    MainTree.RenameNode(CategoryNodes[page], names[page]);
  ActiveLanguage = target;
  Settings.language = target;
  LoadLabels(target);
  return true;
}
