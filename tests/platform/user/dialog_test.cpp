// The dialog manager: templates parsed defensively, dialogs built from them in dialog units,
// run modally over a disabled owner with the message flow kept going, their captions, and the
// BUTTON and STATIC kinds dialogs are made of.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kernel/kernel.h"
#include "kernel/resources.h"
#include "res/resources.h"
#include "tests/platform/kernel/res_builder.h"
#include "tests/platform/user/user_fixture.h"
#include "user/dialog_template.h"

namespace kv::user::testing {
namespace {

using Type = InputEvent::Type;

// A DLGTEMPLATE written word by word, as a resource compiler lays it out.
class TemplateBuilder {
 public:
  // Lays out the fixed header in the order the plain DLGTEMPLATE has it: style at byte 0, extended
  // style at 4, item count at 8, the rectangle from 10, menu at 18, class at 20 and the title from
  // 22. With the title "T" the title ends at byte 26, the point size at 28 and the face name at
  // 42, so the first item starts at 44 after Align.
  TemplateBuilder(DWORD style, const std::u16string& title, short cx, short cy) {
    // DS_SETFONT goes in with whatever style is given, because the point size and face name at the
    // end of the header are only part of the layout when that bit is set.
    Dword(style | DS_SETFONT);
    // The extended style, at bytes 4 to 7. The caption test patches these bytes directly, so
    // nothing may be written before them except the style.
    Dword(0);
    // The count is not known yet, so its place is kept and Item or SetCount fills it in later.
    countAt_ = bytes.size();
    Word(0);
    for (short v : {short{0}, short{0}, cx, cy})
      Word(static_cast<WORD>(v));
    Word(0);  // menu
    Word(0);  // class
    String(title);
    Word(8);
    String(u"System");
  }
  // Appends one control and brings the count in the header up to date, so the bytes form a whole
  // template after each call. Returning the builder lets calls be chained. The class is always
  // written as a name, never as an ordinal.
  TemplateBuilder& Item(const char16_t* cls, const std::u16string& text, int id, DWORD style,
                        short x, short y, short cx, short cy) {
    // Each item starts on a multiple of four bytes, and the strings before it can end on any even
    // byte. Without the padding a parser would read the item's style two bytes early.
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (short v : {x, y, cx, cy})
      Word(static_cast<WORD>(v));
    Word(static_cast<WORD>(id));
    String(cls);
    String(text);
    // The length of the item's creation data, which is none. This word is part of the item, so
    // cutting it off makes the template incomplete.
    Word(0);
    ++count_;
    // Just the low byte is written, which is right for up to 255 items. SetCount writes both
    // bytes.
    bytes[countAt_] = static_cast<std::uint8_t>(count_);
    return *this;
  }
  TemplateBuilder& Button(const std::u16string& text, int id, DWORD style, short x, short y,
                          short cx = 40, short cy = 14) {
    return Item(u"BUTTON", text, id, style, x, y, cx, cy);
  }
  // Overrides the count without touching the items, so a test can make the two disagree. Call it
  // after the last Item, which would write its own count over the low byte.
  void SetCount(WORD n) {
    bytes[countAt_] = static_cast<std::uint8_t>(n);
    bytes[countAt_ + 1] = static_cast<std::uint8_t>(n >> 8);
  }
  // Low byte first, whatever the host's byte order: 0x1234 becomes 0x34, 0x12. Dword builds on
  // this by writing its low word first.
  void Word(WORD w) {
    bytes.push_back(static_cast<std::uint8_t>(w));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  void Dword(DWORD d) {
    Word(static_cast<WORD>(d));
    Word(static_cast<WORD>(d >> 16));
  }
  // Writes the UTF-16 units and a terminating zero word. An empty string is thus one zero word,
  // the same bytes as the absent menu and class in the header.
  void String(const std::u16string& s) {
    for (char16_t c : s)
      Word(c);
    Word(0);
  }
  // Pads with zeros to a multiple of four counted from the start of the template, so 42 bytes
  // become 44 and 44 stay as they are.
  void Align() {
    while (bytes.size() % 4 != 0)
      bytes.push_back(0);
  }
  std::vector<std::uint8_t> bytes;

 private:
  std::size_t countAt_ = 0;
  int count_ = 0;
};

// Leaves out DS_SETFONT, which TemplateBuilder adds by itself; a test comparing a parsed style has
// to add it too.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// Runs real modal dialogs from a script. A test queues steps with display_.Then before it calls
// Run, and they act from within the dialog's own message loop while Run is still waiting; the
// events a step returns are the input that follows it. A step or the dialog procedure has to end
// the dialog, otherwise Run has no answer to return.
class DialogTest : public UserTest {
 protected:
  DialogTest() : display_(clock_) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-dialog-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the pattern holds the real
    // directory name afterwards and each test gets a directory of its own.
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    kernel::KernelOptions options;
    options.rootDir = (base_ / "root").string();
    kernel_.emplace(platform_, options);
    platform_.kernel = &*kernel_;
    platform_.display = &display_;
    owner_ = Create(WS_POPUP | WS_VISIBLE, {0, 0, kScreenWidth, 200});
    Pump();
  }
  // The platform lets go of the display and the kernel before either is destroyed, so the base
  // fixture's teardown finds null and not a dangling pointer. The directory goes last because the
  // kernel's root lies inside it.
  ~DialogTest() override {
    platform_.display = nullptr;
    platform_.kernel = nullptr;
    kernel_.reset();
    std::filesystem::remove_all(base_);
  }

