// Scripts for headless runs on the virtual clock, one action a line:
//   wait MS          let MS milliseconds pass (timers run at their times)
//   tap X Y          tap the screen at device pixel X, Y
//   hold X Y         tap and hold (reported as a right click)
//   key NAME         press and release a key, e.g. "enter", "down", "alt+/", "alt+f4"
//   type TEXT        type the rest of the line
//   resize W H       change the screen's size
//   screenshot FILE  write the screen as PNG
//   dump FILE        write the window tree as JSON
//   close            switch the device off: modal loops end as Cancel, windows get closed
// Blank lines and lines starting with # are ignored. At the end of the script the run is
// closed as by "close".
#pragma once

#include <istream>
#include <string>

namespace kv {

class Driver;
struct Platform;

// Runs the script; false with a message naming the line when a line cannot be carried out.
bool RunScript(std::istream& script, Driver& driver, Platform& platform, std::string& error);

}  // namespace kv
