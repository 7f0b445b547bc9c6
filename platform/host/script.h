// Scripts for headless runs on the virtual clock, one action a line:
//   wait MS          let MS milliseconds pass (timers run at their times)
//   tap X Y          tap the screen at device pixel X, Y
//   hold X Y         tap and hold (reported as a right click)
//   move X Y         move the pointer there with no button down (a mouse hovering)
//   key NAME         press and release a key, e.g. "enter", "down", "alt+/", "alt+f4"
//   type TEXT        type the rest of the line
//   resize W H       change the screen's size
//   screenshot FILE  write the screen as PNG
//   dump FILE        write the window tree as JSON
//   close            switch the device off: modal loops end as Cancel, windows get closed
// A '#' that starts a word starts a comment to the end of the line ("tap 5 5 # the tree"),
// except in the text of "type", which is the rest of its line as written, '#' included.
// Blank lines and comments are ignored. At the end of the script the run is closed as by
// "close".
//
// Bounds: a script holds at most kMaxScriptBytes bytes, a line at most kMaxScriptLineBytes
// (no control characters but tabs), and its waits come to at most kMaxScriptVirtualMs of
// virtual time. The whole script is read and its actions checked before the first one runs.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace kv {

inline constexpr std::size_t kMaxScriptBytes = 1 << 20;
inline constexpr std::size_t kMaxScriptLineBytes = 4096;
inline constexpr long long kMaxScriptVirtualMs = 24LL * 60 * 60 * 1000;

class Driver;
struct Platform;

// One action of a script: its verb (one of those above), the rest of its line without the
// comment, and that rest split into words.
struct ScriptLine {
  int number = 0;  // the line in the file, from 1
  std::string verb;
  std::string rest;
  std::vector<std::string> words;
};

// Reads a whole script within its bounds into its actions; false with a message naming the
// line when it goes past a bound, cannot be read or names an unknown action.
bool ReadScript(std::istream& script, std::vector<ScriptLine>& lines, std::string& error);

// Reads the script, then runs it; false with a message naming the line when a line cannot be
// read or carried out. Nothing runs from a script that cannot be read to its end.
bool RunScript(std::istream& script, Driver& driver, Platform& platform, std::string& error);

}  // namespace kv