  // Loads the templates as dialog resources 1, 2, ... of a module; gives their data handles.
  std::vector<LPCDLGTEMPLATEW> Load(const std::vector<std::vector<std::uint8_t>>& templates) {
    // Starts from an empty builder, so a second Load in the same test numbers its templates from 1
    // again.
    res_ = kernel::testing::ResBuilder();
    for (std::size_t i = 0; i < templates.size(); ++i)
      res_.Add(5, static_cast<int>(i + 1), 0x409, templates[i]);
    // Run passes this module as the dialog's instance, so it has to be loaded before a template
    // from it is run.
    module_ = kernel_->modules().Load(res_.bytes, u"\\test.exe");
    std::vector<LPCDLGTEMPLATEW> out;
    // Looks the templates up again in the order they were added: resource i + 1 is templates[i],
    // so handles[0] belongs to the first template given.
    for (std::size_t i = 0; i < templates.size(); ++i) {
      HRSRC r = FindResourceW(module_, MAKEINTRESOURCE(i + 1), RT_DIALOG);
      out.push_back(reinterpret_cast<LPCDLGTEMPLATEW>(LoadResource(module_, r)));
    }
    return out;
  }
  LPCDLGTEMPLATEW LoadOne(const TemplateBuilder& t) { return Load({t.bytes}).front(); }

  // Runs a dialog whose procedure is fn (which sees every message first).
  INT_PTR Run(LPCDLGTEMPLATEW t, LPARAM param = 0) {
    // Blocks until the dialog ends and gives the value passed to EndDialog, or -1 when no dialog
    // could be made. The param arrives as the lParam of WM_INITDIALOG.
    return DialogBoxIndirectParamW(module_, t, owner_, &DialogTest::Proc, param);
  }
  // A dialog procedure is a plain function without an object, so it reaches the fixture through
  // current. It keeps the dialog's handle for the script steps and logs each command before proc_
  // runs, so commands_ holds a command even when proc_ ignores it.
  static INT_PTR Proc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
    DialogTest* t = current;
    t->dialog_ = d;
    if (m == WM_COMMAND) t->commands_.push_back(LOWORD(wp));
    // FALSE leaves the message to the dialog manager, so a test that sets no proc_ gets the
    // default behaviour.
    return t->proc_ ? t->proc_(d, m, wp, lp) : FALSE;
  }
  // A procedure that ends the dialog with each command's id, as most dialogs do.
  static INT_PTR EndOnCommand(HWND d, UINT m, WPARAM wp, LPARAM) {
    // TRUE lets the dialog manager choose the first focus, which the default frame test relies on.
    if (m == WM_INITDIALOG) return TRUE;
    if (m != WM_COMMAND) return FALSE;
    // The low word of wParam is the command's id; the high word carries the notification code and
    // must not leak into the result.
    EndDialog(d, LOWORD(wp));
    return TRUE;
  }

