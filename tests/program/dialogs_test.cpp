// The Options and About dialogs and the help documents, driven on the emulated device as a
// user would: commands from the main window, taps, keys and the clock.
#include <gtest/gtest.h>

#include <shellapi.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/settings.h"
#include "app/state.h"
#include "base/text.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"
#include "host/ui_dump.h"
#include "shell/shell.h"

namespace kv::test {
namespace {

constexpr char kConfig[] = "\\Windows\\Kestrovan.cfg";

// A settings file with that language and unit and the default colours.
std::vector<std::uint8_t> SettingsFile(int language, int unit) {
  std::vector<std::uint8_t> bytes(84, 0);
  bytes[0] = static_cast<std::uint8_t>(language);
  bytes[1] = static_cast<std::uint8_t>(unit);
  for (int offset : {8, 16})
    bytes[offset] = bytes[offset + 1] = bytes[offset + 2] = 0xFF;  // the white backgrounds
  return bytes;
}

// Counts the main window's repaints and the list's emptyings (each page refill empties it).
struct RefreshCounter {
  static inline WNDPROC mainProc = nullptr;
  static inline WNDPROC listProc = nullptr;
  static inline int paints = 0;
  static inline int clears = 0;
  static LRESULT CALLBACK Main(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    paints += m == WM_PAINT;
    return CallWindowProcW(mainProc, w, m, wp, lp);
  }
  static LRESULT CALLBACK List(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    clears += m == LVM_DELETEALLITEMS;
    return CallWindowProcW(listProc, w, m, wp, lp);
  }
  static void Attach(HWND main, HWND list) {
    paints = clears = 0;
    mainProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(main, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Main)));
    listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&List)));
  }
};

class DialogsTest : public ::testing::Test {
 protected:
  void StartWith(int language, int unit, const StartOptions& options = {}) {
    h_.WriteDeviceFile(kConfig, SettingsFile(language, unit));
    h_.Start(options);
  }

