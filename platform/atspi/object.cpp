/*
 * Presents nodes of the access tree as GObjects that ATK callers can query and act on. Objects
 * keeps one object per node, made on first request with a GType registered for that node's set of
 * interfaces. The ATK callbacks find their node through Self and read the tree afresh, keeping
 * only the strings lent to ATK. When Objects drops a node or is destroyed, the object is marked
 * defunct, and TreeOf then yields null so the tree is left alone. CharacterOffset and Utf16Offset
 * translate between ATK's character offsets and the tree's UTF-16 ones.
 */
#include "atspi/object.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace kv::atspi {

namespace {

using access::Node;
using access::NodeId;
using access::Role;

// Every object but the application's shows on the screen somewhere.
constexpr unsigned kComponent = 1u << 16;

// Held by pointer because GObject hands out zeroed memory and runs no C++ constructors:
// InstanceInit makes it, Finalize deletes it.
struct Self {
  Objects* objects = nullptr;
  NodeId node;
  // Never cleared once set. The objects pointer may dangle from then on, so TreeOf and ObjectOf
  // test this flag before following it.
  bool defunct = false;
  // Texts handed to ATK, which borrows them until the next question.
  std::string name;
  std::string description;
  // GetActionName replaces the whole list, so a name pointer from an earlier call does not stay
  // valid.
  std::vector<std::string> actions;
  std::string columnDescription;
};

// The parent must stay the first member, since GObject casts between AtkObject and KvObject by
// address alone.
struct KvObject {
  AtkObject parent;
  Self* self;
};

struct KvObjectClass {
  AtkObjectClass parent;
};

// ATK's own class, stored by ClassInit for Finalize to chain to. The types made in TypeFor have no
// class init of their own, so this never becomes KvAccessible, which would make Finalize call
// itself without end.
GObjectClass* g_parentClass = nullptr;

// An unchecked cast: the object's type must descend from BaseType. NodeOf tests that first,
// because it may be given other toolkits' objects.
Self* SelfOf(gpointer object) {
  return reinterpret_cast<KvObject*>(object)->self;
}

// The gate to the tree for the callbacks. Null means the object outlived its node or its Objects,
// and the caller must answer without the tree.
access::Tree* TreeOf(gpointer object) {
  Self* s = SelfOf(object);
  return s != nullptr && !s->defunct ? &s->objects->tree() : nullptr;
}

// True only if the object is live and the tree could still read its node; otherwise out must not
// be relied on.
bool Fresh(gpointer object, Node& out) {
  access::Tree* tree = TreeOf(object);
  return tree != nullptr && tree->Read(SelfOf(object)->node, out);
}

// Looks the node up through the holder's Objects, which may create the object. The reference is
// borrowed: Objects keeps it.
AtkObject* ObjectOf(gpointer holder, const NodeId& node) {
  Self* s = SelfOf(holder);
  return s != nullptr && !s->defunct ? s->objects->Of(node) : nullptr;
}

// For the ATK calls whose result the caller must unref. Null passes through, so lookups can be
// wrapped directly.
AtkObject* Referenced(AtkObject* object) {
  return object != nullptr ? ATK_OBJECT(g_object_ref(object)) : nullptr;
}

// Text that GLib cannot convert, such as a lone surrogate, comes out empty, because the conversion
// then returns null.
std::string Utf8(const std::u16string& text) {
  gchar* converted = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()),
                                     static_cast<glong>(text.size()), nullptr, nullptr, nullptr);
  std::string out = converted != nullptr ? converted : "";
  g_free(converted);
  return out;
}

// --- AtkObject ---

const gchar* GetName(AtkObject* object) {
  Node n;
  Self* s = SelfOf(object);
  // The string is stored in Self so that the returned pointer outlives this call; the next call
  // overwrites it. A defunct object gives an empty name, not null.
  s->name = Fresh(object, n) ? n.name : std::string();
  return s->name.c_str();
}

const gchar* GetDescription(AtkObject* object) {
  Node n;
  Self* s = SelfOf(object);
  s->description = Fresh(object, n) ? n.description : std::string();
  return s->description.c_str();
}

// The parent is returned without a new reference, as ATK expects here, unlike in RefChild. A node
// with no parent gives null.
AtkObject* GetParent(AtkObject* object) {
  access::Tree* tree = TreeOf(object);
  if (tree == nullptr) return nullptr;
  NodeId parent = tree->Parent(SelfOf(object)->node);
  return parent ? ObjectOf(object, parent) : nullptr;
}

gint GetChildCount(AtkObject* object) {
  access::Tree* tree = TreeOf(object);
  return tree != nullptr ? tree->ChildCount(SelfOf(object)->node) : 0;
}