  ScriptedDisplay display_;
  std::filesystem::path base_;
  std::optional<kernel::Kernel> kernel_;
  kernel::testing::ResBuilder res_;
  HINSTANCE module_ = nullptr;
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  std::vector<int> commands_;
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> proc_;
  // Non-null only between SetUp and TearDown. Proc uses it without a check, so no dialog may still
  // be running when TearDown clears it.
  static inline DialogTest* current = nullptr;

  void SetUp() override { current = this; }
  void TearDown() override { current = nullptr; }
};

// Parses a template that a real resource compiler produced, so the parser is not measured only
// against the layout TemplateBuilder writes.
TEST(DialogTemplateTest, ReadsTheTemplatesLlvmRcWrote) {
  std::vector<kernel::Resource> entries;
  ASSERT_EQ(kernel::ParseResFile(ProgramResources(), entries), kernel::ResFileStatus::Whole);
  const kernel::Resource* about = nullptr;
  for (const kernel::Resource& r : entries) {
    if (r.type.ordinal == 5 && r.name.ordinal == 103) about = &r;
  }
  // Asserted and not just expected, because the next line dereferences the pointer. The checks on
  // the parsed template and on the number of items guard the lines after them in the same way.
  ASSERT_NE(about, nullptr);
  std::optional<DialogTemplate> t = ParseDialogTemplate(about->data);
  ASSERT_TRUE(t.has_value());
  EXPECT_FALSE(t->extended);
  EXPECT_EQ(t->style, static_cast<DWORD>(kDialogStyle | DS_SETFONT));
  EXPECT_EQ(t->exStyle, static_cast<DWORD>(WS_EX_CAPTIONOKBTN));
  EXPECT_EQ(t->cx, 172);
  EXPECT_EQ(t->cy, 74);
  EXPECT_EQ(t->title, u"About Kestrovan");
  EXPECT_EQ(t->pointSize, 8);
  EXPECT_EQ(t->faceName, u"System");
  ASSERT_EQ(t->items.size(), 8u);
  const DialogItemTemplate& first = t->items.front();
  EXPECT_TRUE(first.windowClass.isOrdinal);
  EXPECT_EQ(PredefinedClassName(first.windowClass.ordinal), u"STATIC");
  // An id of -1 in the resource script, stored in one word.
  EXPECT_EQ(first.id, 0xFFFF);
  EXPECT_EQ(first.style & SS_NOPREFIX, static_cast<DWORD>(SS_NOPREFIX));
  const DialogItemTemplate& icon = t->items.back();
  EXPECT_EQ(icon.id, 1020);
  // The low five bits of a static's style are one number for its kind, not separate flags, so they
  // are masked out and compared whole.
  EXPECT_EQ(icon.style & 0x1F, static_cast<DWORD>(SS_ICON));
  // For an icon control the text field names the picture: here it is the number of an icon
  // resource and not a string.
  EXPECT_TRUE(icon.text.isOrdinal);
  EXPECT_EQ(icon.text.ordinal, 101);
}

TEST(DialogTemplateTest, RefusesTemplatesThatDoNotFitTheirBytes) {
  TemplateBuilder whole(kDialogStyle, u"T", 100, 50);
  whole.Button(u"OK", IDOK, BS_DEFPUSHBUTTON, 5, 5).Item(u"STATIC", u"label", 3, 0, 5, 25, 60, 8);
  // The undamaged template must parse first, since most cases below are derived from it. Otherwise
  // they could be refused for a fault they all share.
  ASSERT_TRUE(ParseDialogTemplate(whole.bytes).has_value());

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  // Twelve bytes reach just past the x coordinate; y, the size and everything after are gone.
  cases.push_back({"header cut", {whole.bytes.begin(), whole.bytes.begin() + 12}});
  // The last six bytes are the final letter of "label", its terminator and the creation data word,
  // so the second item's text runs into the end.
  cases.push_back({"item list cut", {whole.bytes.begin(), whole.bytes.end() - 6}});
  TemplateBuilder absurd = whole;
  // The header now claims 65535 items while the bytes hold two.
  absurd.SetCount(0xFFFF);
  cases.push_back({"absurd count", absurd.bytes});
  // A class name whose terminator never comes: the bytes end inside it.
  TemplateBuilder open(kDialogStyle, u"T", 100, 50);
  // This item is written by hand because Item would terminate the class name. The five words after
  // the styles are x, y, cx, cy and the id.
  open.Align();
  open.Dword(WS_CHILD);
  open.Dword(0);
  for (int i = 0; i < 5; ++i)
    open.Word(0);
  for (char16_t c : std::u16string(u"BUTT"))
    open.Word(c);
  // The handwritten item did not pass through Item, so the count is still 0. Without this the
  // parser would have no reason to read the broken name.
  open.SetCount(1);
  cases.push_back({"class name without end", open.bytes});
  // The word 1 followed by 0xFFFF is what marks an extended template; the next line turns the
  // version into 2 and leaves the marker alone.
  std::vector<std::uint8_t> ex = {1, 0, 0xFF, 0xFF};
  ex[0] = 2;  // only version 1 of the extended layout exists
  // Filled up to 64 bytes so that shortness is not the reason for the refusal.
  ex.resize(64, 0);
  cases.push_back({"unknown extended version", ex});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParseDialogTemplate(c.bytes).has_value());
  }
}

