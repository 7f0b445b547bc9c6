#!/usr/bin/python3
"""An AT-SPI client driving the program as assistive technology does (run by run.sh).

Each scenario finds the program on the accessibility bus, reads it, acts on it through the
bus (selections, actions) or through the window's keyboard (xdotool), and checks what the bus
then reports. Every wait is for a condition, with a generous limit for a loaded machine.
"""
import json
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

EXE = os.environ["KV_EXE"]
WORK = os.environ["KV_WORK"]
PROFILE = os.environ["KV_PROFILE"]
SCENARIO = os.environ["KV_SCENARIO"]
LIMIT = 60  # seconds any one condition may take to come true
CONTEXT = GLib.MainContext.default()


def fail(message):
    print("FAIL: a11y.%s: %s" % (SCENARIO, message), file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def wait_for(what, condition):
    """Polls condition (events are taken meanwhile) until it gives something true."""
    end = time.monotonic() + LIMIT
    while True:
        while CONTEXT.iteration(False):
            pass
        try:
            value = condition()
        except GLib.Error:
            value = None  # an object went while it was read: look again
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "kestrovan":
            return app
    return None


def find(node, role, name=None):
    """The first node of that role (and name) under node; a table's cells are not searched."""
    if node.getRole() == role and (name is None or node.name == name):
        return node
    if node.getRole() == pyatspi.ROLE_TABLE:
        return None
    for child in node:
        found = find(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


def find_all(node, role):
    found = [node] if node.getRole() == role else []
    if node.getRole() != pyatspi.ROLE_TABLE:
        for child in node:
            if child is not None:
                found += find_all(child, role)
    return found


def has(node, state):
    return node.getState().contains(state)


def press(node):
    name = node.name
    check(node.queryAction().doAction(0), "the bus refused to press %s" % name)


def select(item):
    name = item.name
    check(item.parent.querySelection().selectChild(item.getIndexInParent()),
          "the bus refused to select %s" % name)


def rows(table):
    t = table.queryTable()
    return [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in range(t.nRows)]


def headers(table):
    t = table.queryTable()
    return [t.getColumnHeader(c).name for c in range(t.nColumns)]


def window_id():
    out = subprocess.run(["xdotool", "search", "--name", "^Velquor Kestrovan$"],
                         capture_output=True, text=True).stdout.split()
    check(out, "no window titled Velquor Kestrovan")
    return out[0]


def key(name):
    subprocess.run(["xdotool", "key", "--window", window_id(), name], check=True)


class Focus:
    """The focus events the program sends, in order: (role, name) of each node that took it."""

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(self._heard, "object:state-changed:focused")

    def _heard(self, event):
        if event.detail1 and event.host_application and \
                event.host_application.name == "kestrovan":
            self.seen.append((event.source.getRole(), event.source.name))

    def wait(self, role, name):
        wait_for("the focus on %s" % name, lambda: (role, name) in self.seen)
        self.seen.clear()


def start():
    app = wait_for("the program on the bus", program)
    tree = wait_for("the category tree", lambda: find(app, pyatspi.ROLE_TREE))
    table = find(app, pyatspi.ROLE_TABLE)
    wait_for("the Power page", lambda: rows(table))
    return app, tree, table


def open_options(app, name="Options"):
    press(find(app, pyatspi.ROLE_MENU_ITEM, name))
    return wait_for("the %s dialog" % name, lambda: find(program(), pyatspi.ROLE_DIALOG, name))


# --- the scenarios --------------------------------------------------------------------------

def select_power():
    """The Power item found by its name and selected through the bus: the page changes."""
    app, tree, table = start()
    power_page = rows(table)
    memory = find(tree, pyatspi.ROLE_TREE_ITEM, "Memory")
    select(memory)
    memory_page = wait_for("the Memory page", lambda: rows(table) != power_page and rows(table))
    check(memory_page[0][0] == "Program memory", "the Memory page reads %s" % memory_page)
    check(has(memory, pyatspi.STATE_SELECTED), "Memory is not selected")
    power = find(tree, pyatspi.ROLE_TREE_ITEM, "Power")
    check(not has(power, pyatspi.STATE_SELECTED), "Power is still selected")
    select(power)
    wait_for("the Power page again", lambda: rows(table) == power_page)
    check(has(power, pyatspi.STATE_SELECTED) and not has(memory, pyatspi.STATE_SELECTED),
          "the selection did not move to Power")
    root = find(tree, pyatspi.ROLE_TREE_ITEM, "PDA")
    check(has(root, pyatspi.STATE_EXPANDED), "PDA is not expanded")
    check([c.name for c in root] == ["Power", "System", "Memory", "Storage cards",
                                     "Local settings", "Processes"],
          "the categories are %s" % [c.name for c in root])


def list_rows():
    """The list's rows read through the bus are the UI dump's, column for column."""
    app, tree, table = start()
    dump_path = os.path.join(WORK, "twin.json")
    subprocess.run([EXE, "--device", PROFILE, "--root", os.path.join(WORK, "twin"),
                    "--screenshot", os.path.join(WORK, "twin.png"), "--dump-ui", dump_path],
                   check=True, env=dict(os.environ, DISPLAY=""))
    with open(dump_path) as f:
        dump = json.load(f)

    def lists(node):
        found = [node] if node.get("class") == "SysListView32" else []
        for child in node.get("children", []):
            found += lists(child)
        return found
    listed = [l for w in dump["windows"] for l in lists(w)]
    check(len(listed) == 1, "the dump has %d lists" % len(listed))
    shown = [i for i, c in enumerate(listed[0]["columns"]) if c["width"] > 0]
    dumped = [[row["cells"][i] for i in shown] for row in listed[0]["rows"]]
    check(len(dumped) > 3, "the dump's list is nearly empty: %s" % dumped)
    read = rows(table)
    check(read == dumped, "the bus reads\n%s\nthe dump has\n%s" % (read, dumped))
    check(headers(table) == [listed[0]["columns"][i]["text"] for i in shown],
          "the column headers are %s" % headers(table))
    t = table.queryTable()
    selected = [r for r, row in enumerate(listed[0]["rows"]) if row["selected"]]
    check([r for r in range(t.nRows) if t.isRowSelected(r)] == selected,
          "the selected rows differ from the dump's %s" % selected)


def options_unit():
    """Options opened through its menu item's action; the unit read, changed, OK pressed."""
    app, tree, table = start()
    dialog = open_options(app)
    units = find_all(dialog, pyatspi.ROLE_RADIO_BUTTON)
    check([u.name for u in units] == ["Bytes", "KB", "MB"], "the units are %s" % units)
    checked = [u.name for u in units if has(u, pyatspi.STATE_CHECKED)]
    check(checked == ["Bytes"], "the checked unit is %s" % checked)
    kb = units[1]
    press(kb)
    wait_for("KB checked", lambda: has(kb, pyatspi.STATE_CHECKED))
    check(not has(units[0], pyatspi.STATE_CHECKED), "Bytes stayed checked beside KB")
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    wait_for("the dialog to close", lambda: find(program(), pyatspi.ROLE_DIALOG) is None)
    select(find(tree, pyatspi.ROLE_TREE_ITEM, "Memory"))
    page = wait_for("the Memory page in KB",
                    lambda: [r for r in rows(table) if any(c.endswith(" KB") for c in r)])
    check(not any(c.endswith(" MB") for r in rows(table) for c in r),
          "the Memory page still shows MB: %s" % page)


def dialog_focus():
    """Tab through the Options dialog: the focus events follow the keyboard."""
    app, tree, table = start()
    focus = Focus()
    dialog = open_options(app)
    focus.wait(pyatspi.ROLE_PUSH_BUTTON, "OK")
    check(has(dialog, pyatspi.STATE_ACTIVE), "the dialog is not the active window")
    for role, name in [(pyatspi.ROLE_PUSH_BUTTON, "Cancel"), (pyatspi.ROLE_RADIO_BUTTON, "Bytes"),
                       (pyatspi.ROLE_PUSH_BUTTON, "OK")]:
        key("Tab")
        focus.wait(role, name)
    key("shift+Tab")
    focus.wait(pyatspi.ROLE_RADIO_BUTTON, "Bytes")
    key("Escape")
    wait_for("the dialog to close", lambda: find(program(), pyatspi.ROLE_DIALOG) is None)


def terminate_question():
    """The terminate question read as an alert, answered No through the bus."""
    app, tree, table = start()
    select(find(tree, pyatspi.ROLE_TREE_ITEM, "Processes"))
    processes = wait_for("the Processes page", lambda: headers(table)[0] == "Process" and rows(table))
    table.queryTable().addRowSelection(1)
    terminate = [b for b in find_all(app, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Terminate process"]
    check(len(terminate) == 1, "no Terminate process button")
    wait_for("the terminate button enabled", lambda: has(terminate[0], pyatspi.STATE_SENSITIVE))
    press(terminate[0])
    alert = wait_for("the question", lambda: find(program(), pyatspi.ROLE_ALERT))
    check(alert.name == "Velquor Kestrovan", "the question's title is %s" % alert.name)
    labels = [l.name for l in find_all(alert, pyatspi.ROLE_LABEL)]
    check(labels == ["Are you sure you want to stop the process?"], "the question reads %s" % labels)
    buttons = [b.name for b in find_all(alert, pyatspi.ROLE_PUSH_BUTTON)]
    check(buttons == ["Close", "Yes", "No"], "its buttons are %s" % buttons)
    press(find(alert, pyatspi.ROLE_PUSH_BUTTON, "No"))
    wait_for("the question to close", lambda: find(program(), pyatspi.ROLE_ALERT) is None)
    check(rows(table) == processes, "a process went after No")


def about_box():
    """The About box's caption boxes read as push buttons; OK pressed through the bus ends it."""
    app, tree, table = start()
    press(find(app, pyatspi.ROLE_MENU_ITEM, "About"))
    about = wait_for("the About box", lambda: find(program(), pyatspi.ROLE_DIALOG, "About Kestrovan"))
    buttons = [b.name for b in find_all(about, pyatspi.ROLE_PUSH_BUTTON)]
    check(buttons == ["OK", "Close"], "its buttons are %s" % buttons)
    press(find(about, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    wait_for("the About box to close", lambda: find(program(), pyatspi.ROLE_DIALOG) is None)


def colour_picker():
    """A colour chosen in the picker through the bus, by its grid and its luminance bar, is
    the picker's answer."""
    app, tree, table = start()
    press(find(app, pyatspi.ROLE_MENU_ITEM, "Colors"))
    colours = wait_for("the Colors dialog", lambda: find(program(), pyatspi.ROLE_DIALOG, "Colors"))
    text_colour = find(colours, pyatspi.ROLE_PUSH_BUTTON, "Text color")
    press(text_colour)
    picker = wait_for("the picker", lambda: find(program(), pyatspi.ROLE_DIALOG, "Colour"))
    swatch = find(picker, pyatspi.ROLE_ICON, "Colour")
    basic = find(picker, pyatspi.ROLE_LIST_BOX, "Basic colours:")
    check(basic.querySelection().selectChild(16), "the bus refused the basic colour")
    wait_for("red in the swatch", lambda: swatch.description == "#ff0000")
    lum = find(picker, pyatspi.ROLE_SLIDER, "Luminance").queryValue()
    lum.currentValue = 60
    wait_for("a darker red in the swatch", lambda: swatch.description == "#800000")
    check(lum.currentValue == 60, "the luminance reads %s" % lum.currentValue)
    check(not basic.querySelection().nSelectedChildren, "a basic colour is still selected")
    press(find(picker, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    wait_for("the picker to close", lambda: find(program(), pyatspi.ROLE_DIALOG, "Colour") is None)
    check(text_colour.description == "#800000", "the button shows %s" % text_colour.description)


def czech_names():
    """After the switch to Czech, the names are Czech."""
    app, tree, table = start()
    press([b for b in find_all(app, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Česky"][0])
    settings = wait_for("the Czech menus", lambda: find(program(), pyatspi.ROLE_MENU, "Nastavení"))
    items = [(i.name, has(i, pyatspi.STATE_CHECKED)) for i in settings
             if i.getRole() == pyatspi.ROLE_MENU_ITEM]
    check(items == [("English", False), ("Česky", True), ("Barvy", False), ("Možnosti", False)],
          "the settings menu reads %s" % items)
    app = program()
    menus = [m.name for m in find_all(app, pyatspi.ROLE_MENU)]
    check(menus == ["Program", "Nastavení", "Nápověda"], "the menus are %s" % menus)
    tips = [b.name for b in find_all(find(app, pyatspi.ROLE_TOOL_BAR), pyatspi.ROLE_PUSH_BUTTON)]
    check(tips == ["Česky", "English", "Aktualizovat", "Ukončit proces", "Schovat v liště"],
          "the buttons are %s" % tips)
    nodes = [n.name for n in find(tree, pyatspi.ROLE_TREE_ITEM, "PDA")]
    check(nodes == ["Napájení", "Systém", "Pamět", "Paměťová média", "Místní prostředí",
                    "Procesy"], "the categories are %s" % nodes)
    dialog = open_options(app, "Možnosti")
    buttons = [b.name for b in find_all(dialog, pyatspi.ROLE_PUSH_BUTTON)]
    check(buttons == ["Close", "OK", "Zrušit"], "the dialog's buttons are %s" % buttons)
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Zrušit"))
    wait_for("the dialog to close", lambda: find(program(), pyatspi.ROLE_DIALOG) is None)


def orca():
    """The screen reader speaks the Options dialog's parts as Tab reaches them."""
    log = os.path.join(WORK, "orca.log")

    def spoken(pattern):
        with open(log, errors="replace") as f:
            return re.search(r"SPEECH OUTPUT: '[^']*" + pattern, f.read())
    app, tree, table = start()
    open_options(app)
    wait_for("Orca to speak the dialog", lambda: spoken("Options dialog"))
    wait_for("Orca to speak OK", lambda: spoken("OK push button"))
    for said in ["Cancel push button", "Bytes"]:
        key("Tab")
        wait_for("Orca to speak %s" % said, lambda: spoken(said))


SCENARIOS = {
    "power": select_power,
    "rows": list_rows,
    "options": options_unit,
    "focus": dialog_focus,
    "terminate": terminate_question,
    "about": about_box,
    "picker": colour_picker,
    "czech": czech_names,
    "orca": orca,
}

if SCENARIO not in SCENARIOS:
    fail("no such scenario; there are %s" % ", ".join(SCENARIOS))
SCENARIOS[SCENARIO]()