// The caller owns the reference it gets. An index with no child gives null as soon as the tree or
// Objects finds no node for it.
AtkObject* RefChild(AtkObject* object, gint index) {
  access::Tree* tree = TreeOf(object);
  if (tree == nullptr) return nullptr;
  return Referenced(ObjectOf(object, tree->Child(SelfOf(object)->node, index)));
}

gint GetIndexInParent(AtkObject* object) {
  access::Tree* tree = TreeOf(object);
  return tree != nullptr ? tree->IndexInParent(SelfOf(object)->node) : -1;
}

AtkRole GetRole(AtkObject* object) {
  Node n;
  return Fresh(object, n) ? ToAtkRole(n.role) : ATK_ROLE_UNKNOWN;
}

// The caller owns the new set. An unreadable node reports DEFUNCT alone, so no stale states mix
// with it.
AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  Node n;
  if (!Fresh(object, n)) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  // Walks the 64 bits one at a time, since ToAtkStates matches single bits only. The loop ends
  // when the shift pushes the bit out and leaves zero.
  for (std::uint64_t bit = 1; bit != 0; bit <<= 1) {
    if ((n.states & bit) == 0) continue;
    for (AtkStateType state : ToAtkStates(bit))
      atk_state_set_add_state(set, state);
  }
  return set;
}

AtkAttributeSet* GetAttributes(AtkObject* object) {
  Node n;
  // A negative level means the node has none, and a null set is ATK's empty set.
  if (!Fresh(object, n) || n.level < 0) return nullptr;
  // The list, the struct and both strings come from GLib's allocator because the caller frees them
  // with ATK's attribute set function.
  auto* level = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  level->name = g_strdup("level");
  // The tree counts levels from 0 and the attribute from 1, so level 0 is reported as "1".
  level->value = g_strdup_printf("%d", n.level + 1);
  return g_slist_prepend(nullptr, level);
}

// Runs when the last reference goes, which may be long after Objects let go of the node. It
// touches Self only, never the tree, and must chain up last so that ATK can free its own part.
void Finalize(GObject* object) {
  auto* instance = reinterpret_cast<KvObject*>(object);
  delete instance->self;
  instance->self = nullptr;
  g_parentClass->finalize(object);
}

// Runs for KvAccessible only. The types derived from it start with a copy of this filled class, so
// the functions set here serve them too.
void ClassInit(gpointer klass, gpointer) {
  g_parentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  AtkObjectClass* a = ATK_OBJECT_CLASS(klass);
  a->get_name = GetName;
  a->get_description = GetDescription;
  a->get_parent = GetParent;
  a->get_n_children = GetChildCount;
  a->ref_child = RefChild;
  a->get_index_in_parent = GetIndexInParent;
  a->get_role = GetRole;
  a->ref_state_set = RefStateSet;
  a->get_attributes = GetAttributes;
}

// GObject calls this for derived types as well. The node and objects are still unset here;
// Objects::Of fills them in right after construction, before the object is handed out.
void InstanceInit(GTypeInstance* instance, gpointer) {
  reinterpret_cast<KvObject*>(instance)->self = new Self;
}

// Registered once, on first use, since a GType name can be taken only once in a process.
GType BaseType() {
  static GType type = g_type_register_static_simple(
      ATK_TYPE_OBJECT, "KvAccessible", sizeof(KvObjectClass), ClassInit, sizeof(KvObject),
      InstanceInit, static_cast<GTypeFlags>(0));
  return type;
}

// --- AtkComponent ---

struct Placed {
  int x, y, width, height;
};

// The node's bounds in desktop pixels, for the kind of coordinates asked.
bool PlacedBounds(gpointer object, AtkCoordType coords, Placed& out) {
  Node n;
  access::Tree* tree = TreeOf(object);
  // Fresh fails when there is no tree, so tree is not null below this line.
  if (!Fresh(object, n)) return false;
  access::Tree::Placement at = tree->ScreenPlacement();
  int originX = coords == ATK_XY_SCREEN ? at.x : 0;
  int originY = coords == ATK_XY_SCREEN ? at.y : 0;
  int parentX = 0, parentY = 0;
  if (coords == ATK_XY_PARENT) {
    Node parent;
    // If the parent cannot be read, the offsets stay 0 and the node's own bounds are used as they
    // are.
    if (tree->Read(tree->Parent(SelfOf(object)->node), parent)) {
      parentX = parent.bounds.x;
      parentY = parent.bounds.y;
    }
  }
  // Node bounds are scaled, the screen origin is not. With x 10, scale 2 and origin 100, the
  // screen x is 120; relative to a parent at x 4 it is (10 - 4) * 2 = 12.
  out = {originX + (n.bounds.x - parentX) * at.scale, originY + (n.bounds.y - parentY) * at.scale,
         n.bounds.width * at.scale, n.bounds.height * at.scale};
  return true;
}

