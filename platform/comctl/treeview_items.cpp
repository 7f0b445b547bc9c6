// The tree view's content: inserting, changing, reading and deleting nodes, walking the tree,
// the selection and expansion with their notifications. A handle the caller gives is looked up
// in the node table and must belong to this tree; anything else fails the message.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "base/text.h"
#include "comctl/treeview.h"

namespace kv::comctl::tree {

namespace {

// What the notifications tell of a node.
constexpr UINT kRecordFields = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
constexpr UINT kKnownStates = TVIS_SELECTED | TVIS_EXPANDED | TVIS_EXPANDEDONCE;

HandleTable<TreeNode>* NodeTable() {
  Comctl* c = Current();
  return c != nullptr ? &c->treeNodes() : nullptr;
}

HTREEITEM ItemOf(LPARAM lParam) {
  return reinterpret_cast<HTREEITEM>(lParam);
}

LRESULT ResultOf(const TreeNode* node) {
  return node != nullptr ? reinterpret_cast<LRESULT>(node->handle) : 0;
}

UINT StateOf(const TreeView& tv, const TreeNode& node) {
  return (tv.caret == &node ? TVIS_SELECTED : 0) | (node.expanded ? TVIS_EXPANDED : 0) |
         (node.expandedOnce ? TVIS_EXPANDEDONCE : 0);
}

// A node as the notifications describe it; a null node gives a record with no handle.
TVITEMW ItemRecord(const TreeView& tv, const TreeNode* node) {
  TVITEMW item{};
  item.mask = kRecordFields;
  item.stateMask = kKnownStates;
  if (node == nullptr) return item;
  item.hItem = node->handle;
  item.state = StateOf(tv, *node);
  item.lParam = node->param;
  return item;
}

LRESULT NotifyTree(const TreeView& tv, UINT code, UINT action, const TVITEMW& old,
                   const TVITEMW& now) {
  NMTREEVIEWW n{};
  n.action = action;
  n.itemOld = old;
  n.itemNew = now;
  return NotifyParent(tv.window, n.hdr, code);
}

std::vector<TreeNode*>& SiblingsOf(const TreeNode& node) {
  return node.parent->children;
}

std::ptrdiff_t IndexAmongSiblings(const TreeNode& node) {
  const auto& siblings = SiblingsOf(node);
  return std::find(siblings.begin(), siblings.end(), &node) - siblings.begin();
}

TreeNode* Sibling(const TreeNode& node, std::ptrdiff_t step) {
  const auto& siblings = SiblingsOf(node);
  std::ptrdiff_t at = IndexAmongSiblings(node) + step;
  return at >= 0 && at < static_cast<std::ptrdiff_t>(siblings.size())
             ? siblings[static_cast<std::size_t>(at)]
             : nullptr;
}

TreeNode* ParentOrNone(const TreeView& tv, const TreeNode& node) {
  return node.parent != &tv.root ? node.parent : nullptr;
}

void SetExpanded(TreeView& tv, TreeNode& node, bool expanded) {
  Geometry before = GeometryOf(tv);
  int from = tv.RowOf(&node);
  node.expanded = expanded;
  node.expandedOnce = node.expandedOnce || expanded;
  RowsChanged(tv);
  Reflow(tv, before, from);
}

// Expands the collapsed ancestors of the node, the outermost first; true when it expanded any.
bool RevealAncestors(TreeView& tv, HTREEITEM item) {
  std::vector<HTREEITEM> collapsed;
  TreeNode* node = tv.NodeOf(item);
  for (TreeNode* p = node != nullptr ? node->parent : nullptr; p != nullptr && p != &tv.root;
       p = p->parent) {
    if (!p->expanded) collapsed.push_back(p->handle);
  }
  bool expanded = false;
  for (auto it = collapsed.rbegin(); it != collapsed.rend() && !tv.Gone(); ++it)
    expanded = Expand(tv, tv.NodeOf(*it), TVE_EXPAND) || expanded;
  return expanded;
}

// The first row that looks different as the node comes into the tree or leaves it, asked while
// it is in the tree: its own row (every row below moves), the previous sibling's when lines
// join them, or the parent's whose button comes or goes with its only child. -1 when none.
int FirstChangedRow(TreeView& tv, const TreeNode& node) {
  TreeNode* parent = node.parent;
  if (parent != &tv.root && parent->children.size() == 1) {
    if (parent->expanded) return tv.RowOf(parent);
    if (tv.HasStyle(TVS_HASBUTTONS)) InvalidateNode(tv, parent);
    return -1;
  }
  int row = tv.RowOf(&node);
  if (row < 0 || !tv.HasStyle(TVS_HASLINES)) return row;
  TreeNode* previous = Sibling(node, -1);
  return previous != nullptr ? tv.RowOf(previous) : row;
}

// Frees the node and everything under it from the table; the caller has unlinked it.
void FreeSubtree(TreeView& tv, TreeNode* node) {
  HandleTable<TreeNode>* table = NodeTable();
  std::vector<TreeNode*> pending{node};
  while (!pending.empty()) {
    TreeNode* n = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), n->children.begin(), n->children.end());
    --tv.count;
    if (table != nullptr) table->Remove(FromHandle(n->handle));
  }
}

