// The window tree as assistive technology reads it, over the real program on the emulated
// device: what each part is called and in which state it is, what acting on it does, and the
// events a client hears when the program changes. No bus here: the tree the bridge publishes
// is read directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "access/tree.h"
#include "base/text.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"
#include "host/ui_dump.h"

namespace kv::test {
namespace {

using access::Event;
using access::Node;
using access::NodeId;
using access::Role;

// Each test starts the program on a small emulated device, wraps its platform in a PlatformTree
// and works through node ids found by role and name. The usual path is to find the nodes, watch
// those whose events matter, drain the event queue, make one change through the tree, keys, taps
// or a window message, then compare the nodes and the newly queued events with what is expected.
// The Act helper hides a two-step order: the tree first accepts an action, and a later RunActions
// carries it out. Event checks depend on when the queue was last drained, so moving a bare
// Events() call changes what a test proves.
constexpr WORD kEnglish = 40004;
// Command identifiers of the main menu. This one is posted as WM_COMMAND to open the Colors dialog
// without going through the tree; kEnglish picks a menu item by command when a check mark is
// changed directly.
constexpr WORD kColours = 40025;

class AccessibleTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartOptions options;
    // Later tests lean on this single process: the Processes page must have exactly one row, and
    // its first cell must read SHELL.EXE.
    options.profileJson = R"({"name": "Test handheld",
        "screen": {"width": 640, "height": 240, "bitsPerPixel": 16},
        "processes": [{"id": 4660, "name": "SHELL.EXE", "threads": 2}]})";
    h_.Start(options);
    // Built after Start because it reads the running platform. The second argument becomes the
    // name of the root node.
    tree_ = std::make_unique<access::PlatformTree>(h_.platform(), "kestrovan");
  }

  // A failed read marks the test as failed but still returns a default Node, so the caller carries
  // on with an empty name and no useful state. ASSERT cannot be used here because the function
  // returns a value. Where a node is expected to be gone, call tree_->Read directly.
  Node Read(const NodeId& node) {
    Node n;
    EXPECT_TRUE(tree_->Read(node, n)) << "a node that has gone";
    return n;
  }
  // Keeps the order of the children and gives an unnamed child an empty string, so a comparison
  // checks positions as well as names.
  std::vector<std::string> Names(const NodeId& node) {
    std::vector<std::string> names;
    for (const NodeId& c : tree_->Children(node))
      names.push_back(Read(c).name);
    return names;
  }
  // The first node of the role (and name) under from, depth first; none when there is none.
  NodeId Find(const NodeId& from, Role role, const std::string& name = {}) {
    Node n;
    // The starting node itself can match. An empty name means any name, so this cannot be used to
    // look for a node that has none. Names are compared exactly, case included.
    if (tree_->Read(from, n) && n.role == role && (name.empty() || n.name == name)) return from;
    // A table can be found, but the search does not go down into it. Its contents are reached with
    // Cell(table, row, column) instead.
    if (n.role == Role::Table) return {};
    for (const NodeId& c : tree_->Children(from)) {
      // An empty NodeId tests false, so the search goes on to the next child until one branch
      // gives a node. With duplicates, the first in tree order wins.
      if (NodeId found = Find(c, role, name)) return found;
    }
    return {};
  }
  NodeId Find(Role role, const std::string& name = {}) { return Find(tree_->Root(), role, name); }
  // One shared bit is enough for true; a mask of several bits is not required in full.
  bool Has(const NodeId& node, std::uint64_t state) { return (Read(node).states & state) != 0; }

  // An action asked for through the tree, done once the program is back in its loop.
  void Act(const NodeId& node) {
    // Acceptance comes first, then RunActions does the work, then Resume lets the program handle
    // what follows. A refused action ends this helper through ASSERT, but the calling test goes
    // on.
    ASSERT_TRUE(tree_->Act(node, 0)) << Read(node).name;
    tree_->RunActions();
    h_.display().Resume();
  }

  // Taking the events empties the queue, so a result covers just the time since the previous call.
  // Tests call this and drop the result to set a starting point.
  std::vector<Event> Events() { return tree_->TakeEvents(); }
  static bool Heard(const std::vector<Event>& events, Event::Kind kind, const NodeId& node) {
    return std::any_of(events.begin(), events.end(),
                       [&](const Event& e) { return e.kind == kind && e.node == node; });
  }

  // The value a state of the node was told to take: 1 or 0, or -1 when it was not told.
  static int StateTold(const std::vector<Event>& events, const NodeId& node, std::uint64_t state) {
    // Takes the first matching event if the state was told more than once. The -1 keeps silence
    // apart from a state told as cleared, which gives 0.
    auto it = std::find_if(events.begin(), events.end(), [&](const Event& e) {
      return e.kind == Event::Kind::State && e.node == node && e.state == state;
    });
    return it == events.end() ? -1 : static_cast<int>(it->value);
  }
  static bool FocusTold(const std::vector<Event>& events, const NodeId& node) {
    // The focus event has to be the last one, not merely present: a client should end up on this
    // node after hearing the whole batch. The empty check must stay ahead of back().
    return !events.empty() && events.back().kind == Event::Kind::Focus &&
           events.back().node == node;
  }

  ProgramHarness h_;
  // Declared after h_, so it is destroyed first, while the platform it was built on still exists.
  std::unique_ptr<access::PlatformTree> tree_;
};

