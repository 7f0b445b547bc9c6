// Every text of the main window shows whole on the handheld's 640 x 240 screen, in both
// languages: each tree label, each page's column headers, the menu titles and every menu's
// items. Each text is measured in the font it is drawn in and held against the box the
// platform gives it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/state.h"
#include "base/text.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"
#include "host/ui_dump.h"

namespace kv::test {
namespace {

// Between a box's edges and its text, as the controls draw them: a tree label, a header cell.
constexpr int kLabelPadding = 2;
constexpr int kCellPadding = 3;

// Measures in the font the window itself reports through WM_GETFONT, so the width follows the
// control and not the default font of a fresh device context. The old font is selected back before
// the context is released, since a window's font must not stay selected in it.
int TextWidthIn(HWND window, const std::u16string& text, UINT format = DT_SINGLELINE) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT draws nothing: it stretches the empty rectangle to the text's extent, so right
  // minus left is the width in pixels.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | format);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return r.right - r.left;
}

// A client rectangle starts at 0,0, so its right edge is also the width the tests compare with.
RECT ClientOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

// Searches depth first, a window before its children, and gives the first match or null. The
// result points into the JSON passed in, so that dump must outlive it.
const nlohmann::json* FindClass(const nlohmann::json& windows, const std::string& cls) {
  for (const auto& w : windows) {
    if (w["class"] == cls) return &w;
    if (w.contains("children")) {
      if (const nlohmann::json* found = FindClass(w["children"], cls)) return found;
    }
  }
  return nullptr;
}

// The parameter is the language byte of the settings file, so each test below runs in a fresh
// program once per language.
class TextsWhole : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The file has to be there before Start, which reads the language from byte 0; the other 83
    // bytes stay zero.
    std::vector<std::uint8_t> settings(84, 0);
    settings[0] = static_cast<std::uint8_t>(GetParam());
    h_.WriteDeviceFile("\\Windows\\Kestrovan.cfg", settings);
    h_.Start();
  }
  void TearDown() override { EXPECT_EQ(h_.Finish(), 0); }

  ProgramHarness h_;
};

TEST_P(TextsWhole, EveryTreeLabelFitsTheTree) {
  const RECT client = ClientOf(MainTree.window);
  std::vector<HTREEITEM> nodes = {RootNode};
  nodes.insert(nodes.end(), std::begin(CategoryNodes), std::end(CategoryNodes));
  for (HTREEITEM node : nodes) {
    const std::u16string text = TreeNodeText(MainTree.window, node);
    SCOPED_TRACE(ToUtf8(text));
    RECT label{};
    std::memcpy(&label, &node, sizeof node);  // the item goes in, its rectangle comes out
    // TRUE asks for the rectangle of the label's text alone, not of the whole row, which would
    // hide a label that is too narrow.
    ASSERT_TRUE(
        SendMessageW(MainTree.window, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    EXPECT_GE(label.right - label.left, TextWidthIn(MainTree.window, text) + 2 * kLabelPadding);
    EXPECT_LE(label.right, client.right);
  }
}

TEST_P(TextsWhole, EveryPagesColumnHeadersFitTheirColumns) {
  for (int page = 0; page < CategoryCount; ++page) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    SendMessageW(MainTree.window, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(CategoryNodes[page]));
    h_.display().Resume();
    // Stops here if the selection did not change the page, as the headers read next would be
    // another page's.
    ASSERT_EQ(CurrentPage, page);
    int total = 0;
    // No column count is needed: the loop ends at the first index for which LVM_GETCOLUMNW fails.
    for (int column = 0;; ++column) {
      WCHAR text[128] = {};
      LVCOLUMNW lvc{};
      lvc.mask = LVCF_TEXT | LVCF_WIDTH;
      lvc.pszText = text;
      lvc.cchTextMax = 128;
      if (!SendMessageW(MainList.window, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                        reinterpret_cast<LPARAM>(&lvc)))
        break;
      SCOPED_TRACE(ToUtf8(text));
      if (text[0] == 0) continue;  // a column the page leaves empty
      // The padding counts on both sides: a header 50 pixels wide needs a column of at least 56.
      EXPECT_LE(TextWidthIn(MainList.window, text) + 2 * kCellPadding, lvc.cx);
      total += lvc.cx;
    }
    EXPECT_LE(total, ClientOf(MainList.window).right) << "every column on the screen";
  }
}

TEST_P(TextsWhole, EveryMenuTitleAndItemShowsWhole) {
  // Taken before any menu opens. The references below point into this dump, so it stays alive
  // through the loop.
  const nlohmann::json dump = DumpUi(h_.platform());
  const nlohmann::json* bar = FindClass(dump["windows"], "ToolbarWindow32");
  ASSERT_NE(bar, nullptr);
  const nlohmann::json& items = (*bar)["items"];
  const nlohmann::json& menubar = items[0];
  const int firstButtonLeft = items[1]["rect"][0];
  const RECT screen{0, 0, 640, 240};
  ASSERT_EQ(menubar["menus"].size(), 3u);
  for (std::size_t t = 0; t < 3; ++t) {
    const std::u16string title = ToUtf16(menubar["menus"][t]["text"].get<std::string>());
    SCOPED_TRACE(ToUtf8(title));
    const nlohmann::json& rect = menubar["titles"][t];
    EXPECT_GE(rect[2].get<int>() - rect[0].get<int>(), TextWidthIn(CommandBarWindow, title));
    EXPECT_LE(rect[2].get<int>(), firstButtonLeft) << "the titles end before the buttons";
    // Opened by a tap, the menu lies on the screen, each row as wide as its text.
    h_.driver().Tap((rect[0].get<int>() + rect[2].get<int>()) / 2,
                    (rect[1].get<int>() + rect[3].get<int>()) / 2);
    HWND popup = h_.FindTopLevel(u"#32768");
    ASSERT_NE(popup, nullptr);
    const RECT r = h_.ScreenRect(popup);
    EXPECT_GE(r.left, screen.left);
    EXPECT_LE(r.right, screen.right);
    EXPECT_LE(r.bottom, screen.bottom);
    // A second dump, because the popup and its rows exist only while the menu is open.
    const nlohmann::json open = DumpUi(h_.platform());
    const nlohmann::json* menu = FindClass(open["windows"], "#32768");
    ASSERT_NE(menu, nullptr);
    const nlohmann::json& entries = menubar["menus"][t]["items"];
    // Rows and items are paired by index, separators included, so the counts must agree before the
    // loop.
    ASSERT_EQ((*menu)["rows"].size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]["separator"].get<bool>()) continue;
      const std::u16string text = ToUtf16(entries[i]["text"].get<std::string>());
      const nlohmann::json& row = (*menu)["rows"][i];
      EXPECT_LT(TextWidthIn(popup, text), row[2].get<int>() - row[0].get<int>()) << ToUtf8(text);
    }
    // Closed before the next turn, so that the popup found there is the next title's and not this
    // one.
    h_.driver().Key("escape");
    EXPECT_EQ(h_.FindTopLevel(u"#32768"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsWhole, ::testing::Values(LanguageEnglish, LanguageCzech),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == LanguageCzech ? "Czech" : "English");
                         });

}  // namespace
}  // namespace kv::test