  // Runs a main-window command as the menu would and gives the dialog it opened, if any.
  HWND Command(WORD id) {
    PostMessageW(h_.MainWindow(), WM_COMMAND, id, 0);
    h_.display().Resume();
    return h_.FindTopLevel(WC_DIALOG);
  }
  HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
  bool Checked(HWND dialog, int id) {
    return SendMessageW(Item(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void Tap(HWND window) {
    RECT r = h_.ScreenRect(window);
    h_.driver().Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Takes a row out of the list, so a test sees whether the page was filled again.
  void RemoveFirstRow() {
    SendMessageW(MainList.window, LVM_DELETEITEM, 0, 0);
    rows_ = ListRowCount(MainList.window);
  }
  bool Refilled() { return ListRowCount(MainList.window) == rows_ + 1; }
  // Closing a dialog repaints the main window, which fills the page again by itself; a
  // command's own refill is the one more than those.
  void CountRefills() { RefreshCounter::Attach(h_.MainWindow(), MainList.window); }
  int CommandRefills() { return RefreshCounter::clears - RefreshCounter::paints; }
  void ShowMemoryPage() {
    SendMessageW(MainTree.window, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(CategoryNodes[PageMemory]));
    h_.display().Resume();
  }
  // The first size the Memory page shows.
  std::u16string FirstSize() { return ListCell(MainList.window, 0, 1); }

  ProgramHarness h_;
  int rows_ = 0;
};

std::tuple<int, int, int, int> R(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The pixel rectangle of a control in its dialog's client area.
RECT ClientRectOf(HWND control) {
  RECT r = {};
  GetWindowRect(control, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(control), &p);
  return {p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
}

// Dialog units as CE defines them, from the system font (the Tahoma-metric face at 11 pixels,
// 8 points at 96 dpi) whatever font the template names: the rounded average width of the 52
// letters, and the cell height.
SIZE BaseUnits() {
  LOGFONTW lf{};
  lf.lfHeight = -11;
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return {(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

RECT Pixels(SIZE units, int x, int y, int cx, int cy) {
  auto px = [](int v, int base, int d) { return (v * base + d / 2) / d; };
  int left = px(x, units.cx, 4), top = px(y, units.cy, 8);
  return {left, top, left + px(cx, units.cx, 4), top + px(cy, units.cy, 8)};
}

TEST_F(DialogsTest, OptionsIsBuiltFromItsTemplateAtTheFontsDialogUnits) {
  StartWith(LanguageEnglish, UnitKilobytes);
  HWND dialog = Command(CmdOptions);
  ASSERT_NE(dialog, nullptr);
  SIZE units = BaseUnits();
  EXPECT_EQ(units.cx, 6);  // what the system font gives, as Tahoma 8 does on the device
  EXPECT_EQ(units.cy, 13);
  EXPECT_EQ(h_.Text(dialog), u"Options");
  RECT client{};
  GetClientRect(dialog, &client);
  RECT whole = Pixels(units, 0, 0, 249, 61);
  EXPECT_EQ(client.right, whole.right);
  EXPECT_EQ(client.bottom, whole.bottom);

  struct Control {
    int id;
    const char16_t* cls;
    const char16_t* text;
    int x, y, cx, cy;
    LONG type;  // BS_ or SS_ kind
    bool tabStop, group;
  };
  const Control controls[] = {
      {IDOK, u"BUTTON", u"OK", 55, 35, 50, 14, BS_DEFPUSHBUTTON, true, false},
      {IDCANCEL, u"BUTTON", u"Cancel", 149, 35, 50, 14, BS_PUSHBUTTON, true, false},
      {1004, u"STATIC", u"Show memory && disk space units in", 11, 15, 118, 10, SS_LEFT, false,
       true},
      {1001, u"BUTTON", u"Bytes", 132, 15, 34, 9, BS_AUTORADIOBUTTON, false, false},
      {1002, u"BUTTON", u"KB", 175, 15, 26, 9, BS_AUTORADIOBUTTON, false, false},
      {1003, u"BUTTON", u"MB", 210, 15, 28, 9, BS_AUTORADIOBUTTON, false, false},
  };
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const Control& c : controls) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(child, Item(dialog, c.id));  // template order
    WCHAR cls[16] = {};
    GetClassNameW(child, cls, 16);
    EXPECT_EQ(std::u16string(cls), c.cls);
    EXPECT_EQ(h_.Text(child), c.text);
    EXPECT_EQ(R(ClientRectOf(child)), R(Pixels(units, c.x, c.y, c.cx, c.cy)));
    LONG style = GetWindowLongW(child, GWL_STYLE);
    EXPECT_EQ(style & 0x0F, c.type);
    EXPECT_EQ((style & WS_TABSTOP) != 0, c.tabStop);
    EXPECT_EQ((style & WS_GROUP) != 0, c.group);
    EXPECT_TRUE(IsWindowVisible(child));
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr);
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  h_.display().Resume();
  EXPECT_EQ(h_.Finish(), 0);
}

TEST_F(DialogsTest, OptionsOkStoresTheMarkedUnitAndFillsThePageAgain) {
  StartWith(LanguageEnglish, UnitKilobytes);
  ShowMemoryPage();
  ASSERT_NE(FirstSize().find(u" KB"), std::u16string::npos);
  CountRefills();
  HWND dialog = Command(CmdOptions);
  ASSERT_NE(dialog, nullptr);
  // Unit 1 shows KB marked, and the main window waits, disabled.
  EXPECT_FALSE(Checked(dialog, 1001));
  EXPECT_TRUE(Checked(dialog, 1002));
  EXPECT_FALSE(Checked(dialog, 1003));
  EXPECT_FALSE(IsWindowEnabled(h_.MainWindow()));
  // OK without a change stores 1 again and fills the page again.
  Tap(Item(dialog, IDOK));
  EXPECT_EQ(h_.FindTopLevel(WC_DIALOG), nullptr);
  EXPECT_TRUE(IsWindowEnabled(h_.MainWindow()));
  EXPECT_EQ(ActiveSizeUnit, UnitKilobytes);
  EXPECT_EQ(CommandRefills(), 1);

  // MB by a tap, then OK: the page follows.
  dialog = Command(CmdOptions);
  Tap(Item(dialog, 1003));
  EXPECT_TRUE(Checked(dialog, 1003));
  EXPECT_FALSE(Checked(dialog, 1002));  // one group: marking one clears the others
  Tap(Item(dialog, IDOK));
  EXPECT_EQ(ActiveSizeUnit, UnitMegabytes);
  EXPECT_EQ(Settings.sizeUnit, UnitMegabytes);
  EXPECT_NE(FirstSize().find(u" MB"), std::u16string::npos);
  EXPECT_EQ(h_.Finish(), 0);
  EXPECT_EQ(h_.ReadDeviceFile(kConfig)->at(1), UnitMegabytes);  // saved at shutdown
}

// A unit byte past MB (a foreign or damaged file) shows the pages in MB, Options marks MB,
// and the file holds MB after the exit.
class UnitByte : public DialogsTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnitByte, PastMegabytesReadsAsMegabytes) {
  StartWith(LanguageEnglish, GetParam());
  ShowMemoryPage();
  EXPECT_NE(FirstSize().find(u" MB"), std::u16string::npos);
  HWND dialog = Command(CmdOptions);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Checked(dialog, 1003));
  Tap(Item(dialog, IDCANCEL));
  EXPECT_EQ(h_.Finish(), 0);
  EXPECT_EQ(h_.ReadDeviceFile(kConfig)->at(1), UnitMegabytes);
}

INSTANTIATE_TEST_SUITE_P(Bytes, UnitByte, ::testing::Values(3, 255));

TEST_F(DialogsTest, OptionsCancelStoresNothingYetFillsThePageAgain) {
  StartWith(LanguageEnglish, UnitKilobytes);
  ShowMemoryPage();
  CountRefills();
  HWND dialog = Command(CmdOptions);
  Tap(Item(dialog, 1003));
  Tap(Item(dialog, IDCANCEL));
  EXPECT_EQ(h_.FindTopLevel(WC_DIALOG), nullptr);
  EXPECT_EQ(ActiveSizeUnit, UnitKilobytes);
  EXPECT_EQ(Settings.sizeUnit, UnitKilobytes);
  EXPECT_EQ(CommandRefills(), 1);
  EXPECT_NE(FirstSize().find(u" KB"), std::u16string::npos);
  EXPECT_EQ(h_.Finish(), 0);
}

TEST_F(DialogsTest, OptionsByKeysArrowsMarkEnterConfirmsEscapeCancels) {
  StartWith(LanguageEnglish, UnitKilobytes);
  ShowMemoryPage();
  HWND dialog = Command(CmdOptions);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetFocus(), Item(dialog, IDOK));  // the first tab stop
  // Tab reaches the unit group at its marked button; the arrows move and mark.
  h_.driver().Key("tab");
  EXPECT_EQ(GetFocus(), Item(dialog, IDCANCEL));
  h_.driver().Key("tab");
  EXPECT_EQ(GetFocus(), Item(dialog, 1002));
  h_.driver().Key("right");
  EXPECT_EQ(GetFocus(), Item(dialog, 1003));
  EXPECT_TRUE(Checked(dialog, 1003));
  EXPECT_FALSE(Checked(dialog, 1002));
  h_.driver().Key("right");  // the group wraps past the label, which takes no focus
  EXPECT_EQ(GetFocus(), Item(dialog, 1001));
  h_.driver().Key("left");
  EXPECT_TRUE(Checked(dialog, 1003));
  h_.driver().Key("shift+tab");
  EXPECT_EQ(GetFocus(), Item(dialog, IDCANCEL));
  h_.driver().Key("tab");
  h_.driver().Key("enter");  // Enter presses the default button, OK
  EXPECT_EQ(h_.FindTopLevel(WC_DIALOG), nullptr);
  EXPECT_EQ(ActiveSizeUnit, UnitMegabytes);

  dialog = Command(CmdOptions);
  EXPECT_TRUE(Checked(dialog, 1003));
  h_.driver().Key("tab");
  h_.driver().Key("tab");
  h_.driver().Key("left");  // marks KB
  h_.driver().Key("escape");
  EXPECT_EQ(h_.FindTopLevel(WC_DIALOG), nullptr);
  EXPECT_EQ(ActiveSizeUnit, UnitMegabytes);
  // Space presses the focused button, here Cancel.
  dialog = Command(CmdOptions);
  h_.driver().Key("tab");
  ASSERT_EQ(GetFocus(), Item(dialog, IDCANCEL));
  h_.driver().Key("space");
  EXPECT_EQ(h_.FindTopLevel(WC_DIALOG), nullptr);
  EXPECT_EQ(h_.Finish(), 0);
}

TEST_F(DialogsTest, OptionsInCzechTranslatesTitleLabelAndCancelOnly) {
  StartWith(LanguageCzech, UnitBytes);
  HWND dialog = Command(CmdOptions);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(h_.Text(dialog), u"Možnosti");
  EXPECT_EQ(h_.Text(Item(dialog, 1004)), u"Zobrazovat jednotky v ");
  EXPECT_EQ(h_.Text(Item(dialog, IDCANCEL)), u"Zrušit");
  EXPECT_EQ(h_.Text(Item(dialog, IDOK)), u"OK");
  EXPECT_EQ(h_.Text(Item(dialog, 1001)), u"Bytes");
  EXPECT_EQ(h_.Text(Item(dialog, 1002)), u"KB");
  EXPECT_EQ(h_.Text(Item(dialog, 1003)), u"MB");
  EXPECT_TRUE(Checked(dialog, 1001));
  EXPECT_EQ(h_.Finish(), 0);
}

TEST_F(DialogsTest, DialogsAreCentredOnTheOwnerAndNeverPlacedOffTheTopLeft) {
  StartWith(LanguageEnglish, UnitBytes);
  for (WORD command : {CmdOptions, CmdAbout, CmdColours}) {
    SCOPED_TRACE(command);
    h_.driver().Resize(640, 240);
    HWND dialog = Command(command);
    ASSERT_NE(dialog, nullptr);
    RECT d = h_.ScreenRect(dialog);
    RECT owner{};
    GetClientRect(h_.MainWindow(), &owner);
    EXPECT_EQ(d.left, (owner.right - (d.right - d.left)) / 2);
    EXPECT_EQ(d.top, (owner.bottom - (d.bottom - d.top)) / 2);
    h_.driver().Key("escape");
    ASSERT_EQ(h_.FindTopLevel(WC_DIALOG), nullptr);

    // On a screen smaller than the dialog it goes to the edges, at 0.
    h_.driver().Resize(160, 80);
    dialog = Command(command);
    ASSERT_NE(dialog, nullptr);
    d = h_.ScreenRect(dialog);
    EXPECT_GT(d.right - d.left, 160);
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, 0);
    h_.driver().Key("escape");
    ASSERT_EQ(h_.FindTopLevel(WC_DIALOG), nullptr);
  }
  EXPECT_EQ(h_.Finish(), 0);
}

TEST_F(DialogsTest, TheTimerKeepsFillingThePageWhileADialogIsOpen) {
  StartWith(LanguageEnglish, UnitBytes);
  HWND dialog = Command(CmdOptions);
  ASSERT_NE(dialog, nullptr);
  RemoveFirstRow();
  h_.driver().Wait(60000);
  EXPECT_TRUE(Refilled());
  EXPECT_FALSE(IsWindowEnabled(h_.MainWindow()));
  // A tap on the disabled owner does nothing; the dialog stays.
  h_.driver().Tap(20, 200);
  EXPECT_EQ(h_.FindTopLevel(WC_DIALOG), dialog);
  EXPECT_EQ(h_.Finish(), 0);
}

TEST_F(DialogsTest, AboutInBothLanguagesEndsFromTheCaptionOrEscapeWithoutRefilling) {
  for (int language : {LanguageEnglish, LanguageCzech}) {
    SCOPED_TRACE(language);
    ProgramHarness h;
    h.WriteDeviceFile(kConfig, SettingsFile(language, UnitBytes));
    h.Start();
    std::size_t icons = h.Live(HandleKind::Icon);
    h.driver().Key("alt+/");  // the accelerator of About
    HWND about = h.FindTopLevel(WC_DIALOG);
    ASSERT_NE(about, nullptr);
    bool czech = language == LanguageCzech;
    EXPECT_EQ(h.Text(about), czech ? u"O programu.." : u"About Kestrovan");
    EXPECT_EQ(h.Text(GetDlgItem(about, 1005)), czech ? u"Připomínky lze posílat na: kv@example.org"
                                                     : u"Send all feedback to : kv@example.org");
    EXPECT_EQ(h.Text(GetDlgItem(about, 1006)), czech ? u"Další programy lze nalézt na example.org"
                                                     : u"Visit example.org  for more software");
    EXPECT_EQ(h.Text(GetDlgItem(about, 1008)), u"");
    // The product, version and device lines stay as they are.
    std::vector<std::u16string> texts;
    for (HWND c = GetWindow(about, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
      texts.push_back(h.Text(c));
    EXPECT_EQ(texts[0], u"Velquor Kestrovan  ");
    EXPECT_EQ(texts[2], u" " KV_VERSION);
    EXPECT_EQ(texts[3], u"for HP Jornada 720");
    EXPECT_EQ(GetWindowLongW(GetWindow(about, GW_CHILD), GWL_STYLE) & SS_NOPREFIX, SS_NOPREFIX);
    // The application icon shows in 1020.
    EXPECT_NE(SendMessageW(GetDlgItem(about, 1020), STM_GETIMAGE, IMAGE_ICON, 0), 0);

    // The caption's OK button ends it. The command fills nothing again: every refill that
    // follows comes from the main window repainting what the box uncovered.
    RefreshCounter::Attach(h.MainWindow(), MainList.window);
    RECT r = h.ScreenRect(about);
    h.driver().Tap(r.right - 1 - 18 - 2 - 13, r.top + 10);  // the OK box, left of the close box
    EXPECT_EQ(h.FindTopLevel(WC_DIALOG), nullptr);
    EXPECT_EQ(RefreshCounter::clears, RefreshCounter::paints);
    EXPECT_EQ(h.Live(HandleKind::Icon), icons);  // the dialog's icon went with it

    PostMessageW(h.MainWindow(), WM_COMMAND, CmdAbout, 0);
    h.display().Resume();
    ASSERT_NE(h.FindTopLevel(WC_DIALOG), nullptr);
    h.driver().Key("escape");
    EXPECT_EQ(h.FindTopLevel(WC_DIALOG), nullptr);
    EXPECT_EQ(RefreshCounter::clears, RefreshCounter::paints);
    EXPECT_EQ(h.Finish(), 0);
  }
}

// Whether a static control's text, in the control's own font and wrapped as the control wraps
// it, takes one line no wider than the control: the whole text shows.
bool TextFits(HWND control) {
  WCHAR text[256] = {};
  int length = GetWindowTextW(control, text, 256);
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  RECT needed = client;
  UINT prefix = (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
  int height = DrawTextW(dc, text, length, &needed, DT_CALCRECT | DT_WORDBREAK | prefix);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return height <= tm.tmHeight && needed.right <= client.right;
}

bool IsTextStatic(HWND control) {
  WCHAR cls[16] = {};
  GetClassNameW(control, cls, 16);
  return std::u16string(cls) == u"STATIC" && (GetWindowLongW(control, GWL_STYLE) & 0x1F) != SS_ICON;
}

// Whether a button's text takes one line within the button: beside the mark of a radio button
// or check box, within the frame of a push button.
bool ButtonTextFits(HWND button) {
  constexpr int kMarkAndGap = 11 + 4;
  constexpr int kFrame = 2;
  WCHAR text[256] = {};
  int length = GetWindowTextW(button, text, 256);
  RECT client{};
  GetClientRect(button, &client);
  const LONG kind = GetWindowLongW(button, GWL_STYLE) & 0x0F;
  const bool marked = kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON ||
                      kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX;
  HDC dc = GetDC(button);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, 0, 0};
  DrawTextW(dc, text, length, &needed, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(button, dc);
  return needed.right <= client.right - (marked ? kMarkAndGap : 2 * kFrame);
}

bool IsClass(HWND control, std::u16string_view name) {
  WCHAR cls[16] = {};
  GetClassNameW(control, cls, 16);
  return std::u16string_view(cls) == name;
}

// The texts the templates give too little room even in the face they were made for: the right
// part's "Background color" has 44 units where the left part's has 68, and the product's name
// in the About box 58 units, a pixel short of it.
bool NarrowedByTemplate(WORD command, HWND control, int language) {
  if (command == CmdColours) return GetDlgCtrlID(control) == 1011 && language == LanguageEnglish;
  if (command == CmdAbout) return GetWindow(GetParent(control), GW_CHILD) == control;
  return false;
}

// On the handheld's screen the three dialogs lie within the work area and every text of
// theirs, static or on a button, shows whole, in both languages, but for the few the
// templates narrow.
TEST_F(DialogsTest, TheDialogsFitTheScreenAndShowEachTextWhole) {
  for (int language : {LanguageEnglish, LanguageCzech}) {
    ProgramHarness h;
    h.WriteDeviceFile(kConfig, SettingsFile(language, UnitBytes));
    h.Start();
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (WORD command : {CmdAbout, CmdOptions, CmdColours}) {
      SCOPED_TRACE(testing::Message() << "language " << language << ", command " << command);
      PostMessageW(h.MainWindow(), WM_COMMAND, command, 0);
      h.display().Resume();
      HWND dialog = h.FindTopLevel(WC_DIALOG);
      ASSERT_NE(dialog, nullptr);
      RECT r = h.ScreenRect(dialog);
      EXPECT_LE(r.bottom - r.top, work.bottom - work.top);
      EXPECT_LE(r.right - r.left, work.right - work.left);
      int buttons = 0;
      for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (NarrowedByTemplate(command, c, language)) continue;
        if (IsTextStatic(c)) {
          EXPECT_TRUE(TextFits(c)) << ToUtf8(h.Text(c));
        }
        if (IsClass(c, u"BUTTON") && !h.Text(c).empty()) {
          EXPECT_TRUE(ButtonTextFits(c)) << ToUtf8(h.Text(c));
          ++buttons;
        }
      }
      EXPECT_EQ(buttons > 0, command != CmdAbout) << "buttons with text were measured";
      h.driver().Key("escape");
      EXPECT_EQ(h.FindTopLevel(WC_DIALOG), nullptr);
    }
    EXPECT_EQ(h.Finish(), 0);
  }
}

struct HelpCase {
  const char16_t* modulePath;
  int language;
  const char16_t* document;
};

TEST(Help, OpensTheLanguagesDocumentBesideTheExecutableFromTheMenuAndFromWmHelp) {
  const HelpCase cases[] = {
      {u"\\Windows\\kestrovan.exe", LanguageEnglish, u"\\Windows\\kestrovan_en.htp"},
      {u"\\Windows\\kestrovan.exe", LanguageCzech, u"\\Windows\\kestrovan_cz.htp"},
      {u"\\kestrovan.exe", LanguageEnglish, u"\\kestrovan_en.htp"},
      {u"\\kestrovan.exe", LanguageCzech, u"\\kestrovan_cz.htp"},
      {u"\\Program Files\\X\\prog.exe", LanguageEnglish, u"\\Program Files\\X\\kestrovan_en.htp"},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.document));
    ProgramHarness h;
    std::string folder = ToUtf8(c.modulePath);
    folder = folder.substr(0, folder.rfind('\\'));
    h.WriteDeviceFile(folder + "\\Kestrovan.cfg", SettingsFile(c.language, UnitBytes));
    StartOptions options;
    options.modulePath = c.modulePath;
    h.Start(options);
    PostMessageW(h.MainWindow(), WM_COMMAND, CmdHelp, 0);
    h.display().Resume();
    SendMessageW(h.MainWindow(), WM_HELP, 0, 0);
    const auto& requests = h.platform().shell->documents().requests();
    ASSERT_EQ(requests.size(), 2u);
    // A headless run's script finds them in the UI dump.
    nlohmann::json dumped = DumpUi(h.platform())["documents"];
    ASSERT_EQ(dumped.size(), 2u);
    EXPECT_EQ(dumped[0]["verb"], "open");
    EXPECT_EQ(dumped[0]["file"], ToUtf8(c.document));
    for (const auto& r : requests) {
      EXPECT_EQ(r.verb, u"open");
      EXPECT_EQ(r.file, c.document);
      EXPECT_FALSE(r.launched);  // a test never starts a browser
    }
    EXPECT_EQ(h.Finish(), 0);
  }
}

TEST(Help, TheProgramsLayerHoldsBothDocumentsForTheDefaultAndTheRootExecutable) {
  for (const char16_t* module : {u"\\Windows\\kestrovan.exe", u"\\kestrovan.exe"}) {
    for (int language : {LanguageEnglish, LanguageCzech}) {
      ProgramHarness h;
      std::string folder = ToUtf8(module);
      folder = folder.substr(0, folder.rfind('\\'));
      h.WriteDeviceFile(folder + "\\Kestrovan.cfg", SettingsFile(language, UnitBytes));
      StartOptions options;
      options.modulePath = module;
      h.Start(options);
      SendMessageW(h.MainWindow(), WM_HELP, 0, 0);
      const auto& r = h.platform().shell->documents().requests().back();
      SCOPED_TRACE(ToUtf8(r.file));
      EXPECT_EQ(r.error, 0u);
      ASSERT_FALSE(r.hostPath.empty());
      std::ifstream in(r.hostPath);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_NE(text.find(language == LanguageCzech ? "lang=\"cs\"" : "lang=\"en\""),
                std::string::npos);
      EXPECT_EQ(h.Finish(), 0);
    }
  }
}

}  // namespace
}  // namespace kv::test