TEST_F(AccessibleTreeTest, TheMainWindowReadsAsAFrameWithItsBarTreeAndList) {
  EXPECT_EQ(Read(tree_->Root()).name, "kestrovan");
  EXPECT_EQ(Names(tree_->Root()), (std::vector<std::string>{"Velquor Kestrovan", "Taskbar"}));
  NodeId frame = Find(Role::Frame, "Velquor Kestrovan");
  EXPECT_TRUE(Has(frame, access::kActive));

  NodeId bar = Find(Role::ToolBar);
  EXPECT_EQ(Names(bar), (std::vector<std::string>{"", "Česky", "English", "Refresh",
                                                  "Terminate process", "Hide in tray"}));
  EXPECT_FALSE(Has(Find(bar, Role::PushButton, "Terminate process"), access::kEnabled))
      << "the command is greyed off the Processes page";
  EXPECT_TRUE(Has(Find(bar, Role::PushButton, "Refresh"), access::kEnabled));

  NodeId menuBar = Find(bar, Role::MenuBar);
  EXPECT_EQ(Names(menuBar), (std::vector<std::string>{"Program", "Settings", "Help"}));
  NodeId settings = Find(menuBar, Role::Menu, "Settings");
  // The menu has not been opened here: its items can be read while it is closed.
  EXPECT_EQ(Names(settings),
            (std::vector<std::string>{"English", "Česky", "", "Colors", "", "Options"}));
  for (const NodeId& item : tree_->Children(settings)) {
    Node read = Read(item);
    // Separators are recognised by their empty name; the named items are skipped.
    if (!read.name.empty()) continue;
    EXPECT_EQ(read.role, Role::Separator);
    EXPECT_EQ(read.states & (access::kEnabled | access::kSelectable | access::kFocusable), 0u)
        << "a separator is nothing to act on";
    EXPECT_TRUE(read.actions.empty());
    EXPECT_FALSE(tree_->Act(item, 0));
  }
  EXPECT_TRUE(Has(Find(settings, Role::MenuItem, "English"), access::kChecked));
  EXPECT_FALSE(Has(Find(settings, Role::MenuItem, "Česky"), access::kChecked));
  EXPECT_FALSE(Has(Find(menuBar, Role::MenuItem, "Terminate process"), access::kEnabled));
  EXPECT_EQ(Read(Find(menuBar, Role::MenuItem, "Exit")).name, "Exit") << "no '&' read out";

  NodeId pda = Find(Role::TreeItem, "PDA");
  EXPECT_TRUE(Has(pda, access::kExpanded));
  EXPECT_EQ(Names(pda), (std::vector<std::string>{"Power", "System", "Memory", "Storage cards",
                                                  "Local settings", "Processes"}));
  NodeId power = Find(pda, Role::TreeItem, "Power");
  EXPECT_TRUE(Has(power, access::kSelected));
  EXPECT_EQ(Read(power).level, 1);
  // Selected children are given as positions among the parent's children, and Power is the first,
  // so 0.
  EXPECT_EQ(tree_->SelectedChildren(pda), std::vector<int>{0});

  NodeId table = Find(Role::Table);
  // The node carries its window handle as a number. Cast back, it lets the test read the same
  // control directly and compare that with the tree's cells.
  HWND list = reinterpret_cast<HWND>(table.window);
  ASSERT_EQ(tree_->Columns(table), 2) << "the zero-width column the list keeps is not read";
  ASSERT_GT(tree_->Rows(table), 3);
  for (int r = 0; r < tree_->Rows(table); ++r) {
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(Read(tree_->Cell(table, r, c)).name, ToUtf8(ListCell(list, r, c)));
  }
  EXPECT_EQ(tree_->ChildCount(table), 2 + 2 * tree_->Rows(table));
  // Two children come ahead of the cells, which follow row by row with two to a row. Cell (1, 1)
  // is therefore child 2 + 2 + 1 = 5, counted from zero.
  EXPECT_EQ(tree_->IndexInParent(tree_->Cell(table, 1, 1)), 2 + 1 * 2 + 1);
  EXPECT_EQ(tree_->Parent(tree_->Cell(table, 1, 1)), table);

  NodeId taskbar = Find(Role::Window, "Taskbar");
  EXPECT_EQ(Names(taskbar), (std::vector<std::string>{"Velquor Kestrovan", "KESTROVAN"}))
      << "a task button per window, then the tray entry by its tip";
}