// Where the selection goes when its node is deleted: the next sibling, else the previous one,
// else the parent.
TreeNode* Successor(const TreeView& tv, const TreeNode& node) {
  if (TreeNode* next = Sibling(node, 1)) return next;
  if (TreeNode* previous = Sibling(node, -1)) return previous;
  return ParentOrNone(tv, node);
}

bool HoldsCaret(const TreeView& tv, const TreeNode& node) {
  return tv.caret == &node || IsUnder(tv.caret, &node);
}

// The selection leaves the subtree before it goes, with the notifications it would have had
// anyway; false when the node went meanwhile.
bool MoveCaretOut(TreeView& tv, HTREEITEM item) {
  TreeNode* node = tv.NodeOf(item);
  if (node == nullptr || !HoldsCaret(tv, *node)) return node != nullptr;
  Select(tv, Successor(tv, *node), TVC_UNKNOWN, true);
  node = tv.Gone() ? nullptr : tv.NodeOf(item);
  // A parent that put the selection back inside loses it without a word.
  if (node != nullptr && HoldsCaret(tv, *node)) tv.caret = nullptr;
  return node != nullptr;
}

void DeleteNode(TreeView& tv, HTREEITEM item) {
  if (!MoveCaretOut(tv, item)) return;
  TreeNode* node = tv.NodeOf(item);
  Geometry before = GeometryOf(tv);
  int from = FirstChangedRow(tv, *node);
  auto& siblings = SiblingsOf(*node);
  siblings.erase(siblings.begin() + IndexAmongSiblings(*node));
  FreeSubtree(tv, node);
  RowsChanged(tv);
  Reflow(tv, before, from);
}

void DeleteAll(TreeView& tv) {
  if (tv.root.children.empty()) return;
  if (tv.caret != nullptr) Select(tv, nullptr, TVC_UNKNOWN, true);
  if (tv.Gone()) return;
  tv.caret = nullptr;
  Geometry before = GeometryOf(tv);
  DropAllNodes(tv);
  Reflow(tv, before, 0);
}

// --- fields ---

// The fields of an insert or set record the mask names, expansion aside; true when the node
// looks different.
bool ApplyFields(TreeNode& node, const TVITEMW& item) {
  bool changed = false;
  auto take = [&changed](auto& field, auto value) {
    changed = changed || field != value;
    field = value;
  };
  if ((item.mask & TVIF_TEXT) != 0) {
    std::u16string text = ReadText(item.pszText);
    if (text != node.text) node.labelWidth = -1;
    take(node.text, std::move(text));
  }
  if ((item.mask & TVIF_IMAGE) != 0) take(node.image, item.iImage);
  if ((item.mask & TVIF_SELECTEDIMAGE) != 0) take(node.selectedImage, item.iSelectedImage);
  if ((item.mask & TVIF_PARAM) != 0) node.param = item.lParam;
  return changed;
}

