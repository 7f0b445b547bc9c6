#!/usr/bin/python3
"""Starts the screen reader with its debug log in LOG, each line written as it is made.

Orca logs what it speaks ("SPEECH OUTPUT: ...") but buffers its debug file; a test that waits
for a spoken line needs the line when it is spoken. Speech itself is off (the machine has no
audio), and so is braille (no display to drive): what would be spoken is still logged. Its
preferences start empty, in a folder of the run's own.

Orca is started as its own launcher starts it, less the launcher's care for other copies: the
launcher kills every other process of the user named orca, or refuses to start beside one,
and here each run is alone in a bus session of its own, while others run on the same machine
as the same user. So the process keeps its own name, and looks for no other.
"""
import os
import sys

from orca import debug

log = sys.argv[1]
_println = debug.println


def println(*args, **kwargs):
    _println(*args, **kwargs)
    if debug.debugFile:
        debug.debugFile.flush()


debug.println = println
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, "w")

from orca import orca  # noqa: E402 (the debug settings must be in place first)

manager = orca.getSettingsManager()
manager.activate(os.path.join(os.path.dirname(log), "orca-prefs"),
                 {"enableSpeech": False, "enableBraille": False})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
