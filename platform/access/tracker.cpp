// Events: the platform says which windows changed; each node a client holds whose window did
// is read again and compared with what the client was last told, and every difference becomes
// an event: names, states, children that came and went, selections, text and the caret,
// values, a table filled again. The focus is compared last, so that a client hears of a new
// window or item before the focus lands on it.
#include <algorithm>

#include "access/tree.h"
#include "access/tree_parts.h"
#include "user/user.h"

namespace kv::access {

namespace {

Event Tell(Event::Kind kind, const NodeId& node) {
  Event e;
  e.kind = kind;
  e.node = node;
  return e;
}

Event TellChild(Event::Kind kind, const NodeId& node, const NodeId& child, int index) {
  Event e = Tell(kind, node);
  e.child = child;
  e.index = index;
  return e;
}

Event TellText(Event::Kind kind, const NodeId& node, int index, std::u16string text) {
  Event e = Tell(kind, node);
  e.index = index;
  e.text = std::move(text);
  return e;
}

Event TellState(const NodeId& node, std::uint64_t state, bool value) {
  Event e = Tell(Event::Kind::State, node);
  e.state = state;
  e.value = value;
  return e;
}

// States that are told through their own events: the focus through Focus, the rest as is.
constexpr std::uint64_t kToldApart = kFocused;

// Folds row count, column count, header names and cell texts into one number, so a snapshot need
// not keep the table's text. Three rows and two columns start it at 3 * 31 + 2 = 95. Multiplying
// before each xor makes the order of the texts count too. It reads every cell of the shown
// columns, so its cost grows with the table.
std::size_t TableContents(Tree& tree, const NodeId& table) {
  HWND list = parts::Handle<HWND>(table.window);
  std::vector<int> subItems = parts::ListColumns(list);
  int rows = parts::ListRows(list);
  std::hash<std::u16string> hash;
  std::size_t h = static_cast<std::size_t>(rows) * 31 + subItems.size();
  for (int c = 0; c < static_cast<int>(subItems.size()); ++c) {
    Node header;
    tree.Read(tree.ColumnHeader(table, c), header);
    h = h * 1000003u ^ std::hash<std::string>{}(header.name);
  }
  for (int r = 0; r < rows; ++r) {
    for (int subItem : subItems)
      h = h * 1000003u ^ hash(parts::CellText(list, r, subItem));
  }
  return h;
}

// Treats an edit as one replaced stretch, found by trimming what both texts share at the start and
// at the end. "abcd" becoming "abxd" has prefix 2 and suffix 1, so "c" is removed at 2 and "x"
// inserted at 2. Offsets count UTF-16 units.
void TextEvents(const NodeId& node, const TextState& before, const TextState& now,
                std::vector<Event>& events) {
  if (before.text != now.text) {
    const std::u16string& a = before.text;
    const std::u16string& b = now.text;
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
      ++prefix;
    // The suffix may not reach back into the prefix. For "aa" becoming "aaa" the prefix is 2,
    // which leaves no room for a suffix, and one "a" is inserted at 2; without the limit the
    // shared letters would count twice.
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
      ++suffix;
    int at = static_cast<int>(prefix);
    if (a.size() > prefix + suffix) {
      events.push_back(TellText(Event::Kind::TextRemoved, node, at,
                                a.substr(prefix, a.size() - prefix - suffix)));
    }
    if (b.size() > prefix + suffix) {
      events.push_back(TellText(Event::Kind::TextInserted, node, at,
                                b.substr(prefix, b.size() - prefix - suffix)));
    }
  }
  if (before.caret != now.caret)
    events.push_back(TellText(Event::Kind::Caret, node, now.caret, {}));
}

void ChildEvents(const NodeId& node, const std::vector<NodeId>& before,
                 const std::vector<NodeId>& now, std::vector<Event>& events) {
  // Removals run from the back so that each old index still holds when it is told: from A, B, C to
  // A alone, C goes at 2, then B at 1.
  for (std::size_t i = before.size(); i-- > 0;) {
    if (std::find(now.begin(), now.end(), before[i]) == now.end())
      events.push_back(TellChild(Event::Kind::ChildRemoved, node, before[i], static_cast<int>(i)));
  }
  // Additions run from the front, after the removals, so the children before each new index have
  // already been told.
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (std::find(before.begin(), before.end(), now[i]) == before.end())
      events.push_back(TellChild(Event::Kind::ChildAdded, node, now[i], static_cast<int>(i)));
  }
}

}  // namespace

// Parts the node does not offer keep their default values, so they compare equal later and raise
// no event.
PlatformTree::Seen PlatformTree::Snapshot(const NodeId& node) {
  Seen seen;
  seen.alive = Read(node, seen.node);
  if (!seen.alive) return seen;
  unsigned offers = seen.node.interfaces;
  // A node that manages its descendants gets no child list, and therefore no child events; a
  // table's refilling shows through its contents hash instead.
  if ((seen.node.states & kManagesDescendants) == 0) seen.children = Children(node);
  if ((offers & kSelection) != 0) seen.selected = SelectedChildren(node);
  if ((offers & kText) != 0) ReadText(node, seen.text);
  if ((offers & kValue) != 0) ReadValue(node, seen.value);
  if ((offers & kTable) != 0) seen.contents = TableContents(*this, node);
  return seen;
}

