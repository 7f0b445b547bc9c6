// The accessible tree as the bridge to the accessibility bus sees it: nodes named by what they
// stand for (a window, a command-bar item, a menu item, a tree node, a list cell, a tray
// entry), each read afresh when asked for, and the events that tell a client what changed.
// This header is shared with the bridge module, which is loaded only when assistive
// technology listens: it holds plain data and interfaces, nothing of the platform's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::access {

enum class Role : std::uint8_t {
  Application,
  Frame,
  Dialog,
  Alert,
  Window,
  ToolTip,
  ToolBar,
  PushButton,
  RadioButton,
  CheckBox,
  Label,
  Grouping,
  Text,
  MenuBar,
  Menu,
  MenuItem,
  Separator,
  Tree,
  TreeItem,
  Table,
  TableCell,
  ColumnHeader,
  ListBox,
  ListItem,
  Slider,
  Panel,
  Icon,
};

// States, as bits.
inline constexpr std::uint64_t kActive = 1ull << 0;
inline constexpr std::uint64_t kChecked = 1ull << 1;
inline constexpr std::uint64_t kCheckable = 1ull << 2;
inline constexpr std::uint64_t kDefault = 1ull << 3;
inline constexpr std::uint64_t kEditable = 1ull << 4;
inline constexpr std::uint64_t kEnabled = 1ull << 5;  // also sensitive: the user can act on it
inline constexpr std::uint64_t kExpandable = 1ull << 6;
inline constexpr std::uint64_t kExpanded = 1ull << 7;
inline constexpr std::uint64_t kFocusable = 1ull << 8;
inline constexpr std::uint64_t kFocused = 1ull << 9;
inline constexpr std::uint64_t kModal = 1ull << 10;
inline constexpr std::uint64_t kSelectable = 1ull << 11;
inline constexpr std::uint64_t kSelected = 1ull << 12;
inline constexpr std::uint64_t kShowing = 1ull << 13;
inline constexpr std::uint64_t kVisible = 1ull << 14;
inline constexpr std::uint64_t kSingleLine = 1ull << 15;
inline constexpr std::uint64_t kManagesDescendants = 1ull << 16;
inline constexpr std::uint64_t kHasPopup = 1ull << 17;
inline constexpr std::uint64_t kTransient = 1ull << 18;
inline constexpr std::uint64_t kHorizontal = 1ull << 19;
inline constexpr std::uint64_t kVertical = 1ull << 20;
inline constexpr std::uint64_t kDefunct = 1ull << 21;  // its thing has gone

// What a node offers besides its name, role, states and children.
inline constexpr unsigned kAction = 1u << 0;
inline constexpr unsigned kSelection = 1u << 1;  // among its children
inline constexpr unsigned kTable = 1u << 2;
inline constexpr unsigned kText = 1u << 3;
inline constexpr unsigned kValue = 1u << 4;
inline constexpr unsigned kWindow = 1u << 5;

// What a node stands for. The same thing has the same id from one reading to the next, and an
// id whose thing has gone reads as gone.
struct NodeId {
  enum class Kind : std::uint8_t {
    None,
    Application,
    Window,      // window
    BarItem,     // window: the command bar; a: the item's index
    MenuItem,    // window: the command bar; item: the menu; a: the item's index
    TreeNode,    // window: the tree; item: the node
    Header,      // window: the list; a: the column shown
    Cell,        // window: the list; a: the row; b: the column shown
    TaskButton,  // window: the taskbar; item: the top-level window it stands for
    TrayEntry,   // window: the taskbar; item: the entry's window; a: its identifier
    GridCell,    // window: a colour grid; a: the cell
    CaptionBox,  // window: a top-level window; a: which box of its caption (OK, close)
  };
  Kind kind = Kind::None;
  std::uintptr_t window = 0;
  std::uintptr_t item = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;

  bool operator==(const NodeId&) const = default;
  explicit operator bool() const { return kind != Kind::None; }
};

struct NodeIdHash {
  std::size_t operator()(const NodeId& n) const {
    std::size_t h = static_cast<std::size_t>(n.kind);
    for (std::uint64_t v :
         {static_cast<std::uint64_t>(n.window), static_cast<std::uint64_t>(n.item),
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(n.a)),
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(n.b))})
      h = h * 1000003u ^ std::hash<std::uint64_t>{}(v);
    return h;
  }
};

struct Bounds {
  int x = 0, y = 0, width = 0, height = 0;  // device pixels on the screen
  bool operator==(const Bounds&) const = default;
};

// One reading of a node. Texts are UTF-8.
struct Node {
  Role role = Role::Panel;
  std::string name;
  std::string description;
  std::uint64_t states = 0;
  unsigned interfaces = 0;
  Bounds bounds;
  std::vector<std::string> actions;  // "click", "expand or collapse", ...
  int level = -1;                    // tree items: 0 for the top level
};

