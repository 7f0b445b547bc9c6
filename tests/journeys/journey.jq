# Words for the journeys' expectations, read from a UI dump of the twin run.
# Used as: jq -L tests/journeys 'include "journey"; EXPRESSION' NAME.json

def main: .windows[] | select(.class == "Velquor Kestrovan" and .text == "Velquor Kestrovan");
def shown: main | .visible;
def tree: main | .children[] | select(.class == "SysTreeView32");
def list: main | .children[] | select(.class == "SysListView32");
def bar: main | .children[] | select(.class == "ToolbarWindow32");

# The tree: the root's text, the category names under it, the selected node's text.
def root_text: tree | .nodes[0].text;
def categories: [tree | .nodes[0].children[].text];
def selected_node: [tree | .. | objects | select(.selected? == true) | .text][0];

# The list: its column headers, one column's cells top to bottom, the selected rows' first
# cells.
def headers: [list | .columns[] | select(.width > 0) | .text];
def column($n): [list | .rows[] | .cells[$n]];
def selected_rows: [list | .rows[] | select(.selected) | .cells[0]];
def row_count: list | .rows | length;

# The command bar: its menu titles, the menu items by command, the buttons by command.
def menu_titles: [bar | .items[] | select(.kind == "menubar") | .menus[].text];
def menu_item($command):
  [bar | .items[] | select(.kind == "menubar") | .menus[].items[] | select(.command == $command)][0];
def button($command): [bar | .items[] | select(.kind == "button" and .command == $command)][0];

# Open drop-down menus (menu windows), top to bottom of the window stack: their item texts and
# highlighted item.
def open_menus: [.windows[] | select(.class == "#32768")];
def open_menu_texts: [open_menus[0].menu[] | select(.separator | not) | .text];

# Top-level windows other than the program's, the taskbar and menus: message boxes, dialogs.
def popups: [.windows[] | select(.class != "HHTaskBar" and .class != "#32768" and
                                 .class != "tooltips_class32" and
                                 (.text != "Velquor Kestrovan" or .class != "Velquor Kestrovan"))];
def window_titled($title): [.windows[] | select(.text == $title)][0];
def control($title; $id): [window_titled($title) | .children[] | select(.id == $id)][0];
def texts_of($w): [$w | .. | objects | .text? // empty | select(. != "")];
# Whether a window (the input) or one of its children carries the text.
def shows($text): ([.. | objects | .text? // empty] | index($text)) != null;

# The tooltip on show, if any: its text.
def tooltip: [.windows[] | select(.class == "tooltips_class32" and .visible) | .text][0];

# The tray entry of the program.
def tray_entries: [.taskbar.tray.entries[]];
def taskbar_buttons: [.taskbar.buttons[].text];