// The first step measures the layout, the second lets time pass and the third ends the dialog,
// while the procedure counts the timer, posted and destroy messages that reach it through the
// modal loop.
TEST_F(DialogTest, BuildsTheControlsInDialogUnitsAndRunsModallyOverADisabledOwner) {
  TemplateBuilder t(kDialogStyle, u"Probe dialog", 160, 60);
  t.Button(u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 40, 40, 14)
      .Button(u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 60, 40, 40, 14)
      .Item(u"STATIC", u"Text", 7, SS_LEFT, 10, 10, 60, 8);
  LPCDLGTEMPLATEW handle = LoadOne(t);
  bool ownerEnabled = true;
  LPARAM seenParam = 0;
  int timers = 0;
  int posted = 0;
  int destroyed = 0;
  RECT button{}, client{};
  SIZE units{};
  proc_ = [&](HWND d, UINT m, WPARAM, LPARAM lp) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      seenParam = lp;
      // Read inside the dialog, as the owner is enabled again once Run has returned.
      ownerEnabled = IsWindowEnabled(owner_) != FALSE;
      SetTimer(d, 1, 1000, nullptr);
      PostMessageW(d, WM_APP, 0, 0);
      return TRUE;
    }
    if (m == WM_TIMER) ++timers;
    if (m == WM_APP) ++posted;
    if (m == WM_DESTROY) ++destroyed;
    // The messages are only counted; FALSE leaves their handling to the dialog manager.
    return FALSE;
  };
  display_.Then([&] {
    // Four horizontal and eight vertical dialog units make exactly one base unit, so the mapped
    // corner gives the base units in pixels with nothing lost to rounding.
    RECT r{0, 0, 4, 8};
    MapDialogRect(dialog_, &r);
    units = {r.right, r.bottom};
    GetWindowRect(GetDlgItem(dialog_, IDOK), &button);
    // A template places its controls relative to the client area, while GetWindowRect answers in
    // screen coordinates. The corner is converted and the size carried over unchanged.
    POINT p{button.left, button.top};
    ScreenToClient(dialog_, &p);
    button = {p.x, p.y, p.x + (button.right - button.left), p.y + (button.bottom - button.top)};
    GetClientRect(dialog_, &client);
    return std::vector<InputEvent>{};
  });
  display_.Then([&] {  // a second passes: the timer falls due
    // Matches the timer's 1000 ms exactly, so the test waits for no real time.
    clock_.Set(clock_.NowMs() + 1000);
    return std::vector<InputEvent>{};
  });
  display_.Then([&] {
    EndDialog(dialog_, 42);
    return std::vector<InputEvent>{};
  });
  // Taken after the owner exists and before the dialog does, so an equal count afterwards means
  // that nothing the dialog made is left.
  std::size_t windows = LiveWindows();
  EXPECT_EQ(Run(handle, 1234), 42);
  EXPECT_EQ(seenParam, 1234);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner_));  // again by the time the call returns
  EXPECT_EQ(LiveWindows(), windows);     // the dialog and its controls are gone
  EXPECT_GE(timers, 1);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(destroyed, 1);  // the procedure hears the dialog go, to release what it made
  // Dialog units: a quarter of the average character width, an eighth of the height.
  ASSERT_GT(units.cx, 0);
  // Rounded to the nearest pixel, as MulDiv rounds.
  auto x = [&](int v) { return (v * units.cx + 2) / 4; };
  // Adding half the divisor rounds to nearest: with a height of 13, 14 units are (182 + 4) / 8 =
  // 23 pixels, where plain division would give 22.
  auto y = [&](int v) { return (v * units.cy + 4) / 8; };
  EXPECT_EQ(R(button), (Rect{x(10), y(40), x(10) + x(40), y(40) + y(14)}));
  // The template's size is that of the client area; the caption and the frame come on top of it.
  EXPECT_EQ(client.right, x(160));
  EXPECT_EQ(client.bottom, y(60));
}

