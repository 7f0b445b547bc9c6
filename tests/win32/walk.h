// The walk: a user's way through the whole program — every page, each menu, the Options,
// Colours and About dialogs, the colour picker, the language switch and back, ending a process —
// with the probe's reading of every window after each step. It is Win32 code; only the hands
// (how a tap or a key reaches the program, how long to wait for an answer) differ by side.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace kv::walk {

class Hands {
 public:
  virtual ~Hands() = default;
  // A tap at a point of the screen.
  virtual void Tap(POINT screen) = 0;
  // A key pressed and let go, with Alt held around it when alt is set.
  virtual void Key(UINT vk, bool alt = false) = 0;
  // True once `done` holds; false when it never came within the side's patience.
  virtual bool Until(const std::function<bool()>& done) = 0;
  // Keeps one reading of the windows under a step's name.
  virtual void Keep(const std::string& name, const nlohmann::json& reading) = 0;
};

struct Options {
  // The executable name of a process the test started, which the walk ends; with its number
  // too where other processes may bear the name.
  std::basic_string<WCHAR> process;
  DWORD processId = 0;
};

// Walks the program, which is running; returns an empty text when every step's answer came,
// or what did not come. The program is left running.
std::string Walk(Hands& hands, const Options& options);

// Ends the program through its menu (Program, Exit).
void Leave(Hands& hands);

}  // namespace kv::walk