// Texts longer than the readers' first buffer: a tree label and a list cell read whole, on the
// bus and in the UI dump, which share the readers.
TEST_F(AccessibleTreeTest, LongLabelsAndCellsAreReadWhole) {
  NodeId table = Find(Role::Table);
  HWND list = reinterpret_cast<HWND>(table.window);
  // Fetched before the label is replaced, since the item is found by its old name.
  HWND treeControl = reinterpret_cast<HWND>(Find(Role::TreeItem, "PDA").window);
  // Plain ASCII letters, so the UTF-8 text has as many bytes as the label has characters, and any
  // shortening shows in the comparison.
  std::u16string label(300, u'T');
  std::u16string cell(500, u'C');
  TVITEMW node{};
  node.mask = TVIF_HANDLE | TVIF_TEXT;
  node.hItem =
      reinterpret_cast<HTREEITEM>(SendMessageW(treeControl, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  node.pszText = label.data();
  ASSERT_TRUE(SendMessageW(treeControl, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&node)));
  LVITEMW item{};
  // The row is the message's WPARAM, 0, so this sets the second column of the first row, read back
  // below as Cell(table, 0, 1).
  item.iSubItem = 1;
  item.pszText = cell.data();
  ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)));

  EXPECT_TRUE(Find(Role::TreeItem, ToUtf8(label))) << "the bus cut the label";
  EXPECT_EQ(Read(tree_->Cell(table, 0, 1)).name, ToUtf8(cell));
  const std::string dump = DumpUi(h_.platform()).dump();
  // The quotes on both sides make this match a complete JSON string; a label cut short would meet
  // its closing quote too early.
  EXPECT_NE(dump.find('"' + ToUtf8(label) + '"'), std::string::npos) << "the dump cut the label";
  EXPECT_NE(dump.find('"' + ToUtf8(cell) + '"'), std::string::npos) << "the dump cut the cell";
}