// A failed lookup leaves the zero rectangle. Callers may pass null for the parts they do not want.
void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
  Placed p{0, 0, 0, 0};
  PlacedBounds(component, coords, p);
  if (x != nullptr) *x = p.x;
  if (y != nullptr) *y = p.y;
  if (width != nullptr) *width = p.width;
  if (height != nullptr) *height = p.height;
}

// The right and bottom edges are outside: a node at x 100 with width 20 holds 100 to 119.
gboolean Contains(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  Placed p{0, 0, 0, 0};
  return PlacedBounds(component, coords, p) && x >= p.x && x < p.x + p.width && y >= p.y &&
         y < p.y + p.height;
}

AtkObject* RefAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
  access::Tree* tree = TreeOf(component);
  // Parent coordinates are not translated back, so such a question finds nothing.
  if (tree == nullptr || coords == ATK_XY_PARENT) return nullptr;
  access::Tree::Placement at = tree->ScreenPlacement();
  // Undoes PlacedBounds: with origin 100 and scale 2, screen x 121 becomes 21 / 2 = 10. The lower
  // limit of 1 keeps a scale of 0 from dividing by zero.
  int deviceX = (x - (coords == ATK_XY_SCREEN ? at.x : 0)) / std::max(1, at.scale);
  int deviceY = (y - (coords == ATK_XY_SCREEN ? at.y : 0)) / std::max(1, at.scale);
  return Referenced(ObjectOf(component, tree->At(SelfOf(component)->node, deviceX, deviceY)));
}

gboolean GrabFocus(AtkComponent* component) {
  access::Tree* tree = TreeOf(component);
  return tree != nullptr && tree->Focus(SelfOf(component)->node);
}

void ComponentInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkComponentIface*>(iface);
  i->get_extents = GetExtents;
  i->contains = Contains;
  i->ref_accessible_at_point = RefAccessibleAtPoint;
  i->grab_focus = GrabFocus;
}

// --- AtkAction ---

gboolean DoAction(AtkAction* action, gint index) {
  access::Tree* tree = TreeOf(action);
  return tree != nullptr && tree->Act(SelfOf(action)->node, index);
}

gint GetActionCount(AtkAction* action) {
  Node n;
  return Fresh(action, n) ? static_cast<gint>(n.actions.size()) : 0;
}

const gchar* GetActionName(AtkAction* action, gint index) {
  Node n;
  Self* s = SelfOf(action);
  // The index comes straight from the caller, so it is checked against the list just read, which
  // may have changed since the count was asked.
  if (!Fresh(action, n) || index < 0 || static_cast<std::size_t>(index) >= n.actions.size())
    return nullptr;
  s->actions = n.actions;
  return s->actions[static_cast<std::size_t>(index)].c_str();
}

// Serves both the description and the key binding; null tells ATK there is none.
const gchar* NoText(AtkAction*, gint) {
  return nullptr;
}

void ActionInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkActionIface*>(iface);
  i->do_action = DoAction;
  i->get_n_actions = GetActionCount;
  i->get_name = GetActionName;
  i->get_localized_name = GetActionName;
  i->get_description = NoText;
  i->get_keybinding = NoText;
}

// --- AtkSelection ---

std::vector<int> Selected(gpointer object) {
  access::Tree* tree = TreeOf(object);
  return tree != nullptr ? tree->SelectedChildren(SelfOf(object)->node) : std::vector<int>{};
}

gboolean AddSelection(AtkSelection* selection, gint index) {
  access::Tree* tree = TreeOf(selection);
  return tree != nullptr && tree->SelectChild(SelfOf(selection)->node, index);
}

gboolean ClearSelection(AtkSelection* selection) {
  access::Tree* tree = TreeOf(selection);
  return tree != nullptr && tree->ClearSelection(SelfOf(selection)->node);
}

// Here i counts within the selection and is not a child index: with children 3 and 7 selected, i =
// 1 gives child 7.
AtkObject* RefSelection(AtkSelection* selection, gint i) {
  std::vector<int> selected = Selected(selection);
  access::Tree* tree = TreeOf(selection);
  if (tree == nullptr || i < 0 || static_cast<std::size_t>(i) >= selected.size()) return nullptr;
  NodeId child = tree->Child(SelfOf(selection)->node, selected[static_cast<std::size_t>(i)]);
  return Referenced(ObjectOf(selection, child));
}

gint GetSelectionCount(AtkSelection* selection) {
  return static_cast<gint>(Selected(selection).size());
}

// Takes a child index, unlike RefSelection, and so searches the list for it.
gboolean IsChildSelected(AtkSelection* selection, gint index) {
  std::vector<int> selected = Selected(selection);
  return std::find(selected.begin(), selected.end(), index) != selected.end();
}

// Removing one child and selecting all are answered with FALSE; a selection changes through
// AddSelection and ClearSelection.
gboolean Refuse(AtkSelection*) {
  return FALSE;
}
gboolean RefuseIndex(AtkSelection*, gint) {
  return FALSE;
}

void SelectionInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkSelectionIface*>(iface);
  i->add_selection = AddSelection;
  i->clear_selection = ClearSelection;
  i->ref_selection = RefSelection;
  i->get_selection_count = GetSelectionCount;
  i->is_child_selected = IsChildSelected;
  i->remove_selection = RefuseIndex;
  i->select_all_selection = Refuse;
}

// --- AtkTable ---

gint TableRows(AtkTable* table) {
  access::Tree* tree = TreeOf(table);
  return tree != nullptr ? tree->Rows(SelfOf(table)->node) : 0;
}

gint TableColumns(AtkTable* table) {
  access::Tree* tree = TreeOf(table);
  return tree != nullptr ? tree->Columns(SelfOf(table)->node) : 0;
}

AtkObject* RefAt(AtkTable* table, gint row, gint column) {
  access::Tree* tree = TreeOf(table);
  if (tree == nullptr) return nullptr;
  return Referenced(ObjectOf(table, tree->Cell(SelfOf(table)->node, row, column)));
}

// Child indices count one row of column headers first, then the cells row by row. With 3 columns,
// row 2 and column 1 give 3 + 2 * 3 + 1 = 10. A position outside the table gives -1.
gint IndexAt(AtkTable* table, gint row, gint column) {
  gint columns = TableColumns(table);
  if (row < 0 || column < 0 || column >= columns || row >= TableRows(table)) return -1;
  return columns + row * columns + column;
}

// Reverses IndexAt: with 3 columns, index 10 gives (10 - 3) % 3 = 1. The headers, 0 to 2, give -1,
// and the test on columns avoids a division by zero.
gint ColumnAtIndex(AtkTable* table, gint index) {
  gint columns = TableColumns(table);
  return columns > 0 && index >= columns ? (index - columns) % columns : -1;
}

// The same reversal for the row: index 10 with 3 columns gives (10 - 3) / 3 = 2.
gint RowAtIndex(AtkTable* table, gint index) {
  gint columns = TableColumns(table);
  return columns > 0 && index >= columns ? (index - columns) / columns : -1;
}

// Both the row and the column extent: no cell spans more than one.
gint OneCell(AtkTable*, gint, gint) {
  return 1;
}

// Borrowed, as ATK expects of a header, so there is no Referenced here as in RefAt.
AtkObject* ColumnHeader(AtkTable* table, gint column) {
  access::Tree* tree = TreeOf(table);
  return tree != nullptr ? ObjectOf(table, tree->ColumnHeader(SelfOf(table)->node, column))
                         : nullptr;
}

const gchar* ColumnDescription(AtkTable* table, gint column) {
  access::Tree* tree = TreeOf(table);
  Node header;
  if (tree == nullptr || !tree->Read(tree->ColumnHeader(SelfOf(table)->node, column), header))
    return nullptr;
  // Stored in Self because ATK borrows the pointer; asking for another column overwrites it.
  SelfOf(table)->columnDescription = header.name;
  return SelfOf(table)->columnDescription.c_str();
}

// Turns the selected child indices into rows, using the layout described at IndexAt.
std::vector<int> SelectedRowList(AtkTable* table) {
  std::vector<int> rows;
  gint columns = TableColumns(table);
  for (int index : Selected(table)) {
    int row = columns > 0 ? (index - columns) / columns : -1;
    // Several selected cells of one row count once: with 3 columns, indices 9 and 10 both give row
    // 2. Without columns the row is -1 and is left out.
    if (row >= 0 && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  }
  return rows;
}

gboolean IsRowSelected(AtkTable* table, gint row) {
  std::vector<int> rows = SelectedRowList(table);
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The column is ignored, as selection goes by whole rows.
gboolean IsCellSelected(AtkTable* table, gint row, gint) {
  return IsRowSelected(table, row);
}

// The caller frees the array with g_free. No selected rows give a null array and a count of 0, and
// a null argument asks for the count alone.
gint GetSelectedRows(AtkTable* table, gint** selected) {
  std::vector<int> rows = SelectedRowList(table);
  if (selected != nullptr) {
    *selected = rows.empty() ? nullptr : g_new(gint, rows.size());
    std::copy(rows.begin(), rows.end(), rows.empty() ? nullptr : *selected);
  }
  return static_cast<gint>(rows.size());
}

gint NoColumns(AtkTable*, gint** selected) {
  if (selected != nullptr) *selected = nullptr;
  return 0;
}

gboolean AddRowSelection(AtkTable* table, gint row) {
  access::Tree* tree = TreeOf(table);
  return tree != nullptr && tree->SelectRow(SelfOf(table)->node, row);
}

gboolean NoColumn(AtkTable*, gint) {
  return FALSE;
}

void TableInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkTableIface*>(iface);
  i->ref_at = RefAt;
  i->get_index_at = IndexAt;
  i->get_column_at_index = ColumnAtIndex;
  i->get_row_at_index = RowAtIndex;
  i->get_n_columns = TableColumns;
  i->get_n_rows = TableRows;
  i->get_column_extent_at = OneCell;
  i->get_row_extent_at = OneCell;
  i->get_column_header = ColumnHeader;
  i->get_column_description = ColumnDescription;
  i->is_row_selected = IsRowSelected;
  i->is_selected = IsCellSelected;
  i->get_selected_rows = GetSelectedRows;
  i->get_selected_columns = NoColumns;
  i->is_column_selected = NoColumn;
  i->add_row_selection = AddRowSelection;
}

// --- AtkText ---

bool TextOf(gpointer object, access::TextState& out) {
  access::Tree* tree = TreeOf(object);
  return tree != nullptr && tree->ReadText(SelfOf(object)->node, out);
}

// The characters from start to end (-1: to the end) of a text, as UTF-8.
gchar* Slice(const std::u16string& text, int start, int end) {
  // Offsets here are characters. The end is settled first, because clamp needs an upper limit that
  // is not below 0.
  int length = CharacterOffset(text, static_cast<int>(text.size()));
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, end);
  // For an a, a surrogate pair and a b, characters 1 to 2 become units 1 to 3, so the pair is cut
  // out whole.
  int from = Utf16Offset(text, start), to = Utf16Offset(text, end);
  // Copied with GLib's allocator, since ATK's callers release text with g_free.
  return g_strdup(
      Utf8(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)))
          .c_str());
}

