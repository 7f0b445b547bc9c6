#include "comctl/comctl.h"

namespace kv::comctl {

Comctl* Current() {
  Platform* p = CurrentPlatform();
  return p != nullptr ? p->comctl : nullptr;
}

Comctl::Comctl(Platform& platform)
    : platform_(platform),
      imageLists_(HandleKind::ImageList, &platform.handles),
      treeNodes_(HandleKind::TreeItem, &platform.handles) {}

void Comctl::Start() {
  if (platform_.user == nullptr) return;
  RegisterCommandBarClass();
  RegisterHeaderClass();
  RegisterListViewClass();
  RegisterTreeViewClass();
}

std::shared_ptr<ControlState> Comctl::StateOf(HWND window) const {
  auto it = states_.find(window);
  return it != states_.end() ? it->second : nullptr;
}

void Comctl::Attach(HWND window, std::shared_ptr<ControlState> state) {
  states_[window] = std::move(state);
}

void Comctl::Detach(HWND window) {
  states_.erase(window);
}

}  // namespace kv::comctl