TEST_F(AccessibleTreeTest, SelectingThroughTheTreeChangesThePageAndItsEventsSayWhat) {
  NodeId pda = Find(Role::TreeItem, "PDA");
  NodeId power = Find(pda, Role::TreeItem, "Power");
  NodeId memory = Find(pda, Role::TreeItem, "Memory");
  NodeId table = Find(Role::Table);
  // Watching comes before the drain, so whatever is already queued is dropped and the later checks
  // see the page change alone.
  for (const NodeId& n : {pda, power, memory, table})
    tree_->Watch(n);
  Events();

  // Positions count from zero: Power 0, System 1, Memory 2. SelectChild needs no RunActions, just
  // a Resume for the program to handle the new selection.
  ASSERT_TRUE(tree_->SelectChild(pda, 2));
  h_.display().Resume();
  EXPECT_EQ(Read(tree_->Cell(table, 0, 0)).name, "Program memory");
  std::vector<Event> events = Events();
  EXPECT_TRUE(Heard(events, Event::Kind::Selection, pda));
  EXPECT_TRUE(Heard(events, Event::Kind::Contents, table));
  EXPECT_EQ(StateTold(events, memory, access::kSelected), 1);
  // A change of selection has two halves, and a client must hear both: the new item gaining the
  // state and the old one losing it.
  EXPECT_EQ(StateTold(events, power, access::kSelected), 0);
  EXPECT_TRUE(Events().empty()) << "nothing changed since";

  // The switch to Czech renames the nodes, and the old menus go with the old bar.
  NodeId english = Find(Role::MenuItem, "English");
  // Watched before the language changes, because the item is gone afterwards and could not be
  // found under this id.
  tree_->Watch(english);
  Act(Find(Find(Role::ToolBar), Role::PushButton, "Česky"));
  events = Events();
  EXPECT_TRUE(Heard(events, Event::Kind::Name, memory));
  // The id found under the English name still reads the same tree item: the label changed, not the
  // node.
  EXPECT_EQ(Read(memory).name, "Pamět");
  // The ids are compared without reading the node, since it is expected to have gone.
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const Event& e) {
    return e.kind == Event::Kind::State && e.node == english && e.state == access::kDefunct;
  }));
  EXPECT_TRUE(Find(Role::Menu, "Nastavení"));
}

TEST_F(AccessibleTreeTest, AMenuItemsActionOpensItsDialogOnceTheProgramIsBackInItsLoop) {
  // The root is the parent of top-level windows, so the dialog's arrival and departure are told on
  // it.
  tree_->Watch(tree_->Root());
  NodeId frame = Find(Role::Frame);
  tree_->Watch(frame);
  Events();
  NodeId options = Find(Role::MenuItem, "Options");
  // Calls the tree directly instead of the Act helper, to look at the state between acceptance and
  // RunActions.
  ASSERT_TRUE(tree_->Act(options, 0));
  h_.display().Resume();
  EXPECT_FALSE(Find(Role::Dialog)) << "nothing is done inside the bus's request";
  // Refusals come back at once from the request itself, before anything is queued to run.
  EXPECT_FALSE(tree_->Act(Find(Role::MenuItem, "Terminate process"), 0)) << "a greyed item";
  EXPECT_FALSE(tree_->Act(options, 1)) << "an action it does not have";
  tree_->RunActions();
  h_.display().Resume();

  NodeId dialog = Find(Role::Dialog, "Options");
  ASSERT_TRUE(dialog);
  std::vector<Event> events = Events();
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const Event& e) {
    return e.kind == Event::Kind::ChildAdded && e.node == tree_->Root() && e.child == dialog;
  }));
  EXPECT_TRUE(Heard(events, Event::Kind::Deactivated, frame));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, Event::Kind::Focus) << "the focus comes after the window";
  EXPECT_EQ(Read(events.back().node).name, "OK");

  EXPECT_EQ(Names(dialog),
            (std::vector<std::string>{"Close", "OK", "Cancel", "Show memory & disk space units in",
                                      "Bytes", "KB", "MB"}));
  NodeId bytes = Find(dialog, Role::RadioButton, "Bytes");
  EXPECT_TRUE(Has(bytes, access::kChecked));
  EXPECT_TRUE(Has(Find(dialog, Role::PushButton, "OK"), access::kDefault));
  EXPECT_TRUE(Has(dialog, access::kActive | access::kModal));
  EXPECT_FALSE(Has(Find(frame, Role::TreeItem, "Power"), access::kEnabled))
      << "the main window is disabled under the dialog";

  // Tab moves from OK to Cancel, and the focus event must again be the last of its batch.
  h_.driver().Key("tab");
  events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, Event::Kind::Focus);
  EXPECT_EQ(Read(events.back().node).name, "Cancel");

  Act(Find(dialog, Role::RadioButton, "MB"));
  EXPECT_TRUE(Has(Find(dialog, Role::RadioButton, "MB"), access::kChecked));
  // Choosing MB has to clear Bytes, as the two belong to one radio group.
  EXPECT_FALSE(Has(bytes, access::kChecked));
  Act(Find(dialog, Role::PushButton, "OK"));
  EXPECT_FALSE(Find(Role::Dialog)) << "OK pressed through the tree closes it";
  EXPECT_TRUE(Heard(Events(), Event::Kind::ChildRemoved, tree_->Root()));
  Node read;
  // Uses the tree's own Read, because the fixture's helper would report the vanished node as a
  // failure.
  EXPECT_FALSE(tree_->Read(bytes, read)) << "the dialog's parts have gone with it";
}