gchar* GetText(AtkText* text, gint start, gint end) {
  access::TextState t;
  return TextOf(text, t) ? Slice(t.text, start, end) : g_strdup("");
}

gint GetCharacterCount(AtkText* text) {
  access::TextState t;
  return TextOf(text, t) ? CharacterOffset(t.text, static_cast<int>(t.text.size())) : 0;
}

gint GetCaretOffset(AtkText* text) {
  access::TextState t;
  return TextOf(text, t) ? CharacterOffset(t.text, t.caret) : 0;
}

gboolean SetCaretOffset(AtkText* text, gint offset) {
  access::TextState t;
  access::Tree* tree = TreeOf(text);
  // TextOf succeeds only with a live tree, so it must come first for tree to be usable. The offset
  // is turned into UTF-16 units against the text as it is now.
  return TextOf(text, t) && tree->SetCaret(SelfOf(text)->node, Utf16Offset(t.text, offset));
}

gunichar CharacterAt(AtkText* text, gint offset) {
  access::TextState t;
  if (!TextOf(text, t)) return 0;
  gchar* one = Slice(t.text, offset, offset + 1);
  // At the end of the text or past it the slice is empty, which gives 0.
  gunichar c = one[0] != '\0' ? g_utf8_get_char(one) : 0;
  g_free(one);
  return c;
}

// There is at most one selection; equal ends mean a bare caret and count as none.
gint SelectionCount(AtkText* text) {
  access::TextState t;
  return TextOf(text, t) && t.selectionStart != t.selectionEnd ? 1 : 0;
}

gchar* GetTextSelection(AtkText* text, gint index, gint* start, gint* end) {
  access::TextState t;
  // Only selection 0 exists. Otherwise both offsets are zeroed and null is returned; start and end
  // must not be null.
  if (!TextOf(text, t) || index != 0 || t.selectionStart == t.selectionEnd) {
    *start = *end = 0;
    return nullptr;
  }
  *start = CharacterOffset(t.text, t.selectionStart);
  *end = CharacterOffset(t.text, t.selectionEnd);
  return Slice(t.text, *start, *end);
}

// A single-line field: a word runs between spaces; a sentence, a line or a paragraph is all
// of it.
gchar* StringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                      gint* end) {
  access::TextState t;
  *start = *end = 0;
  if (!TextOf(text, t)) return g_strdup("");
  int length = CharacterOffset(t.text, static_cast<int>(t.text.size()));
  // The offset just after the last character is kept, so a caret at the end still finds the last
  // word.
  offset = std::clamp(offset, 0, length);
  switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR:
      *start = offset;
      *end = std::min(offset + 1, length);
      break;
    case ATK_TEXT_GRANULARITY_WORD: {
      std::u16string chars = t.text;
      // The search runs over UTF-16 units. That cannot split a pair, as neither half of one equals
      // a space.
      int from = Utf16Offset(chars, offset), to = from;
      while (from > 0 && chars[static_cast<std::size_t>(from) - 1] != u' ')
        --from;
      while (to < static_cast<int>(chars.size()) && chars[static_cast<std::size_t>(to)] != u' ')
        ++to;
      // The spaces after a word belong to it: in "ab cd", offset 1 gives 0 to 3, "ab ", and offset
      // 3 gives 3 to 5, "cd".
      while (to < static_cast<int>(chars.size()) && chars[static_cast<std::size_t>(to)] == u' ')
        ++to;
      *start = CharacterOffset(chars, from);
      *end = CharacterOffset(chars, to);
      break;
    }
    default:
      *start = 0;
      *end = length;
      break;
  }
  return Slice(t.text, *start, *end);
}