std::optional<bool> ExpansionIn(const TVITEMW& item) {
  if ((item.mask & TVIF_STATE) == 0 || (item.stateMask & TVIS_EXPANDED) == 0) return {};
  return (item.state & TVIS_EXPANDED) != 0;
}

TreeNode* ParentFor(TreeView& tv, HTREEITEM parent) {
  if (parent == nullptr || parent == TVI_ROOT) return &tv.root;
  return tv.NodeOf(parent);
}

// Where among the parent's children a new node goes; none for an insert-after handle that is
// not one of them.
std::optional<std::size_t> InsertPosition(const TreeView& tv, const TreeNode& parent,
                                          HTREEITEM after, const std::u16string& text) {
  const auto& siblings = parent.children;
  if (after == TVI_FIRST) return 0;
  if (after == TVI_LAST || after == nullptr) return siblings.size();
  if (after == TVI_SORT) {
    std::u16string key = FoldCase(text);
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [&](const TreeNode* s) { return FoldCase(s->text) > key; });
    return static_cast<std::size_t>(it - siblings.begin());
  }
  const TreeNode* node = tv.NodeOf(after);
  auto it = std::find(siblings.begin(), siblings.end(), node);
  if (node == nullptr || it == siblings.end()) return {};
  return static_cast<std::size_t>(it - siblings.begin()) + 1;
}

// --- messages ---

LRESULT InsertItem(TreeView& tv, WPARAM, LPARAM lParam) {
  const auto* insert = RecordOf<const TVINSERTSTRUCTW>(lParam);
  HandleTable<TreeNode>* table = NodeTable();
  if (insert == nullptr || table == nullptr) return 0;
  TreeNode* parent = ParentFor(tv, insert->hParent);
  if (parent == nullptr) return 0;
  auto fresh = std::make_unique<TreeNode>();
  fresh->tree = tv.window;
  fresh->parent = parent;
  fresh->depth = parent->depth + 1;
  ApplyFields(*fresh, insert->item);
  fresh->expanded = ExpansionIn(insert->item).value_or(false);
  fresh->expandedOnce = fresh->expanded;
  std::optional<std::size_t> at = InsertPosition(tv, *parent, insert->hInsertAfter, fresh->text);
  if (!at) return 0;
  Geometry before = GeometryOf(tv);
  std::uint64_t value = table->Add(std::move(fresh));
  TreeNode* node = table->Get(value);
  if (node == nullptr) return 0;
  node->handle = ToHandle<HTREEITEM>(value);
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(*at), node);
  ++tv.count;
  RowsChanged(tv);
  Reflow(tv, before, FirstChangedRow(tv, *node));
  return ResultOf(node);
}

LRESULT DeleteItem(TreeView& tv, WPARAM, LPARAM lParam) {
  HTREEITEM item = ItemOf(lParam);
  if (item == nullptr || item == TVI_ROOT) {
    DeleteAll(tv);
    return TRUE;
  }
  if (tv.NodeOf(item) == nullptr) return FALSE;
  DeleteNode(tv, item);
  return TRUE;
}

LRESULT GetItem(TreeView& tv, WPARAM, LPARAM lParam) {
  auto* item = RecordOf<TVITEMW>(lParam);
  if (item == nullptr || (item->mask & TVIF_HANDLE) == 0) return FALSE;
  const TreeNode* node = tv.NodeOf(item->hItem);
  if (node == nullptr) return FALSE;
  if ((item->mask & TVIF_TEXT) != 0) CopyText(node->text, item->pszText, item->cchTextMax);
  if ((item->mask & TVIF_IMAGE) != 0) item->iImage = node->image;
  if ((item->mask & TVIF_SELECTEDIMAGE) != 0) item->iSelectedImage = node->selectedImage;
  if ((item->mask & TVIF_PARAM) != 0) item->lParam = node->param;
  if ((item->mask & TVIF_STATE) != 0) item->state = StateOf(tv, *node);
  if ((item->mask & TVIF_CHILDREN) != 0) item->cChildren = node->children.empty() ? 0 : 1;
  return TRUE;
}