TEST_F(AccessibleTreeTest, AMenuOpenedThroughItsTitleTakesTheFocusAndItsItemsFollowTheKeys) {
  NodeId settings = Find(Role::Menu, "Settings");
  NodeId english = Find(settings, Role::MenuItem, "English");
  for (const NodeId& n : {settings, english})
    tree_->Watch(n);
  Events();
  // Acting on a menu title opens the menu and leaves it open, so the items can be examined before
  // any key is pressed.
  Act(settings);
  EXPECT_TRUE(Has(settings, access::kExpanded));
  EXPECT_TRUE(Has(english, access::kShowing));
  std::vector<Event> events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, Event::Kind::Focus);
  EXPECT_EQ(events.back().node, settings);
  EXPECT_GT(Read(english).bounds.width, 0) << "the open menu's items have their place";

  h_.driver().Key("down");
  events = Events();
  ASSERT_FALSE(events.empty());
  // English is the first item of Settings, so one press of Down lands on it.
  EXPECT_EQ(events.back().node, english) << "the highlighted item has the focus";
  EXPECT_TRUE(Has(english, access::kSelected));

  h_.driver().Key("escape");
  EXPECT_FALSE(Has(settings, access::kExpanded));
  EXPECT_FALSE(Has(english, access::kShowing));
  events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(Read(events.back().node).role, Role::Frame) << "the focus is back on the window";
}

// What a client hears must not hang on a repaint: these changes paint nothing, and only the
// platform's own reports of the focus and the menus tell them.
TEST_F(AccessibleTreeTest, AFocusMoveIsToldWhereNothingRepaints) {
  NodeId processes = Find(Role::TreeItem, "Processes");
  // The index is asked of the tree rather than written as a number, so the test does not depend on
  // where Processes stands among its siblings.
  ASSERT_TRUE(tree_->SelectChild(tree_->Parent(processes), tree_->IndexInParent(processes)));
  h_.display().Resume();
  NodeId table = Find(Role::Table);
  ASSERT_EQ(tree_->Rows(table), 1);
  // These checks set the scene: with a selected row, or with the focus already on the list, the
  // tap below would not prove that a move without a repaint is told.
  ASSERT_TRUE(tree_->SelectedChildren(table).empty());
  ASSERT_EQ(Read(tree_->FocusedNode()).role, Role::Frame) << "the bus's choice left the focus";
  Events();
  // A tap below the list's only row: the focus leaves the frame, which draws no focus, for a
  // list with no row to highlight.
  access::Bounds list = Read(table).bounds;
  // Four pixels in from the list's bottom left corner: inside the list, but clear of its single
  // row at the top.
  h_.driver().Tap(list.x + 4, list.y + list.height - 4);
  EXPECT_TRUE(FocusTold(Events(), table));
}

TEST_F(AccessibleTreeTest, TheMenuKeysAndAClosedMenusChangeAreToldWhereTheBarShowsNoChange) {
  NodeId program = Find(Role::Menu, "Program");
  NodeId refresh = Find(program, Role::MenuItem, "Refresh");
  // The menu spells it with a capital T, the toolbar button with a small one, and Find tells them
  // apart.
  NodeId hide = Find(program, Role::MenuItem, "Hide in Tray");
  NodeId english = Find(Role::MenuItem, "English");
  for (const NodeId& n : {program, refresh, hide, english})
    tree_->Watch(n);
  // F10 enters the menu bar at Program, and Down then opens that menu with Refresh highlighted.
  h_.driver().Key("f10");
  h_.driver().Key("down");
  ASSERT_TRUE(Has(refresh, access::kSelected)) << "the menu opened on its first item";
  Events();

  // The highlight moves inside the open menu: only the menu's own window repaints.
  h_.driver().Key("down");
  std::vector<Event> events = Events();
  // Down moves from Refresh to the next item, so one gains the selected state and the other loses
  // it, with the focus event last.
  EXPECT_EQ(StateTold(events, hide, access::kSelected), 1);
  EXPECT_EQ(StateTold(events, refresh, access::kSelected), 0);
  EXPECT_TRUE(FocusTold(events, hide));

  // Escape goes back to the title, shown pressed as it was.
  h_.driver().Key("escape");
  events = Events();
  EXPECT_EQ(StateTold(events, program, access::kExpanded), 0);
  EXPECT_EQ(StateTold(events, hide, access::kShowing), 0);
  EXPECT_TRUE(FocusTold(events, program));
  // The first Escape closed the menu but stayed on its title; this one leaves the bar. Its events
  // are dropped so that they do not mix with the check mark's.
  h_.driver().Key("escape");
  Events();

  // A check mark changed in a closed menu shows nowhere until the menu opens.
  CheckMenuItem(reinterpret_cast<HMENU>(english.item), kEnglish, MF_BYCOMMAND | MF_UNCHECKED);
  // English starts checked, so clearing the mark is a real change. The events are taken straight
  // away, with no Resume and no repaint in between.
  EXPECT_EQ(StateTold(Events(), english, access::kChecked), 0);
}