// Maps ATK's older boundaries onto granularities. Word start and word end give the same range, and
// anything but a character or a word becomes LINE, which StringAtOffset answers with the whole
// text.
gchar* TextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  AtkTextGranularity granularity =
      boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
      : boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END
          ? ATK_TEXT_GRANULARITY_WORD
          : ATK_TEXT_GRANULARITY_LINE;
  return StringAtOffset(text, offset, granularity, start, end);
}

// Gives the bounds of the whole field whatever the offset. The cast relies on Objects::Of adding
// the component interface to every role but Application.
void CharacterExtents(AtkText* text, gint, gint* x, gint* y, gint* width, gint* height,
                      AtkCoordType coords) {
  GetExtents(ATK_COMPONENT(text), x, y, width, height, coords);
}

AtkAttributeSet* NoAttributes(AtkText*, gint, gint* start, gint* end) {
  *start = 0;
  *end = 0;
  return nullptr;
}

AtkAttributeSet* NoDefaultAttributes(AtkText*) {
  return nullptr;
}

void TextInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkTextIface*>(iface);
  i->get_text = GetText;
  i->get_character_count = GetCharacterCount;
  i->get_caret_offset = GetCaretOffset;
  i->set_caret_offset = SetCaretOffset;
  i->get_character_at_offset = CharacterAt;
  i->get_n_selections = SelectionCount;
  i->get_selection = GetTextSelection;
  i->get_string_at_offset = StringAtOffset;
  i->get_text_at_offset = TextAtOffset;
  i->get_character_extents = CharacterExtents;
  i->get_run_attributes = NoAttributes;
  i->get_default_attributes = NoDefaultAttributes;
}

// --- AtkValue ---

bool ValueOf(gpointer object, access::ValueState& out) {
  access::Tree* tree = TreeOf(object);
  return tree != nullptr && tree->ReadValue(SelfOf(object)->node, out);
}

// g_value_init needs a zero-filled GValue, so the caller must not have initialised it already.
void SetDouble(GValue* value, double d) {
  g_value_init(value, G_TYPE_DOUBLE);
  g_value_set_double(value, d);
}

void CurrentValue(AtkValue* object, GValue* value) {
  access::ValueState v;
  ValueOf(object, v);
  SetDouble(value, v.current);
}

void MinimumValue(AtkValue* object, GValue* value) {
  access::ValueState v;
  ValueOf(object, v);
  SetDouble(value, v.minimum);
}

void MaximumValue(AtkValue* object, GValue* value) {
  access::ValueState v;
  ValueOf(object, v);
  SetDouble(value, v.maximum);
}

void ValueAndText(AtkValue* object, gdouble* value, gchar** text) {
  access::ValueState v;
  ValueOf(object, v);
  if (value != nullptr) *value = v.current;
  // No text alternative: the value is its own text, and atk-bridge, which asks for one on
  // every read of a value, never frees what it is given.
  if (text != nullptr) *text = nullptr;
}

// The caller owns the new range and frees it with atk_range_free.
AtkRange* GetRange(AtkValue* object) {
  access::ValueState v;
  ValueOf(object, v);
  return atk_range_new(v.minimum, v.maximum, nullptr);
}

gdouble Increment(AtkValue*) {
  return 1;
}

// A defunct object ignores the new value.
void SetValue(AtkValue* object, gdouble value) {
  if (access::Tree* tree = TreeOf(object)) tree->SetValue(SelfOf(object)->node, value);
}

void ValueInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkValueIface*>(iface);
  i->get_current_value = CurrentValue;
  i->get_minimum_value = MinimumValue;
  i->get_maximum_value = MaximumValue;
  i->get_value_and_text = ValueAndText;
  i->get_range = GetRange;
  i->get_increment = Increment;
  i->set_value = SetValue;
}

// AtkWindow has signals only.
void WindowInit(gpointer, gpointer) {}

// Pairs a bit of the interface mask with its ATK type and the function that fills in its table.
// The bits must be distinct, kComponent included, as they share one mask.
struct InterfaceOf {
  unsigned bit;
  GType (*type)();
  GInterfaceInitFunc init;
};

const InterfaceOf kInterfaces[] = {
    {kComponent, atk_component_get_type, ComponentInit},
    {access::kAction, atk_action_get_type, ActionInit},
    {access::kSelection, atk_selection_get_type, SelectionInit},
    {access::kTable, atk_table_get_type, TableInit},
    {access::kText, atk_text_get_type, TextInit},
    {access::kValue, atk_value_get_type, ValueInit},
    {access::kWindow, atk_window_get_type, WindowInit},
};

