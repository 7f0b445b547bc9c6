/*
 * Drives a tree view control through window messages, taps and keys, and checks its replies, its
 * notifications to the parent and the pixels it paints. Each test makes a tree with MakeTree,
 * usually fills it with Fill, and then works through small helpers that send messages to whichever
 * window tree_ names at that moment. What the control reports comes back through OnNotify, which
 * logs it in notes_ or draws_ and returns what answer_ or drawAnswer_ decides, so a test vetoes or
 * recolours by setting a lambda. The logs grow until a test clears them, and painting has to be
 * forced with Pump or UpdateWindow before pixels are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/comctl/control_fixture.h"

namespace kv::comctl {
namespace {

constexpr int kTreeId = 7;
constexpr int kTreeX = 10, kTreeY = 20;  // the tree's place in the frame (at the screen's origin)
constexpr DWORD kFullStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
constexpr int kIndent = 19;  // pixels a level

// A notification as the parent saw it. For the tree view's own records: the action, the old
// and the new node with the new one's state and param; for TVN_KEYDOWN the key in action.
struct Note {
  UINT code;
  // Stays 0 for codes that OnNotify has no record for, so Note{NM_RCLICK} compares equal by its
  // code with the rest at their defaults.
  UINT action = 0;
  // Null in expansion notes. In selection notes it is the node losing the selection, or null when
  // nothing was selected.
  HTREEITEM oldItem = nullptr;
  HTREEITEM newItem = nullptr;
  // The state at the moment of the notice, so it differs within a pair: 0 in TVN_ITEMEXPANDINGW,
  // kExpandedStates in the TVN_ITEMEXPANDEDW that follows.
  UINT newState = 0;
  LPARAM newParam = 0;
  // Compares every field, so an expected note has to give the state and param as well as the code.
  bool operator==(const Note&) const = default;
};
// Lets a failed comparison print readable notes. Codes are negative numbers kept in a UINT, and
// the cast shows TVN_SELCHANGEDW as -451 instead of a value above four billion.
std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{code " << static_cast<int>(n.code) << ", action " << n.action << ", old "
            << n.oldItem << ", new " << n.newItem << " state " << n.newState << " param "
            << n.newParam << "}";
}

// The state of an open node. Collapsing clears TVIS_EXPANDED but leaves TVIS_EXPANDEDONCE, which
// is why the notes after a collapse expect that bit alone.
constexpr UINT kExpandedStates = TVIS_EXPANDED | TVIS_EXPANDEDONCE;

// A custom draw stage as the parent saw it.
struct Draw {
  DWORD stage;
  DWORD_PTR item = 0;
  UINT itemState = 0;
  LPARAM param = 0;
  // The colours the tree proposed: OnNotify copies them before drawAnswer_ gets the chance to
  // overwrite them.
  COLORREF text = 0, back = 0;
  RECT rc{};
};

// A platform with a 640 x 240 screen, the window manager and the common controls, and a frame
// filling the screen that records what its trees tell it and lets a test answer.
class TreeViewTest : public ControlTest {
 public:
  ~TreeViewTest() override {
    // The tree never destroys a list it was given, so the fixture has to. The pointer is null in
    // tests that did not call GiveImages.
    if (images_ != nullptr) ImageList_Destroy(images_);
  }
  // Follows tree_, so after a second MakeTree, or an assignment to tree_, the base fixture works
  // on that other window.
  HWND Control() const override { return tree_; }

  // Runs for each notification and fails the test if it comes from a window other than the current
  // tree_. That includes one sent while CreateWindowExW is still running, because tree_ is not yet
  // assigned then.
  LRESULT OnNotify(NMHDR& h) override {
    EXPECT_EQ(h.hwndFrom, tree_);
    EXPECT_EQ(h.idFrom, static_cast<UINT_PTR>(kTreeId));
    if (h.code == NM_CUSTOMDRAW) {
      // The cast works because the custom draw record begins with the NMHDR. The reference is not
      // const, since drawAnswer_ may write new colours into the record for the tree to read back.
      auto& cd = reinterpret_cast<NMTVCUSTOMDRAW&>(h);
      draws_.push_back({cd.nmcd.dwDrawStage, cd.nmcd.dwItemSpec, cd.nmcd.uItemState,
                        cd.nmcd.lItemlParam, cd.clrText, cd.clrTextBk, cd.nmcd.rc});
      // Without a drawAnswer_ the tree is told to draw by default, which also means it sends no
      // stages for single nodes.
      return drawAnswer_ ? drawAnswer_(cd) : CDRF_DODEFAULT;
    }
    Note n{h.code};
    if (h.code == TVN_KEYDOWN) n.action = reinterpret_cast<const NMTVKEYDOWN&>(h).wVKey;
    if (h.code == TVN_SELCHANGINGW || h.code == TVN_SELCHANGEDW || h.code == TVN_ITEMEXPANDINGW ||
        h.code == TVN_ITEMEXPANDEDW) {
      const auto& tv = reinterpret_cast<const NMTREEVIEWW&>(h);
      n = {h.code,           tv.action,        tv.itemOld.hItem,
           tv.itemNew.hItem, tv.itemNew.state, tv.itemNew.lParam};
      // The mask tells which fields of itemNew are filled in, so this vouches for the handle,
      // state and param copied just above.
      EXPECT_EQ(tv.itemNew.mask, static_cast<UINT>(TVIF_HANDLE | TVIF_STATE | TVIF_PARAM));
    }
    // Logged before answer_ runs, so a vetoed notice, or one whose answer destroys the tree, is
    // still on record.
    notes_.push_back(n);
    // Zero lets the change go ahead; an answer of 1 to a TVN_...ING code vetoes it.
    return answer_ ? answer_(h) : 0;
  }

  // Points tree_ at the new window without destroying the previous one. A test that needs both
  // saves the first handle, and a_ to b_ keep naming nodes of the old tree until Fill runs again.
  HWND MakeTree(DWORD style = kFullStyle, int width = 200, int height = 120) {
    tree_ = CreateWindowExW(
        0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | style, kTreeX, kTreeY, width, height, frame_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), nullptr, nullptr);
    return tree_;
  }

  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendMessageW(tree_, message, wParam, lParam);
  }
  // Taken for any typed pointer, which covers HTREEITEM and HIMAGELIST as well as records. A bare
  // nullptr gives no type to deduce, so tests that pass null cast it first.
  template <typename Record>
  LRESULT Send(UINT message, WPARAM wParam, Record* record) const {
    return SendMessageW(tree_, message, wParam, reinterpret_cast<LPARAM>(record));
  }

  // Appends by default and returns null when the tree refuses the parent or the node to insert
  // after.
  HTREEITEM Insert(HTREEITEM parent, const char16_t* text, LPARAM param = 0,
                   HTREEITEM after = TVI_LAST, int image = 0) const {
    TVINSERTSTRUCTW is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The field is not const because the same record also serves for reading text out. Inserting
    // only reads it.
    is.item.pszText = const_cast<LPWSTR>(text);
    is.item.lParam = param;
    // Both icons are the same, so selecting a node does not change its picture.
    is.item.iImage = is.item.iSelectedImage = image;
    return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMW, 0, &is));
  }
  // TVGN_ROOT, TVGN_CARET and TVGN_FIRSTVISIBLE start from no node, hence the null default. Null
  // comes back both for no such neighbour and for a handle the tree does not accept.
  HTREEITEM Next(UINT relation, HTREEITEM from = nullptr) const {
    return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, relation, from));
  }
  HTREEITEM Caret() const { return Next(TVGN_CARET); }
  std::u16string Text(HTREEITEM item) const {
    WCHAR buffer[64] = {};
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = 64;
    // A marker instead of an empty string keeps a refused handle apart from a node with no text.
    if (!Send(TVM_GETITEMW, 0, &tv)) return u"<none>";
    return buffer;
  }
  // The texts of the children of parent (null: the top level), joined by spaces.
  std::u16string Children(HTREEITEM parent) const {
    std::u16string out;
    // The top level has no parent handle to ask about, so its first node is found through
    // TVGN_ROOT.
    HTREEITEM n = parent != nullptr ? Next(TVGN_CHILD, parent) : Next(TVGN_ROOT);
    for (; n != nullptr; n = Next(TVGN_NEXT, n))
      out += (out.empty() ? u"" : u" ") + Text(n);
    return out;
  }
  // The texts of the rows shown, from the first one shown.
  std::u16string Shown() const {
    // Children of a collapsed node are passed over, so Fill's tree reads "Alpha Beta" until Alpha
    // opens and "Alpha a0 a1 Beta" after.
    std::u16string out;
    for (HTREEITEM n = Next(TVGN_FIRSTVISIBLE); n != nullptr; n = Next(TVGN_NEXTVISIBLE, n))
      out += (out.empty() ? u"" : u" ") + Text(n);
    return out;
  }
  UINT State(HTREEITEM item) const {
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_STATE;
    tv.hItem = item;
    // Keeps to the low byte, where the selected and expanded bits are, and leaves out the overlay
    // and state image indexes above it.
    tv.stateMask = 0xFF;
    Send(TVM_GETITEMW, 0, &tv);
    return tv.state;
  }
  // True also when the node was selected already, false after a veto or for a bad handle. Null
  // clears the selection.
  bool Select(HTREEITEM item) const { return Send(TVM_SELECTITEM, TVGN_CARET, item) != 0; }
  bool Expand(HTREEITEM item, UINT code = TVE_EXPAND) const {
    return Send(TVM_EXPAND, code, item) != 0;
  }
  // With label true the rectangle is that of the text alone, otherwise of the whole row. Hidden
  // nodes and bad handles give -1 on all sides, which no shown row has.
  RECT ItemRect(HTREEITEM item, bool label = true) const {
    RECT r{};
    auto raw = reinterpret_cast<std::uintptr_t>(item);
    // This message takes the node's handle in the first bytes of the same RECT it fills in.
    // Copying the bytes avoids writing to the RECT through a pointer of another type.
    std::memcpy(&r, &raw, sizeof(raw));
    if (!Send(TVM_GETITEMRECT, label ? TRUE : FALSE, &r)) return {-1, -1, -1, -1};
    return r;
  }
  static POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Takes client coordinates. The tree fills in both the flags and the node, and hItem stays null
  // where there is none.
  TVHITTESTINFO HitTest(POINT pt) const {
    TVHITTESTINFO info{};
    info.pt = pt;
    Send(TVM_HITTEST, 0, &info);
    return info;
  }

  // An image list of one 16 x 16 icon of a single colour, set as the tree's normal list.
  void GiveImages(std::uint32_t argb = 0xFF00A000) {
    images_ = ImageList_Create(16, 16, ILC_COLORDDB, 1, 1);
    gdi::Image image;
    image.width = image.height = 16;
    // 256 is 16 x 16 pixels, each with its alpha in the top byte.
    image.argb.assign(256, argb);
    HICON icon = gdi_->CreateIconFromImage(image);
    ImageList_AddIcon(images_, icon);
    // The list keeps its own copy of the picture, so the icon can go at once.
    DestroyIcon(icon);
    Send(TVM_SETIMAGELIST, TVSIL_NORMAL, images_);
  }

  // A tree of two top-level nodes, A (params 1) with children a0, a1 (10, 11) and B (2).
  void Fill() {
    // Both top-level nodes start collapsed, and every call replaces the four handles, so nodes
    // from an earlier fill can no longer be named through them.
    a_ = Insert(TVI_ROOT, u"Alpha", 1);
    a0_ = Insert(a_, u"a0", 10);
    a1_ = Insert(a_, u"a1", 11);
    b_ = Insert(TVI_ROOT, u"Beta", 2);
  }

  // Counts handles across the whole platform instead of asking the tree, so it also catches nodes
  // that a tree stopped counting but did not release, and it includes the nodes of a second tree.
  std::size_t LiveNodes() const { return platform_.handles.Live(HandleKind::TreeItem); }

  HWND tree_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HTREEITEM a_ = nullptr, a0_ = nullptr, a1_ = nullptr, b_ = nullptr;
  std::vector<Note> notes_;
  std::vector<Draw> draws_;
  std::function<LRESULT(const NMHDR&)> answer_;
  std::function<LRESULT(NMTVCUSTOMDRAW&)> drawAnswer_;
};

// --- nodes ---

TEST_F(TreeViewTest, InsertsUnderTheParentWhereAsked) {
  MakeTree();
  HTREEITEM a = Insert(TVI_ROOT, u"A");
  HTREEITEM b = Insert(TVI_ROOT, u"B");
  HTREEITEM x1 = Insert(a, u"x1");
  HTREEITEM x3 = Insert(a, u"x3");
  Insert(a, u"x0", 0, TVI_FIRST);
  // Inserting after x1 puts x2 between x1 and x3, although x3 was added earlier.
  Insert(a, u"x2", 0, x1);
  Insert(a, u"x4", 0, TVI_LAST);
  EXPECT_EQ(Children(nullptr), u"A B");
  EXPECT_EQ(Children(a), u"x0 x1 x2 x3 x4");
  EXPECT_EQ(Next(TVGN_PARENT, x3), a);
  EXPECT_EQ(Next(TVGN_PARENT, a), nullptr) << "the top level has no parent";
  // Both walks meet at x2, which proves the links in the two directions agree.
  EXPECT_EQ(Next(TVGN_PREVIOUS, x3), Next(TVGN_NEXT, x1));
  EXPECT_EQ(Next(TVGN_CHILD, b), nullptr);
  EXPECT_EQ(Send(TVM_GETCOUNT), 7);

  // b is at the top level while the parent asked for is a, so the position makes no sense and
  // nothing is inserted.
  EXPECT_EQ(Insert(a, u"bad", 0, b), nullptr) << "after a node that is not a sibling";
  EXPECT_EQ(Send(TVM_INSERTITEMW, 0, static_cast<TVINSERTSTRUCTW*>(nullptr)), 0);
  EXPECT_EQ(Send(TVM_GETCOUNT), 7);
  // Two top-level nodes and five children. The two refused inserts left no handle behind.
  EXPECT_EQ(LiveNodes(), 7u);
}

TEST_F(TreeViewTest, ReadsAndChangesNodesThroughTheirHandles) {
  MakeTree();
  HTREEITEM n = Insert(TVI_ROOT, u"Processor", 77, TVI_LAST, 3);
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_PARAM;  // no TVIF_HANDLE
  item.hItem = n;
  // hItem is filled in, but without its mask bit the tree must not use it, for reading or for
  // writing.
  EXPECT_FALSE(Send(TVM_GETITEMW, 0, &item));
  EXPECT_FALSE(Send(TVM_SETITEMW, 0, &item));

  // Starts full of marks, so a missing terminator would show up in the comparison.
  WCHAR buffer[5] = {u'#', u'#', u'#', u'#', u'#'};
  item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_CHILDREN;
  item.pszText = buffer;
  // Room for four characters and the terminator, so "Processor" comes back as "Proc".
  item.cchTextMax = 5;
  ASSERT_TRUE(Send(TVM_GETITEMW, 0, &item));
  EXPECT_EQ(std::u16string(buffer), u"Proc") << "cut to the buffer with its terminator";
  EXPECT_EQ(item.lParam, 77);
  EXPECT_EQ(item.iImage, 3);
  EXPECT_EQ(item.cChildren, 0);

  TVITEMW change{};
  change.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
  change.hItem = n;
  change.pszText = const_cast<LPWSTR>(u"Memory");
  change.lParam = 78;
  EXPECT_TRUE(Send(TVM_SETITEMW, 0, &change));
  EXPECT_EQ(Text(n), u"Memory");
  item.mask = TVIF_HANDLE | TVIF_PARAM;
  Send(TVM_GETITEMW, 0, &item);
  EXPECT_EQ(item.lParam, 78);
}

TEST_F(TreeViewTest, AStaleOrForeignHandleFailsEveryMessage) {
  MakeTree();
  Fill();
  // MakeTree is about to replace tree_, so the first tree is kept aside and put back before the
  // bad handles are tried.
  HWND first = tree_;
  HTREEITEM foreign = nullptr;
  MakeTree();
  foreign = Insert(TVI_ROOT, u"elsewhere");
  tree_ = first;
  ASSERT_TRUE(Send(TVM_DELETEITEM, 0, a1_));
  EXPECT_EQ(Send(TVM_GETCOUNT), 3);
  // Three ways to be wrong: a node already deleted, a live node of another tree, and a live handle
  // that is a window and not a node.
  for (HTREEITEM bad : {a1_, foreign, reinterpret_cast<HTREEITEM>(frame_)}) {
    EXPECT_EQ(Text(bad), u"<none>");
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = bad;
    EXPECT_FALSE(Send(TVM_SETITEMW, 0, &item));
    EXPECT_FALSE(Send(TVM_DELETEITEM, 0, bad));
    EXPECT_FALSE(Expand(bad));
    EXPECT_FALSE(Select(bad));
    EXPECT_FALSE(Send(TVM_ENSUREVISIBLE, 0, bad));
    EXPECT_EQ(Next(TVGN_NEXT, bad), nullptr);
    EXPECT_EQ(Next(TVGN_PARENT, bad), nullptr);
    EXPECT_EQ(Insert(bad, u"child"), nullptr);
    EXPECT_EQ(ItemRect(bad).left, -1);
  }
  EXPECT_EQ(Caret(), nullptr);
  // Neither the refused requests nor the deletion of a1_, which was not selected, told the parent
  // anything.
  EXPECT_TRUE(notes_.empty());
  EXPECT_EQ(Send(TVM_GETCOUNT), 3);
}

TEST_F(TreeViewTest, NodesAreCountedUntilDeletedOrTheirTreeGoes) {
  MakeTree();
  Fill();
  EXPECT_EQ(LiveNodes(), 4u);
  EXPECT_TRUE(Send(TVM_DELETEITEM, 0, a_));
  // Of the four nodes Alpha takes a0 and a1 with it, which leaves Beta.
  EXPECT_EQ(LiveNodes(), 1u) << "a node goes with its children";
  EXPECT_EQ(Children(nullptr), u"Beta");
  EXPECT_TRUE(Send(TVM_DELETEITEM, 0, TVI_ROOT));
  EXPECT_EQ(LiveNodes(), 0u);
  EXPECT_EQ(Send(TVM_GETCOUNT), 0);
  // Filled again so that destroying the window, and not a delete message, has to release the
  // nodes.
  Fill();
  DestroyWindow(tree_);
  EXPECT_EQ(LiveNodes(), 0u);
}

// --- expansion and selection ---

TEST_F(TreeViewTest, ExpandsAndCollapsesWithNotificationsTheParentCanVeto) {
  MakeTree();
  Fill();
  EXPECT_EQ(Shown(), u"Alpha Beta");
  EXPECT_TRUE(Expand(a_));
  EXPECT_EQ(notes_,
            (std::vector<Note>{{TVN_ITEMEXPANDINGW, TVE_EXPAND, nullptr, a_, 0, 1},
                               {TVN_ITEMEXPANDEDW, TVE_EXPAND, nullptr, a_, kExpandedStates, 1}}));
  EXPECT_EQ(Shown(), u"Alpha a0 a1 Beta");
  notes_.clear();
  // Asking for a state the node is already in succeeds, but sends no notes.
  EXPECT_TRUE(Expand(a_));
  EXPECT_TRUE(notes_.empty()) << "already expanded";
  EXPECT_FALSE(Expand(b_)) << "no children";
  // A code of 0 names no action, so it fails even though the node has children.
  EXPECT_FALSE(Expand(a_, 0));

  answer_ = [](const NMHDR& h) -> LRESULT { return h.code == TVN_ITEMEXPANDINGW ? 1 : 0; };
  EXPECT_FALSE(Expand(a_, TVE_TOGGLE));
  // Only the TVN_ITEMEXPANDINGW arrived: after a veto there is no second note.
  EXPECT_EQ(notes_.size(), 1u);
  EXPECT_EQ(Shown(), u"Alpha a0 a1 Beta") << "vetoed";
  answer_ = nullptr;
  notes_.clear();
  EXPECT_TRUE(Expand(a_, TVE_TOGGLE));
  // A toggle is reported as the action it turned into, here TVE_COLLAPSE, with only the
  // once-expanded bit left in the state.
  EXPECT_EQ(notes_.back(),
            (Note{TVN_ITEMEXPANDEDW, TVE_COLLAPSE, nullptr, a_, TVIS_EXPANDEDONCE, 1}));
  EXPECT_EQ(Shown(), u"Alpha Beta");
}

TEST_F(TreeViewTest, SelectingNotifiesBeforeItReturnsAndNotAtAllForTheSelectedNode) {
  MakeTree();
  Fill();
  std::vector<HTREEITEM> caretSeen;
  // Asks for the selection from inside each notification, to pin down when it changes between the
  // two notes.
  answer_ = [&](const NMHDR&) -> LRESULT {
    caretSeen.push_back(Caret());
    return 0;
  };
  ASSERT_TRUE(Select(b_));
  // TVC_UNKNOWN is the cause given for a selection made by a message. Taps give TVC_BYMOUSE and
  // keys TVC_BYKEYBOARD.
  EXPECT_EQ(notes_,
            (std::vector<Note>{{TVN_SELCHANGINGW, TVC_UNKNOWN, nullptr, b_, 0, 2},
                               {TVN_SELCHANGEDW, TVC_UNKNOWN, nullptr, b_, TVIS_SELECTED, 2}}));
  // The first note still sees the old selection, which was empty, and the second already sees b_.
  EXPECT_EQ(caretSeen, (std::vector<HTREEITEM>{nullptr, b_}));
  EXPECT_EQ(State(b_) & TVIS_SELECTED, static_cast<UINT>(TVIS_SELECTED));

  notes_.clear();
  EXPECT_TRUE(Select(b_));
  EXPECT_TRUE(notes_.empty()) << "already selected";

  answer_ = [](const NMHDR& h) -> LRESULT { return h.code == TVN_SELCHANGINGW ? 1 : 0; };
  EXPECT_FALSE(Select(a_));
  EXPECT_EQ(notes_.size(), 1u);
  EXPECT_EQ(Caret(), b_) << "vetoed";

  answer_ = nullptr;
  notes_.clear();
  EXPECT_TRUE(Select(nullptr));
  // With no new node the state and param are 0, and only the old handle says what happened.
  EXPECT_EQ(notes_.back(), (Note{TVN_SELCHANGEDW, TVC_UNKNOWN, b_, nullptr, 0, 0}));
  EXPECT_EQ(Caret(), nullptr);
}

TEST_F(TreeViewTest, SelectingANodeInsideACollapsedParentExpandsIt) {
  MakeTree();
  Fill();
  ASSERT_TRUE(Select(a1_));
  EXPECT_EQ(Shown(), u"Alpha a0 a1 Beta");
  std::vector<UINT> codes;
  for (const Note& n : notes_)
    codes.push_back(n.code);
  // The parent opens between the two selection notes, so by the time TVN_SELCHANGEDW arrives the
  // node is in view of its expanded parent.
  EXPECT_EQ(codes, (std::vector<UINT>{TVN_SELCHANGINGW, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW,
                                      TVN_SELCHANGEDW}));

  // Collapsing it again moves the selection up to it.
  notes_.clear();
  // a1_ would be hidden by this, and a hidden node may not stay selected.
  EXPECT_TRUE(Expand(a_, TVE_COLLAPSE));
  EXPECT_EQ(Caret(), a_);
  EXPECT_EQ(notes_.back(),
            (Note{TVN_SELCHANGEDW, TVC_UNKNOWN, a1_, a_, TVIS_SELECTED | TVIS_EXPANDEDONCE, 1}));
}

TEST_F(TreeViewTest, DeletingTheSelectedNodeSelectsItsNeighbour) {
  MakeTree();
  Fill();
  Select(a0_);
  notes_.clear();
  answer_ = [](const NMHDR&) -> LRESULT { return 1; };  // a veto cannot keep a deleted node
  EXPECT_TRUE(Send(TVM_DELETEITEM, 0, a0_));
  EXPECT_EQ(Caret(), a1_) << "the next sibling";
  // The note still gives the handle of the node being deleted as the old one, and the new state
  // and param are those of a1_.
  EXPECT_EQ(notes_.back(), (Note{TVN_SELCHANGEDW, TVC_UNKNOWN, a0_, a1_, TVIS_SELECTED, 11}));
  EXPECT_TRUE(Send(TVM_DELETEITEM, 0, a1_));
  EXPECT_EQ(Caret(), a_) << "the parent, once there are no siblings";
  EXPECT_TRUE(Send(TVM_DELETEITEM, 0, TVI_ROOT));
  EXPECT_EQ(Caret(), nullptr);
}

TEST_F(TreeViewTest, SurvivesAParentThatDestroysItFromANotification) {
  MakeTree();
  Fill();
  // The window goes while the tree is still handling the tap that caused the note, so it must not
  // touch its own data once the parent returns.
  answer_ = [this](const NMHDR& h) -> LRESULT {
    if (h.code == TVN_SELCHANGEDW) DestroyWindow(tree_);
    return 0;
  };
  Tap(Middle(ItemRect(b_)));
  EXPECT_FALSE(IsWindow(tree_));
  EXPECT_EQ(LiveNodes(), 0u);
}

// --- input ---

TEST_F(TreeViewTest, ATapOnALabelOrIconSelectsItAndGivesTheTreeTheFocus) {
  MakeTree();
  GiveImages();
  Fill();
  Tap(Middle(ItemRect(b_)));
  EXPECT_EQ(GetFocus(), tree_);
  EXPECT_EQ(notes_,
            (std::vector<Note>{{TVN_SELCHANGINGW, TVC_BYMOUSE, nullptr, b_, 0, 2},
                               {TVN_SELCHANGEDW, TVC_BYMOUSE, nullptr, b_, TVIS_SELECTED, 2}}));
  RECT label = ItemRect(a_);
  // The icon is 16 pixels wide and stands to the left of the text, so 8 pixels left of the label
  // falls inside it.
  Tap({label.left - 8, Middle(label).y});
  EXPECT_EQ(Caret(), a_) << "on the icon";
  notes_.clear();
  Tap({label.right + 10, Middle(label).y});
  Tap({label.left, ItemRect(b_).bottom + 10});
  EXPECT_TRUE(notes_.empty()) << "right of the label, and below the nodes";
  EXPECT_EQ(Caret(), a_);
}

TEST_F(TreeViewTest, ATapOnAButtonOrADoubleTapOnANodeTogglesIt) {
  MakeTree();
  Fill();
  // The whole row is wanted, not the label, because the button lies left of the text. At the top
  // level it is centred in the first 19 pixels, at 19 / 2 = 9.
  RECT row = ItemRect(a_, false);
  POINT button{kIndent / 2, Middle(row).y};
  Tap(button);
  EXPECT_EQ(Shown(), u"Alpha a0 a1 Beta");
  EXPECT_EQ(Caret(), nullptr) << "the button does not select";
  Tap(button);
  EXPECT_EQ(Shown(), u"Alpha Beta");

  // The first tap selects and the second toggles, so one double tap does both.
  DoubleTap(Middle(ItemRect(a_)));
  EXPECT_EQ(Caret(), a_);
  EXPECT_EQ(Shown(), u"Alpha a0 a1 Beta");
  DoubleTap(Middle(ItemRect(a_)));
  EXPECT_EQ(Shown(), u"Alpha Beta");
  // Alpha is closed here and would open, but an answer of 1 to NM_DBLCLK means the parent has
  // handled it and the tree leaves the node alone.
  answer_ = [](const NMHDR& h) -> LRESULT { return h.code == NM_DBLCLK ? 1 : 0; };
  DoubleTap(Middle(ItemRect(a_)));
  EXPECT_EQ(Shown(), u"Alpha Beta") << "the parent dealt with the double tap";
}

TEST_F(TreeViewTest, KeysMoveTheSelectionAndOpenAndCloseNodesAfterReportingTheKey) {
  MakeTree();
  Fill();
  SetFocus(tree_);
  Key(VK_DOWN);
  EXPECT_EQ(Caret(), a_) << "the first node when none was selected";
  EXPECT_EQ(notes_.front(), (Note{TVN_KEYDOWN, VK_DOWN}));
  EXPECT_EQ(notes_.back(), (Note{TVN_SELCHANGEDW, TVC_BYKEYBOARD, nullptr, a_, TVIS_SELECTED, 1}));
  struct Step {
    unsigned vk;
    // A pointer to the member, looked up in the fixture when the step runs.
    HTREEITEM TreeViewTest::*caret;
    const char16_t* shown;
  };
  // The steps are one continuous walk: each starts from the selection and expansion the previous
  // one left, so their order matters. Right and Left each do one of two things, depending on
  // whether the node is open.
  const Step steps[] = {
      {VK_RIGHT, &TreeViewTest::a_, u"Alpha a0 a1 Beta"},   // opens
      {VK_RIGHT, &TreeViewTest::a0_, u"Alpha a0 a1 Beta"},  // goes to the first child
      {VK_DOWN, &TreeViewTest::a1_, u"Alpha a0 a1 Beta"},
      {VK_DOWN, &TreeViewTest::b_, u"Alpha a0 a1 Beta"},
      {VK_DOWN, &TreeViewTest::b_, u"Alpha a0 a1 Beta"},  // stays at the end
      {VK_UP, &TreeViewTest::a1_, u"Alpha a0 a1 Beta"},
      {VK_LEFT, &TreeViewTest::a_, u"Alpha a0 a1 Beta"},  // up to the parent
      {VK_LEFT, &TreeViewTest::a_, u"Alpha Beta"},        // closes
      {VK_END, &TreeViewTest::b_, u"Alpha Beta"},
      {VK_HOME, &TreeViewTest::a_, u"Alpha Beta"},
  };
  for (const Step& s : steps) {
    notes_.clear();
    Key(s.vk);
    EXPECT_EQ(Caret(), this->*s.caret) << "key " << s.vk;
    EXPECT_EQ(Shown(), s.shown) << "key " << s.vk;
    ASSERT_FALSE(notes_.empty());
    // The key is reported before anything it causes, so it comes first even when the selection or
    // expansion changes as well.
    EXPECT_EQ(notes_.front(), (Note{TVN_KEYDOWN, s.vk}));
  }
}

TEST_F(TreeViewTest, TheRightButtonOnlyAsksForAMenuAndLeavesTheCursorWhereItWas) {
  MakeTree();
  Fill();
  Select(a_);
  notes_.clear();
  HTREEITEM found = nullptr;
  answer_ = [&](const NMHDR& h) -> LRESULT {
    if (h.code != NM_RCLICK) return 0;
    // Finds the node as a program would before showing its menu: from the cursor, turned into the
    // tree's own coordinates. This works only if the cursor is at the tapped point when NM_RCLICK
    // arrives.
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(tree_, &cursor);
    found = HitTest(cursor).hItem;
    return 0;
  };
  POINT on = Middle(ItemRect(b_));
  Tap(on, 1);
  // The list holds this one note, so the right button sent no selection notes.
  EXPECT_EQ(notes_, (std::vector<Note>{{NM_RCLICK}}));
  EXPECT_EQ(found, b_);
  EXPECT_EQ(Caret(), a_) << "the selection stays";
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, ToScreen(on).x);
  EXPECT_EQ(cursor.y, ToScreen(on).y);
}

// --- geometry ---

TEST_F(TreeViewTest, HitTestNamesThePartOfTheRowUnderThePoint) {
  MakeTree(kFullStyle, 200, 120);
  GiveImages();
  Fill();
  Expand(a_);
  // a0 is one level down: the column from 0 to 18 belongs to its parent and the one from 19 to 37
  // would hold its own button.
  RECT label = ItemRect(a0_);
  int y = Middle(label).y;
  int buttonX = kIndent / 2;
  struct Case {
    POINT pt;
    UINT flags;
    HTREEITEM TreeViewTest::*item;  // null member for none
  };
  // The client area is 200 x 120, so x = 200 and y = 120 are the first points outside it. Below
  // the last row but still inside is TVHT_NOWHERE, and a point outside on two sides gets both
  // flags, as at -1, 130.
  const Case cases[] = {
      {{Middle(label).x, y}, TVHT_ONITEMLABEL, &TreeViewTest::a0_},
      {{label.left - 8, y}, TVHT_ONITEMICON, &TreeViewTest::a0_},
      {{buttonX, y}, TVHT_ONITEMINDENT, &TreeViewTest::a0_},            // a parent's column
      {{kIndent + buttonX, y}, TVHT_ONITEMINDENT, &TreeViewTest::a0_},  // no children: no button
      {{buttonX, Middle(ItemRect(a_)).y}, TVHT_ONITEMBUTTON, &TreeViewTest::a_},
      {{label.right + 5, y}, TVHT_ONITEMRIGHT, &TreeViewTest::a0_},
      {{20, ItemRect(b_).bottom + 2}, TVHT_NOWHERE, nullptr},
      {{20, -1}, TVHT_ABOVE, nullptr},
      {{20, 120}, TVHT_BELOW, nullptr},
      {{-1, y}, TVHT_TOLEFT, nullptr},
      {{200, y}, TVHT_TORIGHT, nullptr},
      {{-1, 130}, TVHT_TOLEFT | TVHT_BELOW, nullptr},
  };
  for (const Case& c : cases) {
    TVHITTESTINFO info = HitTest(c.pt);
    HTREEITEM expected = c.item != nullptr ? this->*c.item : nullptr;
    EXPECT_EQ(info.flags, c.flags) << c.pt.x << ", " << c.pt.y;
    EXPECT_EQ(info.hItem, expected) << c.pt.x << ", " << c.pt.y;
    // The node is given twice, as the message's result and in the record, and the two have to
    // agree.
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, &info)), expected);
  }
}

TEST_F(TreeViewTest, RowsAreAsTallAsTheFontWithRoomAndIndentByLevel) {
  MakeTree();
  Fill();
  Expand(a_);
  RECT row0 = ItemRect(a_, false), row1 = ItemRect(a0_, false);
  // Four pixels more than the font, but never under 17: a font 12 high gives 17, one 16 high gives
  // 20.
  int height = std::max(17, FontHeight() + 4);
  EXPECT_EQ(row0.bottom - row0.top, height);
  EXPECT_EQ(row1.top, row0.bottom);
  EXPECT_EQ(row0.left, 0);
  EXPECT_EQ(row0.right, 200);
  EXPECT_EQ(ItemRect(a0_).left - ItemRect(a_).left, kIndent);
  EXPECT_EQ(Send(TVM_GETINDENT), kIndent);
  // Only whole rows count: at 17 pixels a row, 120 / 17 is 7, and the last pixel is left over.
  EXPECT_EQ(Send(TVM_GETVISIBLECOUNT), 120 / height);
  Expand(a_, TVE_COLLAPSE);
  EXPECT_EQ(ItemRect(a0_).left, -1) << "a hidden node has no rectangle";

  // Without TVS_LINESATROOT the top level starts at the left edge.
  MakeTree(TVS_HASBUTTONS | TVS_HASLINES);
  Fill();
  EXPECT_LT(ItemRect(a_).left, kIndent);
}

TEST_F(TreeViewTest, AScrollBarAppearsWhenTheNodesOverflowAndEnsureVisibleScrolls) {
  MakeTree(kFullStyle, 200, 100);
  std::vector<HTREEITEM> nodes;
  for (int i = 0; i < 4; ++i)
    nodes.push_back(Insert(TVI_ROOT, u"node"));
  Pump();
  EXPECT_EQ(ItemRect(nodes[0], false).right, 200) << "no bar while everything fits";
  for (int i = 4; i < 30; ++i)
    nodes.push_back(Insert(TVI_ROOT, u"node"));
  Pump();
  // The scroll bar takes its width from the rows, so their right edge moves in once 30 nodes no
  // longer fit in 100 pixels.
  EXPECT_EQ(ItemRect(nodes[0], false).right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(At({200 - 6, 3}), SysPixel(COLOR_BTNFACE)) << "the up arrow";
  EXPECT_EQ(HitTest({195, 10}).flags, static_cast<UINT>(TVHT_TORIGHT));

  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), nodes[0]);
  EXPECT_TRUE(Send(TVM_ENSUREVISIBLE, 0, nodes[20]));
  int perPage = static_cast<int>(Send(TVM_GETVISIBLECOUNT));
  // Scrolls just far enough to make node 20 the last whole row. With 5 rows to a page the first
  // one shown is 20 - 5 + 1 = 16.
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), nodes[static_cast<std::size_t>(20 - perPage + 1)]);
  EXPECT_FALSE(Send(TVM_ENSUREVISIBLE, 0, nodes[20])) << "already in view";

  Tap({195, 3});  // the up arrow
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), nodes[static_cast<std::size_t>(20 - perPage)]);
  SetFocus(tree_);
  Key(VK_END);
  // The last node is number 29, so with 5 rows to a page the view ends up starting at 25.
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), nodes[static_cast<std::size_t>(30 - perPage)]);

  // The track above the thumb scrolls a page back; dragging the thumb to the top shows the first
  // node again.
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  // Just under the up arrow, which is as tall as the bar is wide. At the end of the list the thumb
  // is well below this point, so the tap lands on the track.
  Tap({200 - bar / 2, bar + 2});
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), nodes[static_cast<std::size_t>(30 - 2 * perPage)]);
  clock_.Advance(1000);
  int thumbY = -1;
  // Looks down the middle of the bar, between the arrows, for the first highlight pixel, which is
  // the thumb's upper edge, and goes 3 pixels further to take hold inside it.
  for (int y = bar; y < 100 - bar && thumbY < 0; ++y) {
    if (At({200 - bar / 2, y}) == SysPixel(COLOR_BTNHIGHLIGHT)) thumbY = y + 3;
  }
  ASSERT_GT(thumbY, 0) << "the thumb's raised edge";
  Pointer(InputEvent::Type::PointerDown, {200 - bar / 2, thumbY});
  // Pulls the thumb beyond the top of its track, over the arrow. The position has to stop at the
  // first node.
  Pointer(InputEvent::Type::PointerMove, {200 - bar / 2, 0});
  Pointer(InputEvent::Type::PointerUp, {200 - bar / 2, 0});
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), nodes[0]);
}

// --- painting ---

TEST_F(TreeViewTest, HighlightsTheSelectedLabelByTheFocus) {
  struct Case {
    DWORD style;
    bool focus;
    int back;
  };
  // The selected label has the highlight colour with the focus, the button colour without it if
  // TVS_SHOWSELALWAYS is set, and otherwise no background of its own.
  const Case cases[] = {
      {0, true, COLOR_HIGHLIGHT},
      {TVS_SHOWSELALWAYS, false, COLOR_BTNFACE},
      {0, false, COLOR_WINDOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " focus " << c.focus);
    MakeTree(c.style);
    Fill();
    Tap(Middle(ItemRect(b_)));
    // The tap gave the tree the focus, so the cases without it have to hand it to the frame.
    if (!c.focus) SetFocus(frame_);
    Pump();
    RECT label = ItemRect(b_);
    EXPECT_EQ(At({label.left + 1, label.top + 1}), SysPixel(c.back));
    EXPECT_EQ(At({label.right + 3, label.top + 1}), SysPixel(COLOR_WINDOW)) << "only the label";
    if (c.focus) {
      EXPECT_GT(CountNear(label, SysPixel(COLOR_HIGHLIGHTTEXT)), 0);
    }
    // Every tree is made at the same place in the frame, so the old one has to go before the next
    // one's pixels are read.
    DestroyWindow(tree_);
  }
}

TEST_F(TreeViewTest, DrawsDottedLinesPlusAndMinusButtonsAndIcons) {
  MakeTree(kFullStyle);
  GiveImages(0xFF00A000);
  Fill();
  Pump();
  RECT row = ItemRect(a_, false);
  int cx = kIndent / 2, cy = Middle(row).y;
  const std::uint32_t shadow = SysPixel(COLOR_BTNSHADOW), ink = SysPixel(COLOR_WINDOWTEXT);
  // The box around the sign reaches 4 pixels from its centre.
  EXPECT_EQ(At({cx - 4, cy}), shadow) << "the box's edge";
  EXPECT_EQ(At({cx, cy}), ink);
  // The centre is inked in both signs. Two pixels above it lies the upright stroke, which only the
  // plus has.
  EXPECT_EQ(At({cx, cy - 2}), ink) << "plus while collapsed";
  RECT beta = ItemRect(b_, false);
  // The line is dotted, so of two neighbouring pixels just one is drawn, and the test accepts
  // either.
  EXPECT_EQ(At({cx, beta.top + 1}) == shadow || At({cx, beta.top + 2}) == shadow, true)
      << "the line down to the last node";
  EXPECT_EQ(At({cx, beta.bottom - 2}), SysPixel(COLOR_WINDOW)) << "which ends at its middle";
  RECT label = ItemRect(a_);
  // The icon's colour as given to GiveImages, without the alpha byte.
  EXPECT_EQ(At({label.left - 10, cy}), 0x00A000u) << "the icon";

  Expand(a_);
  Pump();
  EXPECT_EQ(At({cx, cy - 2}), SysPixel(COLOR_WINDOW)) << "minus once open";
  RECT child = ItemRect(a0_, false);
  EXPECT_TRUE(At({cx, child.top + 1}) == shadow || At({cx, child.top + 2}) == shadow)
      << "the top level's line runs past the children";
}

TEST_F(TreeViewTest, CustomDrawAsksPerNodeWithTheColoursTheTreeWouldUse) {
  MakeTree(kFullStyle | TVS_SHOWSELALWAYS);
  Fill();
  Tap(Middle(ItemRect(b_)));
  Pump();
  // Asks for the node stages in reply to the first stage. The tree does not send them unasked.
  drawAnswer_ = [](NMTVCUSTOMDRAW& cd) -> LRESULT {
    return cd.nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  };
  for (bool focus : {true, false}) {
    SCOPED_TRACE(focus);
    SetFocus(focus ? tree_ : frame_);
    InvalidateRect(tree_, nullptr, FALSE);
    // Cleared after the focus change and right before UpdateWindow, so that the count below is of
    // this paint alone.
    draws_.clear();
    UpdateWindow(tree_);
    // One stage for the whole control and one for each shown node. Alpha is collapsed, so a0 and
    // a1 get none.
    ASSERT_EQ(draws_.size(), 3u);
    EXPECT_EQ(draws_[0].stage, static_cast<DWORD>(CDDS_PREPAINT));
    EXPECT_EQ(draws_[0].rc.right, 200);
    EXPECT_EQ(draws_[0].rc.bottom, 120);
    const Draw& alpha = draws_[1];
    EXPECT_EQ(alpha.stage, static_cast<DWORD>(CDDS_ITEMPREPAINT));
    EXPECT_EQ(alpha.item, reinterpret_cast<DWORD_PTR>(a_));
    EXPECT_EQ(alpha.param, 1);
    EXPECT_EQ(alpha.itemState, 0u);
    EXPECT_EQ(alpha.text, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(alpha.back, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(alpha.rc.top, ItemRect(a_, false).top);
    const Draw& beta = draws_[2];
    EXPECT_EQ(beta.item, reinterpret_cast<DWORD_PTR>(b_));
    // Without the focus Beta is still marked as selected, and TVS_SHOWSELALWAYS gives it the
    // button colours instead of the highlight.
    EXPECT_EQ(beta.itemState, focus ? static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS)
                                    : static_cast<UINT>(CDIS_SELECTED));
    EXPECT_EQ(beta.text, GetSysColor(focus ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    EXPECT_EQ(beta.back, GetSysColor(focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  }

  drawAnswer_ = nullptr;
  InvalidateRect(tree_, nullptr, FALSE);
  draws_.clear();
  UpdateWindow(tree_);
  EXPECT_EQ(draws_.size(), 1u) << "no item stages unless asked for";
}

TEST_F(TreeViewTest, CdrfNewFontDrawsTheNodeInTheColoursTheParentLeft) {
  MakeTree();
  Insert(TVI_ROOT, u"plain");
  HTREEITEM warm = Insert(TVI_ROOT, u"WWWWWW");
  const COLORREF red = RGB(220, 0, 0), yellow = RGB(255, 255, 0);
  drawAnswer_ = [&](NMTVCUSTOMDRAW& cd) -> LRESULT {
    if (cd.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    // The other node keeps the colours the tree chose, so the change must not carry over between
    // nodes.
    if (cd.nmcd.dwItemSpec != reinterpret_cast<DWORD_PTR>(warm)) return CDRF_DODEFAULT;
    cd.clrText = red;
    cd.clrTextBk = yellow;
    // Tells the tree that the record was changed. The colours written above are then used for this
    // label.
    return CDRF_NEWFONT;
  };
  InvalidateRect(tree_, nullptr, FALSE);
  UpdateWindow(tree_);
  RECT label = ItemRect(warm);
  EXPECT_EQ(At({label.left + 1, label.top + 1}), PixelOf(yellow));
  EXPECT_GT(CountNear(label, PixelOf(red)), 0);
  EXPECT_EQ(At({label.right + 2, label.top + 1}), SysPixel(COLOR_WINDOW)) << "only the label";
}

TEST_F(TreeViewTest, APrePaintFillByTheParentStaysUnderTheNodes) {
  MakeTree();
  Fill();
  const COLORREF fill = RGB(200, 220, 255);
  // This stage comes after the background is erased and before any node is drawn, so the fill
  // replaces the background and everything later goes on top of it.
  drawAnswer_ = [&](NMTVCUSTOMDRAW& cd) -> LRESULT {
    if (cd.nmcd.dwDrawStage != CDDS_PREPAINT) return CDRF_DODEFAULT;
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(cd.nmcd.hdc, &cd.nmcd.rc, brush);
    DeleteObject(brush);
    return CDRF_DODEFAULT;
  };
  // Asks for an erase as well, to show that the fill outlasts it.
  InvalidateRect(tree_, nullptr, TRUE);
  UpdateWindow(tree_);
  RECT label = ItemRect(a_);
  EXPECT_EQ(At({label.right + 5, label.top + 2}), PixelOf(fill));
  EXPECT_EQ(At({label.left + 1, label.top + 1}), PixelOf(fill)) << "behind an unselected label";
  EXPECT_EQ(At({50, ItemRect(b_).bottom + 5}), PixelOf(fill)) << "below the nodes";
  EXPECT_GT(CountNear(label, SysPixel(COLOR_WINDOWTEXT)), 0) << "the label on top";
}

TEST_F(TreeViewTest, AMessageThatChangesNothingVisibleRepaintsNothing) {
  MakeTree();
  Fill();
  Select(b_);
  Pump();
  // The checks below mean something only if nothing is waiting to be painted at the start.
  ASSERT_FALSE(Dirty());
  Select(b_);
  EXPECT_FALSE(Dirty()) << "the selected node again";
  // Alpha has its button already and its children are hidden, so one more child alters nothing on
  // the screen.
  Insert(a_, u"a2");
  EXPECT_FALSE(Dirty()) << "under a collapsed node that already had children";
  TVITEMW same{};
  same.mask = TVIF_HANDLE | TVIF_TEXT;
  same.hItem = b_;
  same.pszText = const_cast<LPWSTR>(u"Beta");
  Send(TVM_SETITEMW, 0, &same);
  EXPECT_FALSE(Dirty()) << "the same text";
  // a0 has no children, so there is nothing to open, and the null rectangle in the next message is
  // refused.
  Expand(a0_);
  Send(TVM_GETITEMRECT, 0, static_cast<RECT*>(nullptr));
  EXPECT_FALSE(Dirty());

  same.pszText = const_cast<LPWSTR>(u"Gamma");
  Send(TVM_SETITEMW, 0, &same);
  RECT dirty;
  ASSERT_TRUE(GetUpdateRect(tree_, &dirty, FALSE));
  RECT row = ItemRect(b_, false);
  // New text repaints the node's own row from top to bottom and leaves Alpha's row alone.
  EXPECT_EQ(dirty.top, row.top);
  EXPECT_EQ(dirty.bottom, row.bottom);
}

TEST_F(TreeViewTest, TheImageListStaysThePrograms) {
  MakeTree();
  GiveImages();
  HIMAGELIST other = ImageList_Create(16, 16, ILC_COLORDDB, 0, 1);
  // Setting a list returns the one it replaces, which passes it back to the program.
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(Send(TVM_SETIMAGELIST, TVSIL_NORMAL, other)), images_);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(Send(TVM_GETIMAGELIST, TVSIL_NORMAL)), other);
  // images_ has to be the list in use when the window goes, or the count below would prove
  // nothing.
  Send(TVM_SETIMAGELIST, TVSIL_NORMAL, images_);
  DestroyWindow(tree_);
  EXPECT_EQ(ImageList_GetImageCount(images_), 1) << "the tree does not destroy it";
  EXPECT_TRUE(ImageList_Destroy(other));
}

}  // namespace
}  // namespace kv::comctl