TEST_F(AccessibleTreeTest, TheColoursDialogsTextlessButtonsReadAsTheirLabelsInsideTheirGroups) {
  // Posted, not sent, so the call returns at once and the dialog opens when Resume lets the
  // program handle the message.
  PostMessageW(h_.MainWindow(), WM_COMMAND, kColours, 0);
  h_.display().Resume();
  NodeId dialog = Find(Role::Dialog, "Colors");
  ASSERT_TRUE(dialog);
  NodeId left = Find(dialog, Role::Grouping, "Left part");
  NodeId right = Find(dialog, Role::Grouping, "Right part");
  EXPECT_EQ(Names(left), (std::vector<std::string>{"Text color", "Background color", "Text color",
                                                   "Background color"}))
      << "the labels and the buttons named by them, in template order";
  // Children 0 and 1 are the labels, 2 and 3 the buttons that borrow their names. Position is used
  // because both pairs read alike.
  EXPECT_EQ(tree_->Parent(tree_->Children(left)[2]), left);
  EXPECT_EQ(Names(right).size(), 4u);
  // The last of the right group's four children, which is its second button.
  NodeId listBackground = tree_->Children(right)[3];
  EXPECT_EQ(Read(listBackground).role, Role::PushButton);
  EXPECT_EQ(Read(listBackground).description, "#ffffff") << "the colour its face shows";

  // Its button opens the colour picker, whose parts are named too.
  Act(listBackground);
  NodeId picker = Find(Role::Dialog, "Colour");
  ASSERT_TRUE(picker);
  NodeId basic = Find(picker, Role::ListBox, "Basic colours:");
  EXPECT_EQ(tree_->ChildCount(basic), 48);
  EXPECT_EQ(tree_->ChildCount(Find(picker, Role::ListBox, "Custom colours:")), 16);
  EXPECT_TRUE(Find(picker, Role::Panel, "Hue and saturation"));
  NodeId lum = Find(picker, Role::Slider, "Luminance");
  access::ValueState value;
  ASSERT_TRUE(tree_->ReadValue(lum, value));
  // 240 is the top of this slider's range, and white is the lightest colour, so it sits there.
  EXPECT_EQ(value.current, 240) << "white";
  EXPECT_EQ(Read(Find(picker, Role::Icon, "Colour")).description, "#ffffff");
  NodeId red = Find(picker, Role::Text, "Red:");
  access::TextState text;
  ASSERT_TRUE(tree_->ReadText(red, text));
  EXPECT_EQ(text.text, u"255");
  tree_->Watch(red);
  Events();
  // The caret is set at once: the event is expected without RunActions or Resume.
  ASSERT_TRUE(tree_->SetCaret(red, 1));
  std::vector<Event> events = Events();
  EXPECT_TRUE(Heard(events, Event::Kind::Caret, red));
}