void PlatformTree::Compare(const NodeId& node, Seen& seen, std::vector<Event>& events) {
  if (!seen.alive) return;
  Seen now = Snapshot(node);
  if (!now.alive) {
    // The dead snapshot replaces the old one, and the check at the top then skips the node, so its
    // end is told once.
    events.push_back(TellState(node, kDefunct, true));
    seen = std::move(now);
    return;
  }
  if (now.node.name != seen.node.name) events.push_back(Tell(Event::Kind::Name, node));
  if (now.node.description != seen.node.description)
    events.push_back(Tell(Event::Kind::Description, node));
  ChildEvents(node, seen.children, now.children, events);
  std::uint64_t changed = (now.node.states ^ seen.node.states) & ~kToldApart;
  // Goes from the lowest bit up and stops once no changed bit is left: if kActive and kExpanded
  // differ, bit 0 is told, then bit 7.
  for (std::uint64_t bit = 1; changed != 0; bit <<= 1) {
    if ((changed & bit) == 0) continue;
    changed &= ~bit;
    bool value = (now.node.states & bit) != 0;
    events.push_back(TellState(node, bit, value));
    if (bit == kActive && (now.node.interfaces & kWindow) != 0)
      events.push_back(Tell(value ? Event::Kind::Activated : Event::Kind::Deactivated, node));
  }
  if (now.selected != seen.selected) events.push_back(Tell(Event::Kind::Selection, node));
  TextEvents(node, seen.text, now.text, events);
  if (now.value.current != seen.value.current) events.push_back(Tell(Event::Kind::Value, node));
  if (now.contents != seen.contents) events.push_back(Tell(Event::Kind::Contents, node));
  seen = std::move(now);
}

// Picks the nodes worth reading again, since a snapshot can be costly. Nodes inside a window carry
// its handle, so one dirty window covers its items, cells and headers.
bool PlatformTree::Concerns(const NodeId& node) const {
  if (everything_ || node.kind == NodeId::Kind::Application) return true;
  if (node.kind == NodeId::Kind::MenuItem && menus_) return true;
  auto window = parts::Handle<HWND>(node.window);
  if (dirtyWindows_.count(window) != 0) return true;
  // Activation shows in the top-level windows' states, and moves with the focus.
  const user::Window* w =
      node.kind == NodeId::Kind::Window ? platform_.user->Find(window) : nullptr;
  return focusMoved_ && w != nullptr && w->parent == platform_.user->desktop();
}

void PlatformTree::Watch(const NodeId& node) {
  // A node already watched keeps its old snapshot; a fresh one would swallow differences not yet
  // told.
  if (!node || watched_.count(node) != 0) return;
  // While this is set, Changed ignores reports, so reading a node cannot mark the tree dirty.
  taking_ = true;
  watched_.emplace(node, std::make_unique<Seen>(Snapshot(node)));
  taking_ = false;
}

void PlatformTree::Forget(const NodeId& node) {
  watched_.erase(node);
}

std::vector<Event> PlatformTree::TakeEvents() {
  std::vector<Event> events;
  if (!dirty_ || platform_.user == nullptr) return events;
  taking_ = true;
  std::vector<Event> focus;
  for (auto& [node, seen] : watched_) {
    if (Concerns(node)) Compare(node, *seen, events);
  }
  NodeId now = FocusedNode();
  // Checked on every dirty pass, whatever the change was. When nothing has the focus no event is
  // sent, but the empty node is stored, so a return to the former node is told again.
  if (now != focus_) {
    NodeId parent = now.kind == NodeId::Kind::Cell ? Parent(now) : NodeId{};
    if (parent) events.push_back(TellChild(Event::Kind::Descendant, parent, now, 0));
    if (now) events.push_back(TellChild(Event::Kind::Focus, now, focus_, 0));
    focus_ = now;
  }
  // Cleared while taking_ is still set, so the next pass starts from changes reported after this
  // one.
  dirty_ = everything_ = menus_ = focusMoved_ = false;
  dirtyWindows_.clear();
  taking_ = false;
  return events;
}

void PlatformTree::Changed(AccessChange change, HWND window) {
  if (taking_) return;
  dirty_ = true;
  switch (change) {
    case AccessChange::Menus: menus_ = true; break;
    case AccessChange::Focus: focusMoved_ = true; break;
    case AccessChange::Look:
    case AccessChange::Structure:
    case AccessChange::Shown:
      // Without a window there is nothing to narrow the change to, so all watched nodes are
      // compared.
      if (window == nullptr) everything_ = true;
      break;
  }
  if (window != nullptr) dirtyWindows_.insert(window);
}

}  // namespace kv::access
