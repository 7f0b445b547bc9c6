// Common controls: the command bar along the top of a window, the list view and the header it
// holds, the tree view and image lists (tooltips join them later). Controls talk to the window
// manager and to their parents only through messages, as the real ones do.
#pragma once

#include <memory>
#include <unordered_map>

#include "base/platform.h"
#include "comctl/imagelist.h"
#include "comctl/treeview_node.h"
#include "windows.h"

namespace kv::comctl {

// What a control keeps for one of its windows beyond the window's extra bytes.
class ControlState {
 public:
  virtual ~ControlState() = default;
};

class Comctl {
 public:
  explicit Comctl(Platform& platform);
  Comctl(const Comctl&) = delete;
  Comctl& operator=(const Comctl&) = delete;

  // Registers the controls' window classes. Called once the platform context points at the
  // platform and the window manager's own classes are registered.
  void Start();

  // The controls' per-window state: attached when the window is created, detached when it is
  // destroyed, and freed with the platform otherwise. Shared, so a control holds on to its
  // state while a notification it sends lets the parent destroy the window.
  std::shared_ptr<ControlState> StateOf(HWND window) const;
  void Attach(HWND window, std::shared_ptr<ControlState> state);
  void Detach(HWND window);

  // Image lists, and the nodes of every tree view (each tree checks a node is its own).
  HandleTable<ImageList>& imageLists() { return imageLists_; }
  HandleTable<TreeNode>& treeNodes() { return treeNodes_; }

 private:
  Platform& platform_;
  std::unordered_map<HWND, std::shared_ptr<ControlState>> states_;
  HandleTable<ImageList> imageLists_;
  HandleTable<TreeNode> treeNodes_;
};

Comctl* Current();

// The controls' classes (built in, shared by every module).
void RegisterCommandBarClass();
void RegisterHeaderClass();
void RegisterListViewClass();
void RegisterTreeViewClass();

}  // namespace kv::comctl
