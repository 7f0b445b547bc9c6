#!/usr/bin/python3
"""Starts the screen reader with its debug log in LOG, each line written as it is made.

Orca logs what it speaks ("SPEECH OUTPUT: ...") but buffers its debug file; a test that waits
for a spoken line needs the line when it is spoken. Speech itself is off (the machine has no
audio), and so is braille (no display to drive): what would be spoken is still logged. Its
preferences start empty, in a folder of the run's own.
"""
import os
import runpy
import sys

from orca import debug

log = sys.argv[1]
_println = debug.println


def println(*args, **kwargs):
    _println(*args, **kwargs)
    if debug.debugFile:
        debug.debugFile.flush()


debug.println = println
sys.argv = ["orca", "--replace", "--disable", "speech", "--disable", "braille",
            "--user-prefs", os.path.join(os.path.dirname(log), "orca-prefs"),
            "--debug-file", log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