struct TextState {
  std::u16string text;
  int caret = 0;
  int selectionStart = 0;
  int selectionEnd = 0;
};

struct ValueState {
  double current = 0, minimum = 0, maximum = 0;
};

// What a client is told. Events name the node they are about; children events also the child
// and its index, state events the state and its new value.
struct Event {
  enum class Kind : std::uint8_t {
    Focus,         // node took the keyboard focus
    State,         // state (one bit) became value
    Name,          // its name changed
    Description,   // its description changed
    ChildAdded,    // child at index
    ChildRemoved,  // child, which was at index
    TextRemoved,   // text (UTF-16) at index went
    TextInserted,  // text (UTF-16) came at index
    Caret,         // the caret moved to index
    Selection,     // which of its children are selected changed
    Descendant,    // a table's or tree's focused item is now child
    Contents,      // a table's rows and columns were filled again
    Value,         // its value changed
    Activated,     // a window became the active one
    Deactivated,   // and stopped being it
  };
  Kind kind = Kind::Focus;
  NodeId node;
  NodeId child;
  int index = 0;
  std::uint64_t state = 0;
  bool value = false;
  std::u16string text;
};

// The platform's side. Every call is made on the GUI thread, between the program's messages.
class Tree {
 public:
  virtual ~Tree() = default;

  virtual NodeId Root() = 0;
  // False when the node's thing is gone.
  virtual bool Read(const NodeId& node, Node& out) = 0;
  virtual NodeId Parent(const NodeId& node) = 0;
  virtual int ChildCount(const NodeId& node) = 0;
  virtual NodeId Child(const NodeId& node, int index) = 0;
  virtual int IndexInParent(const NodeId& node) = 0;
  // The deepest node shown at a point of the screen (device pixels), under node.
  virtual NodeId At(const NodeId& node, int x, int y) = 0;
  // Where the device's screen lies on the desktop, and how many desktop pixels a device
  // pixel takes each way.
  struct Placement {
    int x = 0, y = 0, scale = 1;
  };
  virtual Placement ScreenPlacement() = 0;

  // Acting: the action is done once the program is back in its loop; true when the node
  // offers it now.
  virtual bool Act(const NodeId& node, int action) = 0;
  virtual bool Focus(const NodeId& node) = 0;
  // Selection among a node's children (single selection: selecting one leaves only it).
  virtual std::vector<int> SelectedChildren(const NodeId& node) = 0;
  virtual bool SelectChild(const NodeId& node, int index) = 0;
  virtual bool ClearSelection(const NodeId& node) = 0;

  // Tables: rows and the columns shown; the children are the column headers, then the cells
  // row by row.
  virtual int Rows(const NodeId& table) = 0;
  virtual int Columns(const NodeId& table) = 0;
  virtual NodeId Cell(const NodeId& table, int row, int column) = 0;
  virtual NodeId ColumnHeader(const NodeId& table, int column) = 0;
  virtual bool SelectRow(const NodeId& table, int row) = 0;

  virtual bool ReadText(const NodeId& node, TextState& out) = 0;
  virtual bool SetCaret(const NodeId& node, int offset) = 0;
  virtual bool ReadValue(const NodeId& node, ValueState& out) = 0;
  virtual bool SetValue(const NodeId& node, double value) = 0;

  // The nodes a client holds: their changes are reported by TakeEvents. A node forgotten
  // reports nothing more.
  virtual void Watch(const NodeId& node) = 0;
  virtual void Forget(const NodeId& node) = 0;
  // What changed since the last call, in order; empty when nothing was reported.
  virtual std::vector<Event> TakeEvents() = 0;
  // The actions asked for since the last call, done now (the GUI is in its loop again).
  virtual void RunActions() = 0;
};

// The bridge's side, made by the module the platform loads.
class Bridge {
 public:
  virtual ~Bridge() = default;
  // The bus work that is ready, done; and what changed told to the clients.
  virtual void Dispatch() = 0;
  // The descriptors the bridge waits on and how long it may wait (-1: no limit), for the
  // platform's own wait; Check after the wait with the descriptors' readiness.
  struct Descriptor {
    int fd;
    short events;
    short revents;
  };
  virtual void Prepare(std::vector<Descriptor>& fds, int& timeoutMs) = 0;
  virtual void Check(std::vector<Descriptor>& fds) = 0;
};

// The module's one entry point: starts the bridge on the tree (which outlives it); null, with
// why in *error, when there is no bus to publish on.
using StartBridgeFn = Bridge* (*)(Tree* tree, std::string* error);
inline constexpr char kStartBridgeSymbol[] = "KvStartAccessBridge";

}  // namespace kv::access