// Expansion set this way is quiet, as in Win32: no notifications.
LRESULT SetItem(TreeView& tv, WPARAM, LPARAM lParam) {
  const auto* item = RecordOf<const TVITEMW>(lParam);
  if (item == nullptr || (item->mask & TVIF_HANDLE) == 0) return FALSE;
  TreeNode* node = tv.NodeOf(item->hItem);
  if (node == nullptr) return FALSE;
  if (ApplyFields(*node, *item)) InvalidateNode(tv, node);
  std::optional<bool> expanded = ExpansionIn(*item);
  if (expanded && *expanded != node->expanded) SetExpanded(tv, *node, *expanded);
  return TRUE;
}

// TVM_GETNEXTITEM's relations: from a node, or (for the others) from the tree.
struct Relation {
  UINT code;
  bool fromNode;
  TreeNode* (*find)(TreeView& tv, TreeNode* node);
};

TreeNode* RowAt(TreeView& tv, int row) {
  const auto& rows = tv.Rows();
  return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)]
                                                         : nullptr;
}

TreeNode* ShownNeighbour(TreeView& tv, TreeNode* node, int step) {
  int row = tv.RowOf(node);
  return row >= 0 ? RowAt(tv, row + step) : nullptr;
}

constexpr std::array kRelations{
    Relation{TVGN_ROOT, false,
             [](TreeView& tv, TreeNode*) {
               return tv.root.children.empty() ? nullptr : tv.root.children.front();
             }},
    Relation{TVGN_NEXT, true, [](TreeView&, TreeNode* n) { return Sibling(*n, 1); }},
    Relation{TVGN_PREVIOUS, true, [](TreeView&, TreeNode* n) { return Sibling(*n, -1); }},
    Relation{TVGN_PARENT, true, [](TreeView& tv, TreeNode* n) { return ParentOrNone(tv, *n); }},
    Relation{
        TVGN_CHILD, true,
        [](TreeView&, TreeNode* n) { return n->children.empty() ? nullptr : n->children.front(); }},
    Relation{TVGN_CARET, false, [](TreeView& tv, TreeNode*) { return tv.caret; }},
    Relation{TVGN_FIRSTVISIBLE, false, [](TreeView& tv, TreeNode*) { return RowAt(tv, tv.top); }},
    Relation{TVGN_NEXTVISIBLE, true,
             [](TreeView& tv, TreeNode* n) { return ShownNeighbour(tv, n, 1); }},
    Relation{TVGN_PREVIOUSVISIBLE, true,
             [](TreeView& tv, TreeNode* n) { return ShownNeighbour(tv, n, -1); }},
};

LRESULT GetNextItem(TreeView& tv, WPARAM wParam, LPARAM lParam) {
  for (const Relation& r : kRelations) {
    if (r.code != wParam) continue;
    HTREEITEM item = ItemOf(lParam);
    // TVGN_CHILD of no node (or of the root) is the first top-level node.
    bool fromRoot = r.code == TVGN_CHILD && (item == nullptr || item == TVI_ROOT);
    TreeNode* from = fromRoot ? &tv.root : tv.NodeOf(item);
    if (r.fromNode && from == nullptr) return 0;
    return ResultOf(r.find(tv, from));
  }
  return 0;
}

LRESULT GetCount(TreeView& tv, WPARAM, LPARAM) {
  return tv.count;
}

LRESULT SelectItem(TreeView& tv, WPARAM wParam, LPARAM lParam) {
  HTREEITEM item = ItemOf(lParam);
  TreeNode* node = tv.NodeOf(item);
  if (wParam != TVGN_CARET || (item != nullptr && node == nullptr)) return FALSE;
  return Select(tv, node, TVC_UNKNOWN) ? TRUE : FALSE;
}

LRESULT OnExpand(TreeView& tv, WPARAM wParam, LPARAM lParam) {
  return Expand(tv, tv.NodeOf(ItemOf(lParam)), static_cast<UINT>(wParam)) ? TRUE : FALSE;
}