TEST_F(DialogTest, InitDialogsAnswerDecidesTheFocus) {
  TemplateBuilder t(kDialogStyle, u"Focus", 160, 60);
  t.Item(u"STATIC", u"label", 5, 0, 5, 5, 50, 8)
      .Button(u"A", 10, BS_PUSHBUTTON | WS_TABSTOP, 10, 20)
      .Button(u"B", 11, BS_PUSHBUTTON | WS_TABSTOP, 60, 20);
  LPCDLGTEMPLATEW handle = LoadOne(t);
  // The same loaded template is run twice, so running a dialog must leave its template fit for
  // another.
  for (bool defaultFocus : {true, false}) {
    SCOPED_TRACE(defaultFocus);
    int focused = -1;
    proc_ = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
      if (m != WM_INITDIALOG) return FALSE;
      // The focus has to be set before FALSE is returned, as FALSE tells the manager to leave it
      // where it is.
      if (!defaultFocus) SetFocus(GetDlgItem(d, 11));
      return defaultFocus ? TRUE : FALSE;
    };
    display_.Then([&] {
      focused = GetDlgCtrlID(GetFocus());
      EndDialog(dialog_, 1);
      return std::vector<InputEvent>{};
    });
    EXPECT_EQ(Run(handle), 1);
    // TRUE: the first tab stop (the label is none); FALSE: where the procedure put it.
    EXPECT_EQ(focused, defaultFocus ? 10 : 11);
  }
}

TEST_F(DialogTest, TheCaptionClosesConfirmsAndMovesTheDialog) {
  TemplateBuilder t(kDialogStyle, u"Caption", 120, 40);
  t.Button(u"X", 9, BS_PUSHBUTTON, 5, 5);
  // A copy of the same template with the top bit of its extended style set. The field is stored
  // low byte first, so 0x80 at byte 7 gives 0x80000000.
  std::vector<std::uint8_t> withOk = t.bytes;
  withOk[4] = 0;
  withOk[7] = 0x80;  // WS_EX_CAPTIONOKBTN
  auto handles = Load({t.bytes, withOk});
  proc_ = EndOnCommand;

  // The close box is Cancel.
  display_.Then([&] {
    RECT r;
    GetWindowRect(dialog_, &r);
    return std::vector<InputEvent>{Pointer(Type::PointerDown, r.right - 8, r.top + 9),
                                   Pointer(Type::PointerUp, r.right - 8, r.top + 9)};
  });
  EXPECT_EQ(Run(handles[0]), IDCANCEL);

  // The OK box, left of it, is command 1.
  display_.Then([&] {
    RECT r;
    GetWindowRect(dialog_, &r);
    // This comes to 34 pixels left of the window's right edge: for an edge at 200 the tap lands at
    // 166, while the close box was tapped at 192.
    int x = r.right - 1 - 18 - 2 - 13;
    return std::vector<InputEvent>{Pointer(Type::PointerDown, x, r.top + 9),
                                   Pointer(Type::PointerUp, x, r.top + 9)};
  });
  EXPECT_EQ(Run(handles[1]), IDOK);

  // Dragging the caption moves the window by as much as the pointer moved.
  RECT before{}, after{};
  display_.Then([&] {
    GetWindowRect(dialog_, &before);
    // A point on the caption near the left end, well away from the boxes at the right.
    int x = before.left + 20, y = before.top + 9;
    return std::vector<InputEvent>{Pointer(Type::PointerDown, x, y),
                                   Pointer(Type::PointerMove, x - 15, y + 7),
                                   Pointer(Type::PointerUp, x - 15, y + 7)};
  });
  // A separate step, because the events of the step before are only handled after it has returned
  // its list.
  display_.Then([&] {
    GetWindowRect(dialog_, &after);
    EndDialog(dialog_, 3);
    return std::vector<InputEvent>{};
  });
  EXPECT_EQ(Run(handles[0]), 3);
  EXPECT_EQ(after.left, before.left - 15);
  EXPECT_EQ(after.top, before.top + 7);
  // The log runs on across all three dialogs, so it also shows that the drag sent no command.
  EXPECT_EQ(commands_, (std::vector<int>{IDCANCEL, IDOK}));
}

