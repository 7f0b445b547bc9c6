// The taskbar: a button per top-level window named by its title, and the tray's entries named
// by their tips. Pressing one through the tree taps it, as the stylus would.
#include "access/tree_parts.h"
#include "shell/shell.h"
#include "user/user.h"

namespace kv::access::parts {

namespace {

// The shell gives rectangles relative to the taskbar's client area. With that area's corner at (0,
// 300), a button at (10, 4) lands at (10, 304).
Rect ToScreen(Platform& p, const RECT& taskbarClient) {
  const user::Window* bar = p.user->Find(p.shell->taskbar());
  Rect origin = bar != nullptr ? p.user->ClientScreenRect(*bar) : Rect{};
  return Rect{taskbarClient.left, taskbarClient.top, taskbarClient.right, taskbarClient.bottom}
      .Offset(origin.left, origin.top);
}

// The result points into the vector passed in, so the caller must keep that vector alive while it
// uses the button.
const shell::TaskbarButton* FindButton(const std::vector<shell::TaskbarButton>& buttons,
                                       const NodeId& node) {
  for (const shell::TaskbarButton& b : buttons) {
    if (Raw(b.window) == node.item) return &b;
  }
  return nullptr;
}

// One window may own several entries, so the window and the id are compared together. The result
// points into `icons`, as with FindButton.
const shell::TrayIcon* FindEntry(const std::vector<shell::TrayIcon>& icons, const NodeId& node) {
  for (const shell::TrayIcon& icon : icons) {
    if (Raw(icon.entry.window) == node.item && static_cast<int>(icon.entry.id) == node.a)
      return &icon;
  }
  return nullptr;
}

// Buttons and entries have no window state of their own here: they read as showing exactly when
// the taskbar does.
std::uint64_t ShownStates(Platform& p) {
  return kVisible | kEnabled | (Showing(p, p.shell->taskbar()) ? kShowing : 0);
}

}  // namespace

// Each node keeps the taskbar as its window and the program's window as its item; a tray entry
// adds its id. FindButton and FindEntry match on these same fields, so both sides must change
// together.
std::vector<NodeId> TaskbarChildren(Platform& p) {
  std::vector<NodeId> children;
  if (p.shell == nullptr) return children;
  std::uintptr_t taskbar = Raw(p.shell->taskbar());
  for (const shell::TaskbarButton& b : p.shell->Buttons())
    children.push_back({NodeId::Kind::TaskButton, taskbar, Raw(b.window)});
  for (const shell::TrayIcon& icon : p.shell->TrayIcons()) {
    children.push_back({NodeId::Kind::TrayEntry, taskbar, Raw(icon.entry.window),
                        static_cast<int>(icon.entry.id)});
  }
  return children;
}

bool ReadTaskButton(Platform& p, const NodeId& node, Node& out) {
  if (p.shell == nullptr) return false;
  // Held in a local because `b` points into it. The list is fetched anew on each read, so a node
  // whose button has gone gives false.
  std::vector<shell::TaskbarButton> buttons = p.shell->Buttons();
  const shell::TaskbarButton* b = FindButton(buttons, node);
  if (b == nullptr) return false;
  out.role = Role::PushButton;
  out.name = Utf8(b->text);
  out.states = ShownStates(p) | (b->active ? kSelected : 0);
  out.interfaces = kAction;
  out.actions = {"click"};
  out.bounds = ToBounds(ToScreen(p, b->rect));
  return true;
}

bool ReadTrayEntry(Platform& p, const NodeId& node, Node& out) {
  if (p.shell == nullptr) return false;
  std::vector<shell::TrayIcon> icons = p.shell->TrayIcons();
  const shell::TrayIcon* icon = FindEntry(icons, node);
  if (icon == nullptr) return false;
  out.role = Role::PushButton;
  out.name = Utf8(icon->entry.tip);
  out.states = ShownStates(p);
  // An entry without a callback message has nobody to tell about a tap. It gets no action, and
  // TaskbarAction returns null for it.
  if (icon->entry.callbackMessage != 0) {
    out.interfaces = kAction;
    out.actions = {"click"};
  }
  out.bounds = ToBounds(ToScreen(p, icon->rect));
  return true;
}

Action TaskbarAction(Platform& p, const NodeId& node, int action) {
  // The readers serve as the check: the item must still exist, offer an action and be showing. The
  // place is taken now and not looked up again when the action runs, and `p` is held by reference,
  // so it must outlive the action.
  Node read;
  bool known = node.kind == NodeId::Kind::TaskButton ? ReadTaskButton(p, node, read)
                                                     : ReadTrayEntry(p, node, read);
  if (action != 0 || !known || read.actions.empty() || (read.states & kShowing) == 0)
    return nullptr;
  Rect place{read.bounds.x, read.bounds.y, read.bounds.x + read.bounds.width,
             read.bounds.y + read.bounds.height};
  return [&p, place] { TapAt(p, place); };
}

void TapAt(Platform& p, const Rect& screen) {
  if (p.user == nullptr || screen.Empty()) return;
  InputEvent event;
  // Whole-number division rounds the middle: edges 10 and 31 give 20. The same event serves for
  // down and up, so both land on one point.
  event.x = (screen.left + screen.right) / 2;
  event.y = (screen.top + screen.bottom) / 2;
  event.type = InputEvent::Type::PointerDown;
  p.user->HandleInput(event);
  event.type = InputEvent::Type::PointerUp;
  p.user->HandleInput(event);
}

}  // namespace kv::access::parts