// The type of the objects that offer these interfaces, made when first asked for.
GType TypeFor(unsigned interfaces) {
  // Nodes with the same mask share a type. Static GTypes cannot be unregistered, so entries stay
  // for the rest of the run.
  static std::unordered_map<unsigned, GType> types;
  auto found = types.find(interfaces);
  if (found != types.end()) return found->second;
  char name[32];
  // The mask in hex keeps the names apart: a component alone is 0x10000, giving
  // "KvAccessible10000". At most 8 digits follow the 12 letters, so the buffer is large enough.
  std::snprintf(name, sizeof name, "KvAccessible%x", interfaces);
  // The class init stays empty on purpose: the derived class inherits KvAccessible's functions,
  // and running ClassInit again would overwrite g_parentClass.
  GTypeInfo info{};
  info.class_size = sizeof(KvObjectClass);
  info.instance_size = sizeof(KvObject);
  GType type = g_type_register_static(BaseType(), name, &info, static_cast<GTypeFlags>(0));
  // The interfaces must be added before the type's first object exists. AtkWindow has an empty
  // table, but it is what makes ATK_IS_WINDOW true in the bridge.
  for (const InterfaceOf& i : kInterfaces) {
    if ((interfaces & i.bit) == 0) continue;
    GInterfaceInfo offer{i.init, nullptr, nullptr};
    g_type_add_interface_static(type, i.type(), &offer);
  }
  types.emplace(interfaces, type);
  return type;
}

// One row per role. Two roles may share an ATK role, as Grouping and Panel do, so the table cannot
// be read backwards.
struct RoleOf {
  Role role;
  AtkRole atk;
};

constexpr RoleOf kRoles[] = {
    {Role::Application, ATK_ROLE_APPLICATION},
    {Role::Frame, ATK_ROLE_FRAME},
    {Role::Dialog, ATK_ROLE_DIALOG},
    {Role::Alert, ATK_ROLE_ALERT},
    {Role::Window, ATK_ROLE_WINDOW},
    {Role::ToolTip, ATK_ROLE_TOOL_TIP},
    {Role::ToolBar, ATK_ROLE_TOOL_BAR},
    {Role::PushButton, ATK_ROLE_PUSH_BUTTON},
    {Role::RadioButton, ATK_ROLE_RADIO_BUTTON},
    {Role::CheckBox, ATK_ROLE_CHECK_BOX},
    {Role::Label, ATK_ROLE_LABEL},
    {Role::Grouping, ATK_ROLE_PANEL},
    {Role::Text, ATK_ROLE_TEXT},
    {Role::MenuBar, ATK_ROLE_MENU_BAR},
    {Role::Menu, ATK_ROLE_MENU},
    {Role::MenuItem, ATK_ROLE_MENU_ITEM},
    {Role::Separator, ATK_ROLE_SEPARATOR},
    {Role::Tree, ATK_ROLE_TREE},
    {Role::TreeItem, ATK_ROLE_TREE_ITEM},
    {Role::Table, ATK_ROLE_TABLE},
    {Role::TableCell, ATK_ROLE_TABLE_CELL},
    {Role::ColumnHeader, ATK_ROLE_TABLE_COLUMN_HEADER},
    {Role::ListBox, ATK_ROLE_LIST_BOX},
    {Role::ListItem, ATK_ROLE_LIST_ITEM},
    {Role::Slider, ATK_ROLE_SLIDER},
    {Role::Panel, ATK_ROLE_PANEL},
    {Role::Icon, ATK_ROLE_ICON},
};

// A bit may have several rows: kEnabled stands for both ENABLED and SENSITIVE, which is why
// ToAtkStates returns a list.
struct StateOf {
  std::uint64_t bit;
  AtkStateType atk;
};

constexpr StateOf kStates[] = {
    {access::kActive, ATK_STATE_ACTIVE},
    {access::kChecked, ATK_STATE_CHECKED},
    {access::kCheckable, ATK_STATE_CHECKABLE},
    {access::kDefault, ATK_STATE_DEFAULT},
    {access::kEditable, ATK_STATE_EDITABLE},
    {access::kEnabled, ATK_STATE_ENABLED},
    {access::kEnabled, ATK_STATE_SENSITIVE},
    {access::kExpandable, ATK_STATE_EXPANDABLE},
    {access::kExpanded, ATK_STATE_EXPANDED},
    {access::kFocusable, ATK_STATE_FOCUSABLE},
    {access::kFocused, ATK_STATE_FOCUSED},
    {access::kModal, ATK_STATE_MODAL},
    {access::kSelectable, ATK_STATE_SELECTABLE},
    {access::kSelected, ATK_STATE_SELECTED},
    {access::kShowing, ATK_STATE_SHOWING},
    {access::kVisible, ATK_STATE_VISIBLE},
    {access::kSingleLine, ATK_STATE_SINGLE_LINE},
    {access::kManagesDescendants, ATK_STATE_MANAGES_DESCENDANTS},
    {access::kHasPopup, ATK_STATE_HAS_POPUP},
    {access::kTransient, ATK_STATE_TRANSIENT},
    {access::kHorizontal, ATK_STATE_HORIZONTAL},
    {access::kVertical, ATK_STATE_VERTICAL},
    {access::kDefunct, ATK_STATE_DEFUNCT},
};

}  // namespace

