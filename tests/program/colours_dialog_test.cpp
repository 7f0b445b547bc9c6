// The Colours dialog through the real program: the four colour buttons and the picker they
// open, OK taking the colours over (read from the panes' pixels and from the settings file),
// Cancel keeping them while the picker's custom colours stay, the Czech texts, and no brush
// or window left behind.
#include <gtest/gtest.h>

#include <string>

#include "app/state.h"
#include "commdlg/commdlg.h"
#include "commdlg/picker.h"
#include "harness/program_harness.h"
#include "host/ui_dump.h"

namespace kv::test {
namespace {

// Drives the dialogs of a running program with simulated taps and keys, then checks the outcome in
// control state, screen pixels, the UI dump and the settings file. The tests call Start first,
// then Open for the dialog and, in most of them, Pick for the picker above it; both helpers return
// whatever window is active after the taps. Expected colours come from the constants below, which
// SettingsFile puts into the file before start-up. FileAfterExit ends the program, so it has to
// come after the last use of a window.
constexpr char kConfig[] = "\\Windows\\Kestrovan.cfg";
// Within each of the four colours the three channels differ, and no two colours are equal, so
// swapped red and blue or two mixed-up settings make a comparison fail.
constexpr COLORREF kTreeText = RGB(0x11, 0x22, 0x33);
constexpr COLORREF kTreeBackground = RGB(0xF0, 0xE0, 0xD0);
constexpr COLORREF kListText = RGB(0x44, 0x55, 0x66);
constexpr COLORREF kListBackground = RGB(0xC0, 0xD0, 0xE0);
constexpr int kColorsRow = 3;  // of the Settings menu: English, Czech, a separator, Colors
// The four ids must stay consecutive: the last test reaches them as kTreeTextButton + i % 4.
constexpr int kTreeTextButton = 1019, kTreeBackgroundButton = 1020, kListTextButton = 1021,
              kListBackgroundButton = 1022;

// Stores the colour as four bytes, lowest first. RGB(0x11, 0x22, 0x33) is 0x00332211, so at offset
// 4 it becomes 11 22 33 00 in bytes 4 to 7. The vector must already reach offset + 3, since
// nothing grows it.
void PutColour(std::vector<std::uint8_t>& file, std::size_t offset, COLORREF c) {
  for (int i = 0; i < 4; ++i)
    file[offset + i] = static_cast<std::uint8_t>(c >> (8 * i));
}

// Byte 0 holds the language, and the four pane colours start at bytes 4, 8, 12 and 16. The
// picker's sixteen custom colours fill the rest, 20 + 16 * 4 = 84, and stay zero, which is black.
std::vector<std::uint8_t> SettingsFile(int language) {
  std::vector<std::uint8_t> f(84, 0);
  f[0] = static_cast<std::uint8_t>(language);
  PutColour(f, 4, kTreeText);
  PutColour(f, 8, kTreeBackground);
  PutColour(f, 12, kListText);
  PutColour(f, 16, kListBackground);
  return f;
}

// Digits have the same code in char and char16_t, so widening them one by one is enough: 17 gives
// u"17".
std::u16string Decimal(int n) {
  std::u16string text;
  for (char c : std::to_string(n))
    text.push_back(static_cast<char16_t>(c));
  return text;
}

// A screen pixel has red in the high byte of its 24 bits and a COLORREF has it in the low one, so
// 0x112233 becomes 0x00332211. Bits above the 24 are dropped.
COLORREF ToColour(std::uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The tree's visibility changes, seen through a procedure put in front of the tree's own.
std::vector<WPARAM> TreeShows;
// The tree's own procedure, to which RecordShows passes each message. It must be set before the
// tree gets a message through RecordShows.
WNDPROC TreeProc = nullptr;
// Notes the wParam of WM_SHOWWINDOW, TRUE for showing and FALSE for hiding, and forwards the
// message so the tree still behaves normally.
LRESULT RecordShows(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW) TreeShows.push_back(wParam);
  return CallWindowProcW(TreeProc, w, message, wParam, lParam);
}

// The program is not started in a SetUp, because tests choose the language and whether a settings
// file exists.
class ColoursDialogTest : public ::testing::Test {
 protected:
  // The file has to be in place before h.Start(), so that the program finds it while starting.
  void Start(int language = LanguageEnglish, bool withFile = true) {
    if (withFile) h.WriteDeviceFile(kConfig, SettingsFile(language));
    h.Start();
  }
  HWND Active() const { return GetActiveWindow(); }
  // Settings, then Colors, by taps on the menu bar and the menu; the dialog is then active.
  HWND Open() {
    // The UI is dumped again for the second tap because the menu's window, class #32768, exists
    // only once the first tap has opened it.
    TapCentre(
        FindDump(DumpUi(h.platform())["windows"], "ToolbarWindow32")["items"][0]["titles"][1]);
    TapCentre(FindDump(DumpUi(h.platform())["windows"], "#32768")["rows"][kColorsRow]);
    return Active();
  }
  void TapCentre(const nlohmann::json& rect) {
    h.driver().Tap((rect[0].get<int>() + rect[2].get<int>()) / 2,
                   (rect[1].get<int>() + rect[3].get<int>()) / 2);
  }
  // Depth first, a window before its children, so the first match in dump order wins. The result
  // is a copy and outlives the temporary dump the callers pass in.
  static nlohmann::json FindDump(const nlohmann::json& windows, const std::string& cls) {
    for (const auto& w : windows) {
      if (w["class"] == cls) return w;
      if (w.contains("children")) {
        nlohmann::json found = FindDump(w["children"], cls);
        if (!found.is_null()) return found;
      }
    }
    return nullptr;
  }
  void TapOn(HWND w) {
    RECT r = h.ScreenRect(w);
    h.driver().Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Opens the picker from a colour button of the dialog; the picker is then active.
  HWND Pick(HWND dialog, int button) {
    TapOn(GetDlgItem(dialog, button));
    return Active();
  }
  // Asks the swatch control itself, so the answer is the colour the picker holds and doesn't
  // depend on what has been painted.
  static COLORREF Swatch(HWND picker) {
    return static_cast<COLORREF>(
        SendDlgItemMessageW(picker, commdlg::kSwatchId, commdlg::kSwatchGetColour, 0, 0));
  }
  // Cells count from 0 along each row. With eight columns, cell 13 would be column 5 of row 1, and
  // the tap lands in its middle. The caller gives the row count because the grids differ: 6 for
  // the basic colours, 2 for the custom ones.
  void TapCell(HWND picker, int gridId, int cell, int rows) {
    RECT r = h.ScreenRect(GetDlgItem(picker, gridId));
    int w = (r.right - r.left) / commdlg::kGridColumns, ch = (r.bottom - r.top) / rows;
    h.driver().Tap(r.left + (cell % commdlg::kGridColumns) * w + w / 2,
                   r.top + (cell / commdlg::kGridColumns) * ch + ch / 2);
  }
  // What the screen shows in the middle of a window.
  COLORREF Face(HWND w) const {
    RECT r = h.ScreenRect(w);
    return ToColour(h.Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // The panes' backgrounds, read below their last rows.
  COLORREF TreeBackgroundShown() const {
    RECT r = h.ScreenRect(FindChild(WC_TREEVIEWW));
    return ToColour(h.Pixel(r.left + 10, r.bottom - 6));
  }
  COLORREF ListBackgroundShown() const {
    RECT r = h.ScreenRect(FindChild(WC_LISTVIEWW));
    return ToColour(h.Pixel(r.right - 24, r.bottom - 6));
  }
  // Looks only at the main window's direct children and compares the whole class name; null when
  // no child has it.
  HWND FindChild(const char16_t* cls) const {
    for (HWND c = GetWindow(h.MainWindow(), GW_CHILD); c != nullptr;
         c = GetWindow(c, GW_HWNDNEXT)) {
      WCHAR name[64] = {};
      GetClassNameW(c, name, 64);
      if (std::u16string(name) == cls) return c;
    }
    return nullptr;
  }
  // A missing file comes back as an empty vector, so the callers' check for 84 bytes stops the
  // test before any offset is read.
  std::vector<std::uint8_t> FileAfterExit() {
    EXPECT_EQ(h.Finish(), 0);
    return h.ReadDeviceFile(kConfig).value_or(std::vector<std::uint8_t>{});
  }

  ProgramHarness h;
};

TEST_F(ColoursDialogTest, EachButtonOpensThePickerPresetToItsOwnColourAndShowsItOnItsFace) {
  Start();
  HWND dialog = Open();
  // Open returns the active window, so getting the main window back would mean that no dialog came
  // up.
  ASSERT_NE(dialog, h.MainWindow());
  EXPECT_EQ(h.Text(dialog), u"Colors");
  struct Case {
    int button;
    COLORREF colour;
  } cases[] = {{kTreeTextButton, kTreeText},
               {kTreeBackgroundButton, kTreeBackground},
               {kListTextButton, kListText},
               {kListBackgroundButton, kListBackground}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(Face(GetDlgItem(dialog, c.button)), c.colour);
    HWND picker = Pick(dialog, c.button);
    ASSERT_NE(picker, dialog);
    EXPECT_EQ(GetWindow(picker, GW_OWNER), dialog);
    RECT work{}, place = h.ScreenRect(picker);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The work area excludes the taskbar, so the picker may not cover it. Right and bottom edges
    // are exclusive, which is why touching the limit is allowed.
    EXPECT_TRUE(place.left >= work.left && place.top >= work.top && place.right <= work.right &&
                place.bottom <= work.bottom);
    EXPECT_EQ(Swatch(picker), c.colour);
    EXPECT_EQ(h.Text(GetDlgItem(picker, commdlg::kRedFieldId)), Decimal(GetRValue(c.colour)));
    // Escape closes the picker alone. The dialog must be active again, or the next round's tap
    // would not reach its button.
    h.driver().Key("escape");
    EXPECT_EQ(Active(), dialog);
  }
  h.driver().Key("escape");
  EXPECT_EQ(Active(), h.MainWindow());
}

TEST_F(ColoursDialogTest, ColoursChosenByTapAndByTypedValuesRepaintBothPanesAfterOkAndAreKept) {
  Start();
  HWND dialog = Open();
  HWND picker = Pick(dialog, kListBackgroundButton);
  TapCell(picker, commdlg::kBasicGridId, 2, 6);
  // Enter accepts the picker. The button's face changes at once, although the dialog itself is
  // still open.
  h.driver().Key("enter");
  EXPECT_EQ(Face(GetDlgItem(dialog, kListBackgroundButton)), commdlg::kBasicColours[2]);

  picker = Pick(dialog, kTreeBackgroundButton);
  HWND red = GetDlgItem(picker, commdlg::kRedFieldId);
  TapOn(red);
  TapOn(red);  // a double tap selects the field's text
  // Each typed number has to replace the preset one, not extend it: the fields start at 240, 224
  // and 208. Tab moves from red to green and then to blue.
  h.driver().Type(u"10");
  h.driver().Key("tab");
  h.driver().Type(u"200");
  h.driver().Key("tab");
  h.driver().Type(u"30");
  h.driver().Key("enter");
  EXPECT_EQ(Face(GetDlgItem(dialog, kTreeBackgroundButton)), RGB(10, 200, 30));
  // Until OK the panes keep their colours.
  EXPECT_EQ(TreeBackgroundShown(), kTreeBackground);
  HWND tree = FindChild(WC_TREEVIEWW);
  // Put in front only now, after both pickers have closed, so the record holds just what OK
  // causes.
  TreeProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(tree, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(RecordShows)));
  TapOn(GetDlgItem(dialog, IDOK));
  EXPECT_EQ(TreeShows, (std::vector<WPARAM>{FALSE, TRUE}));  // hidden and shown once
  EXPECT_EQ(Active(), h.MainWindow());
  EXPECT_EQ(TreeBackgroundShown(), RGB(10, 200, 30));
  EXPECT_EQ(ListBackgroundShown(), commdlg::kBasicColours[2]);

  std::vector<std::uint8_t> file = FileAfterExit();
  ASSERT_EQ(file.size(), 84u);
  // The two text colours were never touched and must come through unchanged beside the two new
  // backgrounds.
  EXPECT_EQ(ReadU32(file, 4), kTreeText);
  EXPECT_EQ(ReadU32(file, 8), RGB(10, 200, 30));
  EXPECT_EQ(ReadU32(file, 12), kListText);
  EXPECT_EQ(ReadU32(file, 16), commdlg::kBasicColours[2]);
}

TEST_F(ColoursDialogTest, CancelKeepsThePanesAndTheNextOpeningButACustomColourAddedStays) {
  Start();
  HWND dialog = Open();
  HWND picker = Pick(dialog, kTreeTextButton);
  // The custom cell is tapped first to choose the slot to fill, then the basic cell to choose the
  // colour. Adding it puts basic colour 13 into custom slot 5, as the reopened picker shows below.
  TapCell(picker, commdlg::kCustomGridId, 5, 2);
  TapCell(picker, commdlg::kBasicGridId, 13, 6);
  TapOn(GetDlgItem(picker, commdlg::kAddCustomId));
  TapOn(GetDlgItem(picker, IDOK));
  EXPECT_EQ(Face(GetDlgItem(dialog, kTreeTextButton)), commdlg::kBasicColours[13]);
  // A second accepted colour, so Cancel has to discard changes for both panes.
  picker = Pick(dialog, kListBackgroundButton);
  TapCell(picker, commdlg::kBasicGridId, 40, 6);
  TapOn(GetDlgItem(picker, IDOK));
  TapOn(GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(Active(), h.MainWindow());
  EXPECT_EQ(ListBackgroundShown(), kListBackground);
  EXPECT_EQ(TreeBackgroundShown(), kTreeBackground);

  dialog = Open();
  EXPECT_EQ(Face(GetDlgItem(dialog, kTreeTextButton)), kTreeText);
  EXPECT_EQ(Face(GetDlgItem(dialog, kListBackgroundButton)), kListBackground);
  picker = Pick(dialog, kTreeTextButton);
  EXPECT_EQ(Swatch(picker), kTreeText);
  EXPECT_EQ(SendDlgItemMessageW(picker, commdlg::kCustomGridId, commdlg::kGridGetColour, 5, 0),
            commdlg::kBasicColours[13]);
  // The first Escape closes the picker, the second the dialog.
  h.driver().Key("escape");
  h.driver().Key("escape");

  std::vector<std::uint8_t> file = FileAfterExit();
  ASSERT_EQ(file.size(), 84u);
  EXPECT_EQ(ReadU32(file, 4), kTreeText);
  EXPECT_EQ(ReadU32(file, 16), kListBackground);
  // Custom colours start at byte 20 with four bytes each, so slot 5 is at byte 40.
  EXPECT_EQ(ReadU32(file, 20 + 5 * 4), commdlg::kBasicColours[13]);
}

TEST_F(ColoursDialogTest, WithoutASettingsFileThePickerSeesSixteenBlackCustomColours) {
  Start(LanguageEnglish, false);
  HWND picker = Pick(Open(), kListTextButton);
  HWND custom = GetDlgItem(picker, commdlg::kCustomGridId);
  ASSERT_EQ(SendMessageW(custom, commdlg::kGridGetCount, 0, 0), commdlg::kCustomCount);
  for (int i = 0; i < commdlg::kCustomCount; ++i)
    EXPECT_EQ(SendMessageW(custom, commdlg::kGridGetColour, static_cast<WPARAM>(i), 0), 0) << i;
}

TEST_F(ColoursDialogTest, InCzechTheDialogShowsItsCzechTextsAndOkStays) {
  Start(LanguageCzech);
  HWND dialog = Open();
  EXPECT_EQ(h.Text(dialog), u"Barvy");
  struct Case {
    int id;
    std::u16string text;
  } cases[] = {{IDOK, u"OK"},          {IDCANCEL, u"Storno"},  {1012, u"Levá část"},
               {1013, u"Pravá část"},  {1004, u"Barva textu"}, {1009, u"Barva pozadí"},
               {1010, u"Barva textu"}, {1011, u"Barva pozadí"}};
  for (const Case& c : cases)
    EXPECT_EQ(h.Text(GetDlgItem(dialog, c.id)), c.text) << c.id;
}

// The dump entry of the window with this id among a window's children, at any depth.
const nlohmann::json* FindById(const nlohmann::json& window, int id) {
  // An entry without an id reads as -1 and so can't match a real control id. The pointer returned
  // leads into the dump passed in, which must outlive it.
  if (window.value("id", -1) == id) return &window;
  auto children = window.find("children");
  if (children == window.end()) return nullptr;
  for (const nlohmann::json& child : *children) {
    if (const nlohmann::json* found = FindById(child, id)) return found;
  }
  return nullptr;
}

TEST_F(ColoursDialogTest, TheDumpShowsTheButtonFacesAndTheOpenPickersColourTableAndFocus) {
  Start();
  HWND dialog = Open();
  HWND picker = Pick(dialog, kListTextButton);
  // Basic cell 21 is pure blue: the swatch then reads #0000ff and the blue field 255.
  TapCell(picker, commdlg::kBasicGridId, 21, 6);
  nlohmann::json dump = DumpUi(h.platform());
  const nlohmann::json* colours = nullptr;
  const nlohmann::json* colour = nullptr;
  for (const nlohmann::json& w : dump["windows"]) {
    if (w["text"] == "Colors") colours = &w;
    if (w["text"] == "Colour") colour = &w;
  }
  ASSERT_NE(colours, nullptr);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ((*colour)["active"], true);
  EXPECT_EQ((*FindById(*colours, kTreeTextButton))["face"], "#112233");
  EXPECT_EQ((*FindById(*colours, kTreeBackgroundButton))["face"], "#f0e0d0");
  // Still the old colour: the picker's new choice reaches the button only when the picker is
  // accepted.
  EXPECT_EQ((*FindById(*colours, kListTextButton))["face"], "#445566");
  EXPECT_EQ((*FindById(*colours, kListBackgroundButton))["face"], "#c0d0e0");
  EXPECT_EQ((*FindById(*colour, commdlg::kSwatchId))["colour"], "#0000ff");
  const nlohmann::json& basic = *FindById(*colour, commdlg::kBasicGridId);
  EXPECT_EQ(basic["selected"], 21);
  EXPECT_EQ(basic["focus"], true);
  const nlohmann::json& custom = *FindById(*colour, commdlg::kCustomGridId);
  EXPECT_EQ(custom["colours"], nlohmann::json(std::vector<std::string>(16, "#000000")));
  EXPECT_EQ(custom["focus"], false);
  EXPECT_EQ((*FindById(*colour, commdlg::kBlueFieldId))["text"], "255");
}

TEST_F(ColoursDialogTest, ManyOpeningsLeaveNoBrushOrWindowBehind) {
  Start();
  auto live = [&] { return DumpUi(h.platform())["handles"]; };
  // Counted with the program already running, so its own brushes and windows are part of the
  // baseline.
  const auto before = live();
  for (int i = 0; i < 20; ++i) {
    HWND dialog = Open();
    // The button cycles with i % 4 while OK and Cancel alternate with i % 2. Even rounds therefore
    // accept a text colour and odd rounds cancel a background, covering both ways out.
    HWND picker = Pick(dialog, kTreeTextButton + i % 4);
    TapCell(picker, commdlg::kBasicGridId, i, 6);
    h.driver().Key("enter");
    TapOn(GetDlgItem(dialog, i % 2 == 0 ? IDOK : IDCANCEL));
    // Stops at the first round that leaves a dialog open, since the taps of later rounds would
    // miss their targets.
    ASSERT_EQ(Active(), h.MainWindow()) << i;
  }
  const auto after = live();
  EXPECT_EQ(after["brushes"], before["brushes"]);
  EXPECT_EQ(after["windows"], before["windows"]);
  EXPECT_EQ(after["dcs"], before["dcs"]);
}

}  // namespace
}  // namespace kv::test
