// The category tree in the running program: its nodes at start, page switches by tap, the
// right-click rule, the configured colours and a stale node.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"

namespace kv::test {
namespace {

HTREEITEM Next(HTREEITEM node, UINT relation) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(MainTree.window, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(node)));
}

std::u16string NodeText(HTREEITEM node) {
  return TreeNodeText(MainTree.window, node);
}

UINT NodeState(HTREEITEM node) {
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_STATE;
  item.hItem = node;
  item.stateMask = 0xFF;
  SendMessageW(MainTree.window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.state;
}

int Rows() {
  return ListRowCount(MainList.window);
}

POINT NodeOnScreen(HTREEITEM node) {
  return TreeNodeOnScreen(MainTree.window, node);
}

class CategoryTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { h.Start(); }
  void TearDown() override { EXPECT_EQ(h.Finish(), 0); }
  void Tap(HTREEITEM node) {
    POINT p = NodeOnScreen(node);
    h.driver().Tap(p.x, p.y);
  }
  void Hold(HTREEITEM node) {
    POINT p = NodeOnScreen(node);
    h.driver().Hold(p.x, p.y);
  }
  ProgramHarness h;
};

TEST_F(CategoryTreeTest, StartsWithTheRootExpandedOverTheSixCategoriesAndPowerSelected) {
  HTREEITEM root = Next(nullptr, TVGN_ROOT);
  ASSERT_EQ(root, RootNode);
  EXPECT_EQ(NodeText(root), u"PDA");
  EXPECT_NE(NodeState(root) & TVIS_EXPANDED, 0u);
  std::vector<std::u16string> names;
  for (HTREEITEM n = Next(root, TVGN_CHILD); n != nullptr; n = Next(n, TVGN_NEXT))
    names.push_back(NodeText(n));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Power", u"System", u"Memory", u"Storage cards",
                                                u"Local settings", u"Processes"}));
  EXPECT_EQ(Next(nullptr, TVGN_CARET), CategoryNodes[PagePower]);
  EXPECT_EQ(CurrentPage, PagePower);
  EXPECT_EQ(Rows(), 14);
  // The tree sits at the left under the command bar, as wide as the layout says.
  RECT r = h.ScreenRect(MainTree.window);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 25);
  EXPECT_EQ(r.right, 156);
  EXPECT_EQ(r.bottom, 213);
}

TEST_F(CategoryTreeTest, ATapOnACategoryShowsItsPageAndTheRootShowsPower) {
  // The test device has no storage card; the Processes page has no filler yet.
  constexpr int kRows[CategoryCount] = {14, 12, 3, 0, 8, 0};
  for (int page = PageProcesses; page >= PagePower; --page) {
    Tap(CategoryNodes[page]);
    EXPECT_EQ(CurrentPage, page);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), CategoryNodes[page]);
    EXPECT_EQ(Rows(), kRows[page]) << page;
  }
  Tap(CategoryNodes[PageMemory]);
  Tap(RootNode);
  EXPECT_EQ(CurrentPage, PagePower);
  EXPECT_EQ(Rows(), 14);
  // The keyboard moves the selection, and the page with it.
  h.driver().Key("down");
  EXPECT_EQ(CurrentPage, PagePower);  // the root's first child, Power again
  h.driver().Key("down");
  EXPECT_EQ(CurrentPage, PageSystem);
}

struct Step {
  enum Kind { Tap, Hold, HoldIcon, HoldBelow } kind;
  int page;      // the node, for Tap and Hold
  int selected;  // the node selected afterwards
  int currentPage;
  int suppress;
};

struct RightClickCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const RightClickCase& c, std::ostream* os) {
  *os << c.name;
}

class RightClickTest : public CategoryTreeTest,
                       public ::testing::WithParamInterface<RightClickCase> {};