// Nonzero, as in Win32, only when the tree scrolled and expanded nothing.
LRESULT OnEnsureVisible(TreeView& tv, WPARAM, LPARAM lParam) {
  HTREEITEM item = ItemOf(lParam);
  if (tv.NodeOf(item) == nullptr) return FALSE;
  bool expanded = RevealAncestors(tv, item);
  TreeNode* node = tv.Gone() ? nullptr : tv.NodeOf(item);
  bool scrolled = node != nullptr && ScrollIntoView(tv, *node);
  return scrolled && !expanded ? TRUE : FALSE;
}

constexpr std::array kMessages{
    MessageEntry{TVM_INSERTITEMW, InsertItem},
    MessageEntry{TVM_DELETEITEM, DeleteItem},
    MessageEntry{TVM_GETITEMW, GetItem},
    MessageEntry{TVM_SETITEMW, SetItem},
    MessageEntry{TVM_GETNEXTITEM, GetNextItem},
    MessageEntry{TVM_GETCOUNT, GetCount},
    MessageEntry{TVM_SELECTITEM, SelectItem},
    MessageEntry{TVM_EXPAND, OnExpand},
    MessageEntry{TVM_ENSUREVISIBLE, OnEnsureVisible},
};

}  // namespace

bool Select(TreeView& tv, TreeNode* node, UINT action, bool forced) {
  if (node == tv.caret) return true;
  HTREEITEM target = node != nullptr ? node->handle : nullptr;
  TVITEMW old = ItemRecord(tv, tv.caret);
  LRESULT veto = NotifyTree(tv, TVN_SELCHANGINGW, action, old, ItemRecord(tv, node));
  if (tv.Gone() || (veto != 0 && !forced)) return false;
  node = tv.NodeOf(target);
  if (target != nullptr && node == nullptr) return false;  // the parent deleted it meanwhile
  InvalidateNode(tv, tv.caret);
  tv.caret = node;
  if (node != nullptr) {
    RevealAncestors(tv, target);
    node = tv.Gone() ? nullptr : tv.NodeOf(target);
    if (node == nullptr || tv.caret != node) return false;
    InvalidateNode(tv, node);
    ScrollIntoView(tv, *node);
  }
  const TreeNode* oldNode = tv.NodeOf(old.hItem);
  if (oldNode != nullptr) {
    old = ItemRecord(tv, oldNode);
  } else {
    old.state &= ~static_cast<UINT>(TVIS_SELECTED);
  }
  NotifyTree(tv, TVN_SELCHANGEDW, action, old, ItemRecord(tv, node));
  return !tv.Gone() && tv.caret == tv.NodeOf(target);
}

bool Expand(TreeView& tv, TreeNode* node, UINT code) {
  code &= TVE_TOGGLE;
  if (node == nullptr || code == 0 || node->children.empty()) return false;
  bool expand = code == TVE_TOGGLE ? !node->expanded : code == TVE_EXPAND;
  if (expand == node->expanded) return true;
  HTREEITEM item = node->handle;
  UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  if (NotifyTree(tv, TVN_ITEMEXPANDINGW, action, {}, ItemRecord(tv, node)) != 0) return false;
  node = tv.Gone() ? nullptr : tv.NodeOf(item);
  if (node == nullptr || node->children.empty()) return false;
  if (expand != node->expanded) SetExpanded(tv, *node, expand);
  NotifyTree(tv, TVN_ITEMEXPANDEDW, action, {}, ItemRecord(tv, node));
  node = tv.Gone() ? nullptr : tv.NodeOf(item);
  // A selection folded away moves up to the node that hides it.
  if (node != nullptr && !expand && IsUnder(tv.caret, node)) Select(tv, node, TVC_UNKNOWN);
  return true;
}

void DropAllNodes(TreeView& tv) {
  for (TreeNode* node : tv.root.children)
    FreeSubtree(tv, node);
  tv.root.children.clear();
  tv.caret = nullptr;
  tv.count = 0;
  tv.top = 0;
  RowsChanged(tv);
}

std::span<const MessageEntry> ItemMessages() {
  return kMessages;
}

}  // namespace kv::comctl::tree