TEST_F(AccessibleTreeTest, TheCaptionsBoxesReadAsPushButtonsThatDoWhatATapDoes) {
  // Run again for each way of closing the box, since the ids from a closed dialog no longer read.
  auto openAbout = [&] {
    Act(Find(Role::MenuItem, "About"));
    return Find(Role::Dialog, "About Kestrovan");
  };
  NodeId about = openAbout();
  ASSERT_TRUE(about);
  std::vector<std::string> names = Names(about);
  EXPECT_EQ(std::count(names.begin(), names.end(), "(c) 2026 Kestrovan"), 1)
      << "its empty line takes no name from the label above it";
  std::vector<NodeId> children = tree_->Children(about);
  // Guards the two indexed reads that follow.
  ASSERT_GE(children.size(), 2u);
  for (const auto& [node, name] : {std::pair{children[0], "OK"}, {children[1], "Close"}}) {
    Node box = Read(node);
    EXPECT_EQ(box.role, Role::PushButton);
    EXPECT_EQ(box.name, name);
    EXPECT_EQ(box.actions, std::vector<std::string>{"click"});
    // Three bits are masked and two expected, so this also proves that the focusable bit is clear.
    EXPECT_EQ(box.states & (access::kEnabled | access::kShowing | access::kFocusable),
              access::kEnabled | access::kShowing)
        << name << ": the caption takes no keyboard focus";
    EXPECT_EQ(tree_->Parent(node), about);
    // One pixel inside the box's top left corner, looked up from the root, must lead back to the
    // same node.
    EXPECT_EQ(tree_->At(tree_->Root(), box.bounds.x + 1, box.bounds.y + 1), node) << name;
  }

  // Each ends the box as a tap on it does; and the box is where a tap finds it.
  Act(children[0]);
  EXPECT_FALSE(Find(Role::Dialog)) << "OK";
  about = openAbout();
  Act(tree_->Children(about)[1]);
  EXPECT_FALSE(Find(Role::Dialog)) << "Close";
  about = openAbout();
  access::Bounds ok = Read(tree_->Children(about)[0]).bounds;
  h_.driver().Tap(ok.x + ok.width / 2, ok.y + ok.height / 2);
  EXPECT_FALSE(Find(Role::Dialog)) << "a tap on the OK box's place";

  // A dialog without the OK box shows its close box only, and under the colour picker it is
  // as disabled as the dialog.
  PostMessageW(h_.MainWindow(), WM_COMMAND, kColours, 0);
  h_.display().Resume();
  NodeId colours = Find(Role::Dialog, "Colors");
  // With no OK box the close box moves up to position 0; in the About dialog it was at 1.
  NodeId close = tree_->Children(colours)[0];
  EXPECT_EQ(Read(close).name, "Close");
  EXPECT_NE(tree_->Children(colours)[1].kind, NodeId::Kind::CaptionBox) << "no OK box";
  Act(Find(Find(colours, Role::Grouping, "Left part"), Role::PushButton, "Text color"));
  ASSERT_TRUE(Find(Role::Dialog, "Colour"));
  EXPECT_FALSE(Has(close, access::kEnabled));
  // A disabled box must refuse the action as well as read as disabled.
  EXPECT_FALSE(tree_->Act(close, 0));
}