TEST_P(RightClickTest, FollowsTheRule) {
  int number = 0;
  for (const Step& s : GetParam().steps) {
    ++number;
    if (s.kind == Step::Tap) Tap(CategoryNodes[s.page]);
    if (s.kind == Step::Hold) Hold(CategoryNodes[s.page]);
    if (s.kind == Step::HoldIcon) {
      // The icon stands just left of the label.
      RECT label = TreeNodeRect(MainTree.window, CategoryNodes[s.page]);
      POINT p{label.left - 8, (label.top + label.bottom) / 2};
      ClientToScreen(MainTree.window, &p);
      h.driver().Hold(p.x, p.y);
    }
    if (s.kind == Step::HoldBelow) {
      RECT r = h.ScreenRect(MainTree.window);
      h.driver().Hold(r.left + 40, r.bottom - 8);
    }
    EXPECT_EQ(Next(nullptr, TVGN_CARET), CategoryNodes[s.selected]) << "step " << number;
    EXPECT_EQ(CurrentPage, s.currentPage) << "step " << number;
    EXPECT_EQ(MainTree.SuppressNextSelection, s.suppress) << "step " << number;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RightClickTest,
    ::testing::Values(
        // On the selected node: no change now, and the next tap moves the highlight only.
        RightClickCase{"on the selected node",
                       {{Step::Hold, PagePower, PagePower, PagePower, 1},
                        {Step::Tap, PageSystem, PageSystem, PagePower, 0},
                        {Step::Tap, PageMemory, PageMemory, PageMemory, 0}}},
        // On another node: the list follows it at once.
        RightClickCase{"on another node", {{Step::Hold, PageSystem, PageSystem, PageSystem, 1}}},
        // The node's icon is the node as much as its label.
        RightClickCase{"on another node's icon",
                       {{Step::HoldIcon, PageMemory, PageMemory, PageMemory, 1}}},
        // Twice in a row: the second selects without switching and leaves the flag set.
        RightClickCase{"twice in a row",
                       {{Step::Hold, PageSystem, PageSystem, PageSystem, 1},
                        {Step::Hold, PageMemory, PageMemory, PageSystem, 1}}},
        // Below the nodes: nothing is selected and the flag stays as it was.
        RightClickCase{"on empty space",
                       {{Step::HoldBelow, 0, PagePower, PagePower, 0},
                        {Step::Hold, PagePower, PagePower, PagePower, 1},
                        {Step::HoldBelow, 0, PagePower, PagePower, 1}}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

// Each node's image is its page's icon (the root's is the first), the same when selected: read
// back from the tree, and seen on the screen before and after a tap.
TEST_F(CategoryTreeTest, ANodeShowsTheSameIconSelectedOrNot) {
  auto images = [](HTREEITEM node) {
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = node;
    SendMessageW(MainTree.window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return std::pair(item.iImage, item.iSelectedImage);
  };
  EXPECT_EQ(images(RootNode), std::pair(0, 0));
  for (int page = PagePower; page <= PageProcesses; ++page)
    EXPECT_EQ(images(CategoryNodes[page]), std::pair(page + 1, page + 1)) << page;

  auto icon = [&](HTREEITEM node) {
    // 16 pixels, 2 left of the label, centred on its row.
    RECT label = TreeNodeRect(MainTree.window, node);
    POINT origin{label.left - 18, (label.top + label.bottom) / 2 - 8};
    ClientToScreen(MainTree.window, &origin);
    std::vector<std::uint32_t> pixels;
    for (int y = origin.y; y < origin.y + 16; ++y) {
      for (int x = origin.x; x < origin.x + 16; ++x)
        pixels.push_back(h.Pixel(x, y));
    }
    return pixels;
  };
  const std::vector<std::uint32_t> before = icon(CategoryNodes[PageStorageCards]);
  Tap(CategoryNodes[PageStorageCards]);
  ASSERT_EQ(Next(nullptr, TVGN_CARET), CategoryNodes[PageStorageCards]);
  EXPECT_EQ(icon(CategoryNodes[PageStorageCards]), before);
  EXPECT_NE(icon(CategoryNodes[PageMemory]), before);
}

// The nodes are named in the settings file's language; the root is "PDA" in both.
TEST(CategoryTreeNames, FollowTheSettingsLanguage) {
  const struct {
    int language;
    std::vector<std::u16string> names;
  } cases[] = {
      {LanguageEnglish,
       {u"PDA", u"Power", u"System", u"Memory", u"Storage cards", u"Local settings", u"Processes"}},
      {LanguageCzech,
       {u"PDA", u"Napájení", u"Systém", u"Pamět", u"Paměťová média", u"Místní prostředí",
        u"Procesy"}},
  };
  for (const auto& c : cases) {
    ProgramHarness h;
    std::vector<std::uint8_t> settings(84, 0);
    settings[0] = static_cast<std::uint8_t>(c.language);
    h.WriteDeviceFile("\\Windows\\Kestrovan.cfg", settings);
    h.Start();
    std::vector<std::u16string> names = {NodeText(RootNode)};
    for (HTREEITEM n = Next(RootNode, TVGN_CHILD); n != nullptr; n = Next(n, TVGN_NEXT))
      names.push_back(NodeText(n));
    EXPECT_EQ(names, c.names) << "language " << c.language;
    EXPECT_EQ(h.Finish(), 0);
  }
}

TEST_F(CategoryTreeTest, AStaleNodeReadsAsThePowerPage) {
  MainTree.LastSelectedItem.hItem = reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(0x1234));
  EXPECT_EQ(MainTree.SelectedParam(), 0);
}

TEST(CategoryTreeColours, UnselectedNodesInTheSettingsColoursAndTheSelectedOneHighlighted) {
  ProgramHarness h;
  std::vector<std::uint8_t> settings(84, 0);
  settings[0] = 1;
  // Tree text red (0x000000FF), tree background yellow (0x0000FFFF).
  settings[4] = 0xFF;
  settings[8] = 0xFF;
  settings[9] = 0xFF;
  settings[16] = settings[17] = settings[18] = 0xFF;
  h.WriteDeviceFile("\\Windows\\Kestrovan.cfg", settings);
  h.Start();
  RECT tree = h.ScreenRect(MainTree.window);
  // The background brush fills the tree where no node is.
  EXPECT_EQ(h.Pixel(tree.left + 20, tree.bottom - 4), 0xFFFF00u);
  auto inkIn = [&](HTREEITEM node, std::uint32_t colour) {
    RECT r = TreeNodeRect(MainTree.window, node);
    POINT origin{r.left, r.top};
    ClientToScreen(MainTree.window, &origin);
    int count = 0;
    for (int y = origin.y; y < origin.y + (r.bottom - r.top); ++y) {
      for (int x = origin.x; x < origin.x + (r.right - r.left); ++x)
        count += h.Pixel(x, y) == colour;
    }
    return count;
  };
  EXPECT_GT(inkIn(CategoryNodes[PageMemory], 0xFF0000u), 5);  // red text on yellow
  EXPECT_GT(inkIn(CategoryNodes[PageMemory], 0xFFFF00u), 5);
  // The selected node keeps the platform's selection colours: navy once the tree has the focus.
  POINT p = NodeOnScreen(CategoryNodes[PageSystem]);
  h.driver().Tap(p.x, p.y);
  EXPECT_GT(inkIn(CategoryNodes[PageSystem], 0x000080u), 5);
  EXPECT_EQ(inkIn(CategoryNodes[PageSystem], 0xFF0000u), 0);
  EXPECT_EQ(h.Finish(), 0);
}

}  // namespace
}  // namespace kv::test
