// Windows as they read: top-level windows as frames, dialogs and alerts; the built-in controls
// by their class and style; a control without text named by the label beside or above it, as
// a sighted user pairs them; controls inside a group box read as its members.
#include <algorithm>
#include <cstdio>

#include "access/tree_parts.h"
#include "base/text.h"
#include "commctrl.h"
#include "commdlg/commdlg.h"
#include "shell/shell.h"
#include "user/user.h"

namespace kv::access::parts {

namespace {

// Names are compared without regard to case, and KindOf takes the first row that matches.
struct ClassKind {
  const char16_t* name;
  WindowKind kind;
};

// Classes whose kind does not depend on the style.
constexpr ClassKind kClassKinds[] = {
    {WC_DIALOG, WindowKind::Dialog},
    {u"tooltips_class32", WindowKind::ToolTip},
    {shell::Shell::kTaskbarClass, WindowKind::Taskbar},
    {u"ToolbarWindow32", WindowKind::CommandBar},
    {WC_LISTVIEWW, WindowKind::List},
    {WC_TREEVIEWW, WindowKind::TreeView},
    {u"EDIT", WindowKind::Edit},
    {commdlg::kGridClass, WindowKind::ColourGrid},
    {commdlg::kFieldClass, WindowKind::ColourField},
    {commdlg::kLumBarClass, WindowKind::LuminanceBar},
    {commdlg::kSwatchClass, WindowKind::Swatch},
    {u"#32768", WindowKind::MenuPopup},
};

// The button types are numbers within the masked bits, not separate flags, so the masked value is
// compared whole. Default push buttons fall under the last case, and StatesOf tells them apart.
WindowKind ButtonKind(DWORD style) {
  switch (style & BS_TYPEMASK) {
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return WindowKind::Radio;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return WindowKind::Check;
    case BS_GROUPBOX: return WindowKind::GroupBox;
    default: return WindowKind::PushButton;
  }
}

// Where a window's name comes from.
enum class Naming : std::uint8_t {
  Label,    // the label beside it
  Text,     // its window text, or the label beside it when it has none
  Caption,  // its window text only: it is what names others, and never takes their names
};

// `focusable` is either 0 or kFocusable and goes straight into the states. `interfaces` also
// decides behaviour: ReadWindow and WindowAction offer a click only where it contains kAction.
struct KindLook {
  WindowKind kind;
  Role role;
  Naming naming;
  std::uint64_t focusable;
  unsigned interfaces;
};

// The row for Other must stay last, because LookOf falls back on the last row for a kind it
// doesn't find.
constexpr KindLook kLooks[] = {
    {WindowKind::Frame, Role::Frame, Naming::Text, 0, kWindow},
    {WindowKind::Dialog, Role::Dialog, Naming::Text, 0, kWindow},
    {WindowKind::Alert, Role::Alert, Naming::Text, 0, kWindow},
    {WindowKind::ToolTip, Role::ToolTip, Naming::Caption, 0, 0},
    {WindowKind::Taskbar, Role::Window, Naming::Label, 0, 0},
    {WindowKind::CommandBar, Role::ToolBar, Naming::Label, 0, 0},
    {WindowKind::List, Role::Table, Naming::Label, kFocusable, kTable | kSelection},
    {WindowKind::TreeView, Role::Tree, Naming::Label, kFocusable, kSelection},
    {WindowKind::PushButton, Role::PushButton, Naming::Text, kFocusable, kAction},
    {WindowKind::Radio, Role::RadioButton, Naming::Text, kFocusable, kAction},
    {WindowKind::Check, Role::CheckBox, Naming::Text, kFocusable, kAction},
    {WindowKind::GroupBox, Role::Grouping, Naming::Caption, 0, 0},
    {WindowKind::Label, Role::Label, Naming::Caption, 0, 0},
    {WindowKind::Picture, Role::Icon, Naming::Label, 0, 0},
    {WindowKind::Edit, Role::Text, Naming::Label, kFocusable, kText},
    {WindowKind::ColourGrid, Role::ListBox, Naming::Label, kFocusable, kSelection},
    {WindowKind::ColourField, Role::Panel, Naming::Label, kFocusable, 0},
    {WindowKind::LuminanceBar, Role::Slider, Naming::Label, kFocusable, kValue},
    {WindowKind::Swatch, Role::Icon, Naming::Label, 0, 0},
    {WindowKind::MenuPopup, Role::Window, Naming::Label, 0, 0},
    {WindowKind::Other, Role::Panel, Naming::Label, 0, 0},
};

const KindLook& LookOf(WindowKind kind) {
  for (const KindLook& look : kLooks) {
    if (look.kind == kind) return look;
  }
  return kLooks[std::size(kLooks) - 1];
}

// The caption's boxes, left to right, by what they do. Their names are the system's, in its
// language as the message boxes' buttons are: the OK box reads as the word it shows, the
// close box (a cross) as what it does.
struct CaptionBoxLook {
  user::CaptionBox box;
  const char* name;
};
// A caption box's node stores its row number in this table, which CaptionBoxOf turns back into the
// row. Reordering the rows changes what existing nodes mean.
constexpr CaptionBoxLook kCaptionBoxes[] = {
    {user::CaptionBox::Ok, "OK"},
    {user::CaptionBox::Close, "Close"},
};

// Null for a number outside the table, so a node with a bad index is refused and doesn't read past
// the end.
const CaptionBoxLook* CaptionBoxOf(const NodeId& node) {
  return node.a >= 0 && static_cast<std::size_t>(node.a) < std::size(kCaptionBoxes)
             ? &kCaptionBoxes[node.a]
             : nullptr;
}

// The platform's own parts that no label names: they are the picker's, which is English.
struct FixedName {
  WindowKind kind;
  const char* name;
};
// Used by NameOf as a last resort, when neither the window's text nor a label has given a name.
constexpr FixedName kFixedNames[] = {
    {WindowKind::Taskbar, "Taskbar"},
    {WindowKind::ColourField, "Hue and saturation"},
    {WindowKind::LuminanceBar, "Luminance"},
    {WindowKind::Swatch, "Colour"},
};

user::User& UserOf(Platform& p) {
  return *p.user;
}

bool IsTop(Platform& p, const user::Window& w) {
  return w.parent == p.user->desktop();
}

// Siblings in the order they were made: a dialog's controls in template order.
std::vector<const user::Window*> ChildWindows(Platform& p, const user::Window& parent) {
  std::vector<const user::Window*> children;
  for (HWND h : parent.children) {
    // Handles that no longer lead to a window are left out, so callers can use the pointers
    // without testing them.
    if (const user::Window* c = p.user->Find(h)) children.push_back(c);
  }
  // Sorting by serial makes the result independent of the order in which the parent holds its
  // children.
  std::sort(children.begin(), children.end(),
            [](const user::Window* a, const user::Window* b) { return a->serial < b->serial; });
  return children;
}

// Touching edges count as inside, so a control flush with its group box still belongs to it.
bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// The smallest group box among the window's siblings that holds it; null for none.
const user::Window* GroupOf(Platform& p, const user::Window& w) {
  const user::Window* parent = p.user->Find(w.parent);
  // A group box is never put inside another one: it stays directly under its window, even when a
  // larger box surrounds it.
  if (parent == nullptr || IsTop(p, w) || KindOf(w) == WindowKind::GroupBox) return nullptr;
  const user::Window* best = nullptr;
  for (const user::Window* s : ChildWindows(p, *parent)) {
    if (s == &w || KindOf(*s) != WindowKind::GroupBox || !Inside(w.rect, s->rect)) continue;
    // Of nested boxes the smallest area wins: for a control in both a 200 by 100 box and an 80 by
    // 40 box, 3,200 beats 20,000. On equal areas the box made first is kept.
    if (best == nullptr ||
        s->rect.Width() * s->rect.Height() < best->rect.Width() * best->rect.Height())
      best = s;
  }
  return best;
}

// The text of the label a control without text of its own goes with: one on the same row to
// its left, or else one just above it.
std::u16string LabelFor(Platform& p, const user::Window& control) {
  // Lets a label overlap the control's edge by up to two units and still count as beside or above
  // it.
  constexpr int kSlack = 2;
  const user::Window* parent = p.user->Find(control.parent);
  if (parent == nullptr) return {};
  const Rect& c = control.rect;
  const user::Window* left = nullptr;
  const user::Window* above = nullptr;
  for (const user::Window* s : ChildWindows(p, *parent)) {
    if (KindOf(*s) != WindowKind::Label || s->text.empty()) continue;
    const Rect& r = s->rect;
    // On the same row: each one's middle lies within the other's height.
    int middle = (r.top + r.bottom) / 2, controlMiddle = (c.top + c.bottom) / 2;
    // A label from 10 to 22 and a control from 8 to 28 have middles 16 and 18, each within the
    // other, so they share a row. Beside a control from 8 to 108 the same label fails, as the
    // control's middle, 58, lies below it.
    bool sameRow =
        middle >= c.top && middle < c.bottom && controlMiddle >= r.top && controlMiddle < r.bottom;
    if (sameRow && r.right <= c.left + kSlack) {
      // The label reaching furthest right is the nearest one on the left. The test for a label
      // above also wants the two to overlap sideways and the gap to be no more than the label's
      // height: a label 12 high may end 8 above the control, but not 18.
      if (left == nullptr || r.right > left->rect.right) left = s;
    } else if (r.bottom <= c.top + kSlack && r.left < c.right && r.right > c.left &&
               c.top - r.bottom <= r.Height()) {
      if (above == nullptr || r.bottom > above->rect.bottom) above = s;
    }
  }
  // A label on the same row wins over one above, however close the latter is.
  const user::Window* label = left != nullptr ? left : above;
  return label != nullptr ? label->text : std::u16string();
}

// Tries three sources in turn, each only if the name is still empty: the window's own text, a
// neighbouring label, then the fixed names. Kinds marked Caption skip the label, and so do
// top-level windows, whose siblings are other top-level windows.
std::string NameOf(Platform& p, const user::Window& w, WindowKind kind) {
  const KindLook& look = LookOf(kind);
  std::string name;
  if (look.naming != Naming::Label) {
    // In most texts '&' marks a mnemonic and is taken out by Plain. Tooltips and labels with
    // SS_NOPREFIX show it as it stands, so it is kept there.
    bool prefixed =
        kind != WindowKind::ToolTip && !(kind == WindowKind::Label && (w.style & SS_NOPREFIX) != 0);
    name = prefixed ? Plain(w.text) : Utf8(w.text);
  }
  if (name.empty() && look.naming != Naming::Caption && !IsTop(p, w)) name = Plain(LabelFor(p, w));
  for (const FixedName& fixed : kFixedNames) {
    if (name.empty() && fixed.kind == kind) name = fixed.name;
  }
  return name;
}

std::string DescriptionOf(const user::Window& w, WindowKind kind) {
  switch (kind) {
    case WindowKind::PushButton:
      // A button that shows a colour instead of a text says which.
      if (w.text.empty()) {
        if (std::optional<COLORREF> face = user::PushButtonFace(w.handle)) return ColourName(*face);
      }
      return {};
    case WindowKind::Swatch:
      return ColourName(
          static_cast<COLORREF>(SendMessageW(w.handle, commdlg::kSwatchGetColour, 0, 0)));
    case WindowKind::ColourField: {
      commdlg::Hsl hsl = commdlg::UnpackHsl(SendMessageW(w.handle, commdlg::kGetHsl, 0, 0));
      // Room enough for the fixed words and two integers of full length with signs, 33 characters
      // with the null. snprintf would cut a longer text and not overrun.
      char text[48];
      std::snprintf(text, sizeof text, "Hue %d, Sat %d", hsl.hue, hsl.sat);
      return text;
    }
    default: return {};
  }
}

// Whether the keyboard focus is on the window itself rather than on an item it shows.
bool FocusedItself(Platform& p, const user::Window& w, WindowKind kind) {
  // A list with a focused row and a tree with a caret leave the focus to that cell or node, which
  // ReadCell and ReadTreeNode mark. The container reads as focused only when it has no such item.
  if (p.user->focus() != w.handle || MenuFocus(p)) return false;
  switch (kind) {
    case WindowKind::List: return FocusedRow(w.handle) < 0;
    case WindowKind::TreeView: return TreeCaret(w.handle) == nullptr;
    default: return true;
  }
}

std::uint64_t StatesOf(Platform& p, const user::Window& w, WindowKind kind) {
  const KindLook& look = LookOf(kind);
  std::uint64_t s = look.focusable;
  // kVisible is the window's own style bit alone. kShowing comes from Showing, which also needs a
  // screen rectangle that isn't empty, so a window can have the first without the second.
  if ((w.style & WS_VISIBLE) != 0) s |= kVisible;
  if (Showing(p, w.handle)) s |= kShowing;
  if (EnabledAll(p, w.handle)) s |= kEnabled;
  if ((look.focusable & kFocusable) != 0 && FocusedItself(p, w, kind)) s |= kFocused;
  switch (kind) {
    case WindowKind::Frame:
    case WindowKind::Dialog:
    case WindowKind::Alert:
      if (p.user->active() == w.handle) s |= kActive;
      if (kind != WindowKind::Frame) s |= kModal;
      break;
    case WindowKind::Radio:
    case WindowKind::Check:
      s |= kCheckable;
      if (SendMessageW(w.handle, BM_GETCHECK, 0, 0) == BST_CHECKED) s |= kChecked;
      break;
    case WindowKind::PushButton:
      // The type is compared under the mask, because the default button's type is a number that
      // shares its bits with the others.
      if ((w.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) s |= kDefault;
      break;
    case WindowKind::Edit: s |= kEditable | kSingleLine; break;
    case WindowKind::List: s |= kManagesDescendants; break;
    case WindowKind::LuminanceBar: s |= kVertical; break;
    case WindowKind::CommandBar:
    case WindowKind::Taskbar: s |= kHorizontal; break;
    default: break;
  }
  return s;
}

// Keeps menu popups and tooltips out of their parent's children. Tooltips of the shell are listed
// by TopLevels instead, while they are visible.
bool Listed(const user::Window& w) {
  WindowKind kind = KindOf(w);
  return kind != WindowKind::MenuPopup && kind != WindowKind::ToolTip;
}

}  // namespace

WindowKind KindOf(const user::Window& w) {
  // The order matters: buttons, statics and dialogs need more than their class name to settle the
  // kind, so they are decided before the table is searched. A class that matches nothing is a
  // frame, unless it has WS_CHILD.
  if (w.cls == nullptr) return WindowKind::Other;
  const std::u16string& name = w.cls->name;
  if (EqualsNoCase(name, u"BUTTON")) return ButtonKind(w.style);
  if (EqualsNoCase(name, u"STATIC"))
    return (w.style & 0x0F) == SS_ICON ? WindowKind::Picture : WindowKind::Label;
  // Message boxes are dialogs of the same class, told apart by the text they show.
  if (EqualsNoCase(name, WC_DIALOG))
    return user::MessageBoxMessage(w.handle) ? WindowKind::Alert : WindowKind::Dialog;
  for (const ClassKind& c : kClassKinds) {
    if (EqualsNoCase(name, c.name)) return c.kind;
  }
  return (w.style & WS_CHILD) == 0 ? WindowKind::Frame : WindowKind::Other;
}

bool EnabledAll(Platform& p, HWND window) {
  // Climbs from the window through its parents and stops at the desktop, whose own style isn't
  // looked at. A handle that finds no window skips the loop and gives true, so whether the window
  // exists has to be tested separately.
  for (const user::Window* w = p.user->Find(window); w != nullptr && w->handle != p.user->desktop();
       w = p.user->Find(w->parent)) {
    if ((w->style & WS_DISABLED) != 0) return false;
  }
  return true;
}

// False for a handle that finds no window, unlike EnabledAll. A visible window of no size doesn't
// count as showing either.
bool Showing(Platform& p, HWND window) {
  const user::Window* w = p.user->Find(window);
  return w != nullptr && p.user->IsVisible(*w) && !p.user->ScreenRect(*w).Empty();
}

std::vector<NodeId> TopLevels(Platform& p) {
  std::vector<NodeId> tops;
  user::User& u = UserOf(p);
  const user::Window* desktop = u.Find(u.desktop());
  if (desktop == nullptr) return tops;
  // Collected apart so that the shell's windows come after the programs' whatever their serials.
  // The taskbar is taken whether visible or not, a shell tooltip only while visible, and other
  // shell windows are left out.
  std::vector<const user::Window*> shells;
  for (const user::Window* w : ChildWindows(p, *desktop)) {
    if (!w->shellWindow) {
      tops.push_back(WindowNode(w->handle));
    } else if (KindOf(*w) == WindowKind::Taskbar ||
               (KindOf(*w) == WindowKind::ToolTip && u.IsVisible(*w))) {
      shells.push_back(w);
    }
  }
  for (const user::Window* w : shells)
    tops.push_back(WindowNode(w->handle));
  return tops;
}

bool ReadWindow(Platform& p, HWND window, Node& out) {
  const user::Window* w = p.user->Find(window);
  // The desktop isn't read as a window: its children appear directly under the application, as
  // WindowParent has it.
  if (w == nullptr || window == p.user->desktop()) return false;
  WindowKind kind = KindOf(*w);
  const KindLook& look = LookOf(kind);
  out.role = look.role;
  out.name = NameOf(p, *w, kind);
  out.description = DescriptionOf(*w, kind);
  out.states = StatesOf(p, *w, kind);
  out.interfaces = look.interfaces;
  out.bounds = ToBounds(p.user->ScreenRect(*w));
  // The action's place in this list, 0, is the index that WindowAction accepts.
  if ((look.interfaces & kAction) != 0) out.actions = {"click"};
  return true;
}

// The reverse of WindowChildren: both ask GroupOf, so a control's parent is the node that lists
// it. A change to grouping in one of them alone would make the two directions disagree.
NodeId WindowParent(Platform& p, HWND window) {
  const user::Window* w = p.user->Find(window);
  if (w == nullptr) return {};
  if (IsTop(p, *w)) return {NodeId::Kind::Application};
  if (const user::Window* group = GroupOf(p, *w)) return WindowNode(group->handle);
  return WindowNode(w->parent);
}

std::vector<NodeId> WindowChildren(Platform& p, HWND window) {
  std::vector<NodeId> children;
  const user::Window* w = p.user->Find(window);
  if (w == nullptr) return children;
  WindowKind kind = KindOf(*w);
  const user::Window* container = w;
  // In the window tree a group box's members are its siblings, so the search runs over the
  // parent's children and GroupOf picks out those that belong.
  if (kind == WindowKind::GroupBox) {
    container = p.user->Find(w->parent);
    if (container == nullptr) return children;
  }
  for (std::size_t i = 0; i < std::size(kCaptionBoxes); ++i) {
    // An empty rectangle means the window doesn't show that box. The row number `i` goes into the
    // node, which ReadCaptionBox uses to find the box again.
    if (!user::CaptionBoxRect(window, kCaptionBoxes[i].box).Empty())
      children.push_back({NodeId::Kind::CaptionBox, Raw(window), 0, static_cast<int>(i)});
  }
  for (const user::Window* c : ChildWindows(p, *container)) {
    // A group box keeps the controls whose smallest box it is, and any other window keeps those in
    // no box. A control inside a box is therefore listed under that box and not a second time
    // under the window.
    if (c == w || !Listed(*c) || GroupOf(p, *c) != (kind == WindowKind::GroupBox ? w : nullptr))
      continue;
    children.push_back(WindowNode(c->handle));
  }
  return children;
}

Action WindowAction(Platform& p, HWND window, int action) {
  const user::Window* w = p.user->Find(window);
  if (w == nullptr || action != 0 || (LookOf(KindOf(*w)).interfaces & kAction) == 0 ||
      !EnabledAll(p, window))
    return nullptr;
  // Posted, not sent, so the caller doesn't wait for the click to be handled, for example while it
  // opens a dialog that runs its own loop. Only the handle is captured, as the window record may
  // be gone by the time this runs.
  return [window] { PostMessageW(window, BM_CLICK, 0, 0); };
}

bool ReadCaptionBox(Platform& p, const NodeId& node, Node& out) {
  auto window = Handle<HWND>(node.window);
  const CaptionBoxLook* look = CaptionBoxOf(node);
  // An unknown box number and a window without this box both end as an empty rectangle, so one
  // test refuses both before `look` is used.
  Rect box = look != nullptr ? user::CaptionBoxRect(window, look->box) : Rect{};
  if (box.Empty()) return false;
  out.role = Role::PushButton;
  out.name = look->name;
  out.states =
      kVisible | (Showing(p, window) ? kShowing : 0) | (EnabledAll(p, window) ? kEnabled : 0);
  out.interfaces = kAction;
  out.actions = {"click"};
  out.bounds = ToBounds(box);
  return true;
}

Action CaptionBoxAction(Platform& p, const NodeId& node, int action) {
  auto window = Handle<HWND>(node.window);
  Node read;
  // The read must come first: its success proves that CaptionBoxOf finds a row, which is why the
  // capture below can use the pointer without a test. The box is copied into the action, so the
  // node needn't live on.
  if (action != 0 || !ReadCaptionBox(p, node, read) || (read.states & kEnabled) == 0)
    return nullptr;
  return [window, box = CaptionBoxOf(node)->box] { user::PressCaptionBox(window, box); };
}

}  // namespace kv::access::parts
