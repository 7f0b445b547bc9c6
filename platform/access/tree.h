// The platform's window tree as accessible nodes: the top-level windows under the
// application, each window's controls by their class (buttons, labels, edit fields, the list
// as a table, the tree, the command bar with its menu bar, menus and buttons, the colour
// picker's parts), message boxes as alerts, and the taskbar with its tray entries. Every
// reading goes through the platform's own objects and the controls' messages; nothing is
// copied ahead of time, so a reading is always of now. It listens to the platform's change
// reports and turns them into events for the nodes a client holds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "access/node.h"
#include "base/access.h"
#include "base/platform.h"

namespace kv::access {

class PlatformTree final : public Tree, public AccessObserver {
 public:
  // appName: what the application node is called. Listens to the platform from now on.
  PlatformTree(Platform& platform, std::string appName);
  ~PlatformTree() override;
  PlatformTree(const PlatformTree&) = delete;
  PlatformTree& operator=(const PlatformTree&) = delete;

  // Where the device's screen is on the desktop; by default at the origin, unenlarged.
  void SetPlacement(std::function<Placement()> placement) { placement_ = std::move(placement); }
  // A change was reported since the events were last taken, or an action waits.
  bool Pending() const { return dirty_ || !actions_.empty(); }
  bool HasActions() const { return !actions_.empty(); }

  NodeId Root() override;
  bool Read(const NodeId& node, Node& out) override;
  NodeId Parent(const NodeId& node) override;
  int ChildCount(const NodeId& node) override;
  NodeId Child(const NodeId& node, int index) override;
  int IndexInParent(const NodeId& node) override;
  NodeId At(const NodeId& node, int x, int y) override;
  Placement ScreenPlacement() override;

  bool Act(const NodeId& node, int action) override;
  bool Focus(const NodeId& node) override;
  std::vector<int> SelectedChildren(const NodeId& node) override;
  bool SelectChild(const NodeId& node, int index) override;
  bool ClearSelection(const NodeId& node) override;

  int Rows(const NodeId& table) override;
  int Columns(const NodeId& table) override;
  NodeId Cell(const NodeId& table, int row, int column) override;
  NodeId ColumnHeader(const NodeId& table, int column) override;
  bool SelectRow(const NodeId& table, int row) override;

  bool ReadText(const NodeId& node, TextState& out) override;
  bool SetCaret(const NodeId& node, int offset) override;
  bool ReadValue(const NodeId& node, ValueState& out) override;
  bool SetValue(const NodeId& node, double value) override;

  void Watch(const NodeId& node) override;
  void Forget(const NodeId& node) override;
  std::vector<Event> TakeEvents() override;
  void RunActions() override;

  void Changed(AccessChange change, HWND window) override;

  // The node that has the keyboard focus now: the highlighted menu item while a menu is
  // open, the caret node of a focused tree, the focused row of a focused list, else the
  // focused window. None when nothing has it.
  NodeId FocusedNode();
  // All the children of a node (a table's cells included).
  std::vector<NodeId> Children(const NodeId& node);

 private:
  // What a client was last told of a node.
  struct Seen {
    bool alive = false;
    Node node;
    std::vector<NodeId> children;
    std::vector<int> selected;
    TextState text;
    ValueState value;
    std::size_t contents = 0;  // a table's rows and cells, hashed
  };
  Seen Snapshot(const NodeId& node);
  void Compare(const NodeId& node, Seen& seen, std::vector<Event>& events);
  bool Concerns(const NodeId& node) const;

  Platform& platform_;
  std::string appName_;
  std::function<Placement()> placement_;
  std::unordered_map<NodeId, std::unique_ptr<Seen>, NodeIdHash> watched_;
  std::unordered_set<HWND> dirtyWindows_;
  bool dirty_ = true;
  bool everything_ = true;  // a change anywhere: every watched node is read again
  bool menus_ = false;
  bool focusMoved_ = false;
  bool taking_ = false;  // reports while the tree reads itself are its own doing
  NodeId focus_;
  std::vector<std::function<void()>> actions_;
};

}  // namespace kv::access