// A role without a row in the table becomes UNKNOWN, so a new Role needs a row there to be
// announced.
AtkRole ToAtkRole(Role role) {
  for (const RoleOf& r : kRoles) {
    if (r.role == role) return r.atk;
  }
  return ATK_ROLE_UNKNOWN;
}

// Takes exactly one bit. A mask of two bits equals no row and gives an empty list, so callers must
// split it first, as RefStateSet does.
std::vector<AtkStateType> ToAtkStates(std::uint64_t bit) {
  std::vector<AtkStateType> states;
  for (const StateOf& s : kStates) {
    if (s.bit == bit) states.push_back(s.atk);
  }
  return states;
}

// Counts the characters that start before the offset; offsets outside the text are clamped. For an
// a, a surrogate pair and a b, offset 3 gives 2, as the pair counts once.
int CharacterOffset(const std::u16string& text, int utf16Offset) {
  int characters = 0;
  int end = std::clamp(utf16Offset, 0, static_cast<int>(text.size()));
  for (int i = 0; i < end; ++i) {
    char16_t c = text[static_cast<std::size_t>(i)];
    if (c < 0xDC00 || c > 0xDFFF) ++characters;  // a pair's second half is no character
  }
  return characters;
}

// The reverse of CharacterOffset: in the same text, character 2 is the b at unit 3. A negative
// offset matches nothing and, like one past the end, gives the text's full length.
int Utf16Offset(const std::u16string& text, int characterOffset) {
  int characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool starts = c < 0xDC00 || c > 0xDFFF;
    // The count goes up only on units that start a character, so the result never points into the
    // middle of a pair.
    if (starts && characters++ == characterOffset) return static_cast<int>(i);
  }
  return static_cast<int>(text.size());
}

// Null and objects of foreign types give an empty id. A defunct object still tells the node it
// stood for.
NodeId NodeOf(AtkObject* object) {
  if (object == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(object, BaseType())) return {};
  Self* s = SelfOf(object);
  return s != nullptr ? s->node : NodeId{};
}

Objects::~Objects() {
  for (auto& [node, object] : objects_) {
    // ATK's users may hold references beyond this point. The flag keeps such objects from
    // following their pointer to this Objects, and must be set before the unref, which may free
    // the object.
    SelfOf(object)->defunct = true;
    g_object_unref(object);
  }
}

AtkObject* Objects::Of(const NodeId& node) {
  if (!node) return nullptr;
  // The same node keeps giving the same object until it is dropped, so ATK's users can compare
  // pointers.
  if (AtkObject* known = Existing(node)) return known;
  Node read;
  // A node the tree cannot read gets no object, so callers must expect null.
  if (!tree_.Read(node, read)) return nullptr;
  // The interfaces are fixed here: a GObject cannot change its type, so a later change in the
  // node's interfaces does not reach an existing object.
  unsigned interfaces = read.interfaces | (read.role == Role::Application ? 0 : kComponent);
  auto* object = ATK_OBJECT(g_object_new(TypeFor(interfaces), nullptr));
  Self* s = SelfOf(object);
  s->objects = this;
  s->node = node;
  // The map takes over the reference from g_object_new; what is returned is borrowed.
  objects_.emplace(node, object);
  // Paired with Forget in Drop.
  tree_.Watch(node);
  return object;
}

// Never creates an object. The bridge uses it where an event matters only if somebody has already
// been given the object.
AtkObject* Objects::Existing(const NodeId& node) const {
  auto found = objects_.find(node);
  return found != objects_.end() ? found->second : nullptr;
}

// Called by the bridge when a node becomes defunct; a node without an object is ignored.
void Objects::Drop(const NodeId& node) {
  auto found = objects_.find(node);
  if (found == objects_.end()) return;
  AtkObject* object = found->second;
  // The entry goes before the signal is sent, so that a listener cannot be handed this object
  // again through Of or Existing.
  objects_.erase(found);
  tree_.Forget(node);
  // Set before the notification, so a listener that asks back gets the defunct answers.
  SelfOf(object)->defunct = true;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  // Comes last because it may free the object, which the lines above still use.
  g_object_unref(object);
}

}  // namespace kv::atspi
