// X errors that are no fault of the program's, let pass on X11 where Xlib's default handler
// would end the process.
#pragma once

namespace kv {

// Where a display is named for X11 and Xlib can be loaded: from now on an event sent to a
// window that no longer exists is let pass, and every other X error goes on to Xlib's default
// handler, as before. To be called before SDL's X11 driver starts: SDL keeps the handler it
// finds and puts it back as it closes, when the last such error can arrive. False where
// there is no Xlib.
bool LetSendsToGoneWindowsPass();

}  // namespace kv