TEST_F(DialogTest, RadioButtonsMarkOneOfTheirGroupAndDisabledControlsTakeNoTap) {
  TemplateBuilder t(kDialogStyle, u"Radios", 200, 60);
  // WS_GROUP starts a group and the next WS_GROUP ends it: One and Two belong together, Other
  // stands in the next group. Tapping Two must therefore clear One and leave Other marked.
  t.Button(u"One", 21, BS_AUTORADIOBUTTON | WS_GROUP, 5, 5, 40, 10)
      .Button(u"Two", 22, BS_AUTORADIOBUTTON, 50, 5, 40, 10)
      .Button(u"Other", 31, BS_AUTORADIOBUTTON | WS_GROUP, 5, 20, 40, 10)
      .Button(u"Off", 40, BS_PUSHBUTTON | WS_DISABLED, 100, 20)
      .Button(u"Box", 50, BS_GROUPBOX, 100, 40, 80, 18);
  LPCDLGTEMPLATEW handle = LoadOne(t);
  auto checked = [&](int id) {
    return SendMessageW(GetDlgItem(dialog_, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  proc_ = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m != WM_INITDIALOG) return FALSE;
    // BM_SETCHECK marks the one button it is sent to.
    SendMessageW(GetDlgItem(d, 21), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(GetDlgItem(d, 31), BM_SETCHECK, BST_CHECKED, 0);
    return TRUE;
  };
  std::vector<bool> marks;
  int ink = 0;
  int darkest = 0xFF;
  display_.Then([&] {
    // The disabled button's text is drawn greyed: its smoothed edges blend grey into the face,
    // so nothing of it is darker than the grey.
    RECT r;
    // Three pixels are left out on each side to keep the button's frame out of the count, since
    // its colours would pass for text.
    GetWindowRect(GetDlgItem(dialog_, 40), &r);
    for (int y = r.top + 3; y < r.bottom - 3; ++y) {
      for (int x = r.left + 3; x < r.right - 3; ++x) {
        if (At(x, y) == GetSysColor(COLOR_BTNFACE)) continue;
        ++ink;
        // The green channel serves as the measure of brightness. The scan is finished before any
        // tap, so it sees the button as first drawn.
        darkest = std::min(darkest, static_cast<int>(GetGValue(At(x, y))));
      }
    }
    return TapOn(GetDlgItem(dialog_, 22));
  });
  display_.Then([&] {
    // The marks are read before the next taps, so they show the effect of the tap on Two alone.
    marks = {checked(21), checked(22), checked(31)};
    return TapOn(GetDlgItem(dialog_, 40));
  });
  display_.Then([&] { return TapOn(GetDlgItem(dialog_, 50)); });
  display_.Then([&] {
    EndDialog(dialog_, 1);
    return std::vector<InputEvent>{};
  });
  Run(handle);
  EXPECT_EQ(marks, (std::vector<bool>{false, true, true}));  // the other group keeps its mark
  EXPECT_EQ(commands_, std::vector<int>{22});                // BN_CLICKED; nothing else clicked
  EXPECT_GT(ink, 0);
  EXPECT_GE(darkest, GetGValue(GetSysColor(COLOR_GRAYTEXT)));
}

TEST_F(DialogTest, APushButtonsFaceIsTheBrushItsParentAnswers) {
  TemplateBuilder t(kDialogStyle, u"Faces", 200, 60);
  // The captions are empty so that the pixel in the middle of each button is its face and not a
  // letter.
  t.Button(u"", 61, BS_PUSHBUTTON, 10, 10, 30, 14).Button(u"", 62, BS_PUSHBUTTON, 60, 10, 30, 14);
  LPCDLGTEMPLATEW handle = LoadOne(t);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  int asked = 0;
  proc_ = [&](HWND d, UINT m, WPARAM, LPARAM lp) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    if (m != WM_CTLCOLORBTN) return FALSE;
    ++asked;
    // lParam names the button that is asking. Just the first gets a brush; the 0 for the second
    // counts as no answer.
    return reinterpret_cast<HWND>(lp) == GetDlgItem(d, 61) ? reinterpret_cast<INT_PTR>(red) : 0;
  };
  COLORREF first = 0, second = 0;
  display_.Then([&] {
    RECT a, b;
    GetWindowRect(GetDlgItem(dialog_, 61), &a);
    GetWindowRect(GetDlgItem(dialog_, 62), &b);
    first = At((a.left + a.right) / 2, (a.top + a.bottom) / 2);
    second = At((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EndDialog(dialog_, 1);
    return std::vector<InputEvent>{};
  });
  Run(handle);
  EXPECT_GE(asked, 2);
  EXPECT_EQ(first, RGB(255, 0, 0));
  EXPECT_EQ(second, GetSysColor(COLOR_BTNFACE));  // no answer: the face colour
  // The brush still belongs to the test after being handed out as an answer, and it must outlive
  // the dialog that paints with it.
  DeleteObject(red);
}

// The dark frame marks the button Enter presses: the focused push button while one has the
// focus, the default button otherwise.
TEST_F(DialogTest, TheDefaultFrameGoesToTheFocusedPushButtonAndComesBack) {
  TemplateBuilder t(kDialogStyle, u"Frames", 200, 60);
  t.Button(u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10)
      .Button(u"Other", 63, BS_PUSHBUTTON | WS_TABSTOP, 60, 10)
      .Button(u"Box", 64, BS_AUTOCHECKBOX | WS_TABSTOP, 110, 10);
  LPCDLGTEMPLATEW handle = LoadOne(t);
  proc_ = EndOnCommand;
  // Reads the button's outermost corner pixel, where the dark frame shows if there is one.
  auto framed = [&](int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    return At(r.left, r.top) == GetSysColor(COLOR_WINDOWFRAME);
  };
  std::vector<std::pair<bool, bool>> seen;  // OK's frame and the other button's, each step
  // Each step looks first and presses Tab afterwards, so the three looks find the focus on OK, on
  // Other and on the check box. A check box is no push button, so the third look finds the frame
  // back on OK.
  for (int step = 0; step < 3; ++step) {
    display_.Then([&] {
      seen.emplace_back(framed(IDOK), framed(63));
      return Press(VK_TAB);
    });
  }
  display_.Then([&] {
    EndDialog(dialog_, 1);
    return std::vector<InputEvent>{};
  });
  Run(handle);
  using Frames = std::vector<std::pair<bool, bool>>;
  EXPECT_EQ(seen, (Frames{{true, false}, {false, true}, {true, false}}));
}

TEST_F(DialogTest, StaticPrefixesShowADoubledAmpersandAsOne) {
  TemplateBuilder t(kDialogStyle, u"Prefix", 200, 60);
  // Both should read "A & B": the first by folding the doubled ampersand, the second because
  // SS_NOPREFIX takes its text literally. An equal size lets them be compared pixel by pixel.
  t.Item(u"STATIC", u"A && B", 71, SS_LEFT, 5, 5, 80, 10)
      .Item(u"STATIC", u"A & B", 72, SS_LEFT | SS_NOPREFIX, 5, 25, 80, 10);
  LPCDLGTEMPLATEW handle = LoadOne(t);
  proc_ = EndOnCommand;
  bool same = false;
  int inked = 0;
  display_.Then([&] {
    RECT a, b;
    GetWindowRect(GetDlgItem(dialog_, 71), &a);
    GetWindowRect(GetDlgItem(dialog_, 72), &b);
    same = true;
    for (int y = 0; y < a.bottom - a.top; ++y) {
      for (int x = 0; x < a.right - a.left; ++x) {
        // Offsets from each control's own corner, since the two stand at different heights.
        COLORREF pa = At(a.left + x, a.top + y);
        same = same && pa == At(b.left + x, b.top + y);
        inked += pa != GetSysColor(COLOR_BTNFACE);
      }
    }
    EndDialog(dialog_, 1);
    return std::vector<InputEvent>{};
  });
  Run(handle);
  // Two blank controls would also be equal, so some text must have been drawn.
  EXPECT_GT(inked, 0);
  EXPECT_TRUE(same);
}

// A static shows all of its text, however long: its end shows at the right of a right-aligned
// line, where a text cut short would show something else.
TEST_F(DialogTest, AStaticShowsTheWholeOfALongText) {
  HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 640, 240});
  // Only the last two characters differ from the rest. The cut text consists of the letter i
  // alone, so if the long one lost its end, both lines would look the same at the right.
  const std::u16string whole = std::u16string(2000, u'i') + u"WW";
  const std::u16string cut = whole.substr(0, 1023);
  const DWORD style = WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE;
  for (const auto& [text, top] : {std::pair{&whole, 10}, std::pair{&cut, 40}}) {
    CreateWindowExW(0, u"STATIC", text->c_str(), style, 10, top, 300, 20, parent, nullptr, nullptr,
                    nullptr);
  }
  Pump();
  int differ = 0;
  for (int y = 0; y < 20; ++y) {
    // The statics reach from 10 to 310, so this compares the last 30 columns, where right-aligned
    // text ends.
    for (int x = 280; x < 310; ++x)
      differ += At(x, 10 + y) != At(x, 40 + y);
  }
  EXPECT_GT(differ, 0);
}

TEST_F(DialogTest, BadTemplatesAndCallsFailCleanly) {
  TemplateBuilder unknown(kDialogStyle, u"T", 100, 50);
  unknown.Item(u"NoSuchClass", u"", 1, 0, 0, 0, 10, 10);
  TemplateBuilder cut(kDialogStyle, u"T", 100, 50);
  cut.Button(u"OK", 1, 0, 0, 0);
  // Takes away the creation data word and the terminator of "OK", so the button's text has no end.
  std::vector<std::uint8_t> truncated(cut.bytes.begin(), cut.bytes.end() - 4);
  auto handles = Load({unknown.bytes, truncated});
  std::size_t windows = LiveWindows();
  // Counted along with the windows, since a dialog that fails must not leave behind a font made
  // for it.
  std::size_t fonts = platform_.handles.Live(HandleKind::Font);
  proc_ = EndOnCommand;
  EXPECT_EQ(Run(handles[0]), -1);
  EXPECT_EQ(Run(handles[1]), -1);
  // Belongs to the truncated template and has to be read before the next call can set another
  // error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Memory that is not a loaded resource cannot be bounded, so it is refused.
  EXPECT_EQ(Run(reinterpret_cast<LPCDLGTEMPLATEW>(cut.bytes.data())), -1);
  EXPECT_EQ(LiveWindows(), windows);
  EXPECT_EQ(platform_.handles.Live(HandleKind::Font), fonts);
  EXPECT_TRUE(IsWindowEnabled(owner_));

  EXPECT_FALSE(EndDialog(owner_, 1));  // not a dialog
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(EndDialog(nullptr, 1));
  EXPECT_EQ(GetDlgItem(owner_, 12345), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
}

}  // namespace
}  // namespace kv::user::testing