TEST_F(AccessibleTreeTest, ThePickersGridsAndLuminanceSetThroughTheTreeChooseAsTheUserDoes) {
  PostMessageW(h_.MainWindow(), WM_COMMAND, kColours, 0);
  h_.display().Resume();
  NodeId colours = Find(Role::Dialog, "Colors");
  // Position 2 in the group is the Text color button, after the two labels.
  NodeId textColour = tree_->Children(Find(colours, Role::Grouping, "Left part"))[2];
  Act(textColour);
  NodeId picker = Find(Role::Dialog, "Colour");
  ASSERT_TRUE(picker);
  NodeId basic = Find(picker, Role::ListBox, "Basic colours:");
  NodeId custom = Find(picker, Role::ListBox, "Custom colours:");
  NodeId lum = Find(picker, Role::Slider, "Luminance");
  NodeId swatch = Find(picker, Role::Icon, "Colour");
  // Reads the field anew on each call, so the same lambda serves before and after a change of
  // colour.
  auto field = [&](const char* label) {
    access::TextState text;
    tree_->ReadText(Find(picker, Role::Text, label), text);
    return ToUtf8(text.text);
  };
  auto lumValue = [&] {
    access::ValueState value;
    tree_->ReadValue(lum, value);
    return value.current;
  };
  for (const NodeId& n : {basic, lum})
    tree_->Watch(n);
  Events();

  ASSERT_TRUE(tree_->SelectChild(custom, 2));
  EXPECT_EQ(tree_->SelectedChildren(custom), std::vector<int>{2});
  // The swatch and the chosen cell must tell the same colour, whatever that cell holds, so no
  // colour value is assumed.
  EXPECT_EQ(Read(swatch).description, Read(tree_->Child(custom, 2)).name);

  ASSERT_TRUE(tree_->SelectChild(basic, 16));  // red
  EXPECT_EQ(tree_->SelectedChildren(basic), std::vector<int>{16});
  EXPECT_EQ(field("Red:") + " " + field("Green:") + " " + field("Blue:"), "255 0 0");
  // Luminance is the mean of the largest and smallest parts on a scale of 240: (255 + 0) / 2 is
  // half of 255, giving 120.
  EXPECT_EQ(lumValue(), 120);
  std::vector<Event> events = Events();
  EXPECT_TRUE(Heard(events, Event::Kind::Selection, basic));
  EXPECT_TRUE(Heard(events, Event::Kind::Value, lum));

  ASSERT_TRUE(tree_->SetValue(lum, 60));
  EXPECT_EQ(lumValue(), 60);
  EXPECT_EQ(field("Lum:"), "60");
  // At luminance 60, a quarter of the scale, fully saturated red has its largest part at half of
  // 255, which rounds to 128, or 80 in hexadecimal.
  EXPECT_EQ(Read(swatch).description, "#800000");
  EXPECT_TRUE(tree_->SelectedChildren(basic).empty()) << "no basic colour is that dark red";
  EXPECT_FALSE(tree_->SetValue(lum, 241)) << "past the bar's top";
  // A value out of range is refused and not clamped: the slider stays at 60 instead of going to
  // 240.
  EXPECT_EQ(lumValue(), 60);

  Act(Find(picker, Role::PushButton, "OK"));
  EXPECT_FALSE(Find(Role::Dialog, "Colour"));
  // The button belongs to the Colors dialog, which stayed open underneath, so its id still reads
  // and now shows the accepted colour.
  EXPECT_EQ(Read(textColour).description, "#800000") << "the picker's answer";
}

TEST_F(AccessibleTreeTest, TheTerminateQuestionReadsAsAnAlertWithItsTextAndAnswers) {
  NodeId processes = Find(Role::TreeItem, "Processes");
  NodeId pda = tree_->Parent(processes);
  ASSERT_TRUE(tree_->SelectChild(pda, tree_->IndexInParent(processes)));
  h_.display().Resume();
  NodeId table = Find(Role::Table);
  ASSERT_EQ(Read(tree_->Cell(table, 0, 0)).name, "SHELL.EXE");
  // Resume has to follow, so that the program can react to the selected row and enable the command
  // before the button is checked.
  ASSERT_TRUE(tree_->SelectRow(table, 0));
  h_.display().Resume();
  // The second column is read on purpose: the whole row counts as selected, not just its first
  // cell.
  EXPECT_TRUE(Has(tree_->Cell(table, 0, 1), access::kSelected));
  NodeId terminate = Find(Find(Role::ToolBar), Role::PushButton, "Terminate process");
  ASSERT_TRUE(Has(terminate, access::kEnabled)) << "a chosen row enables it";
  Act(terminate);

  NodeId alert = Find(Role::Alert);
  ASSERT_TRUE(alert);
  EXPECT_EQ(Read(alert).name, "Velquor Kestrovan");
  // The box's icon, its text and its answers are its controls, as a template made them.
  EXPECT_EQ(Names(alert),
            (std::vector<std::string>{"Close", "", "Are you sure you want to stop the process?",
                                      "Yes", "No"}));
  EXPECT_EQ(Read(tree_->Children(alert)[1]).role, Role::Icon);
  EXPECT_EQ(Read(tree_->Children(alert)[2]).role, Role::Label);
  // Counted while the question is still open, so the comparison after No shows that declining
  // removes nothing from the list.
  int rows = tree_->Rows(table);
  Act(Find(alert, Role::PushButton, "No"));
  EXPECT_FALSE(Find(Role::Alert));
  EXPECT_EQ(tree_->Rows(table), rows);
}

}  // namespace
}  // namespace kv::test
