// The executable's options: the emulated device (where its facts come from, where its file
// system lives, its screen and how large the window shows it) and the headless runs that take
// a screenshot or follow a script. The program itself gets none of them.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

struct HostOptions {
  std::string device = "host";  // "host", a shipped profile's name or a JSON profile's path
  std::string root;             // host folder holding the device's file system
  std::string modulePath = "\\Windows\\kestrovan.exe";
  int screenWidth = 640;
  int screenHeight = 240;
  bool screenGiven = false;  // --screen was given: it wins over a device profile's screen
  int scale = 0;             // 0: the largest that fits the desktop
  std::string screenshot;     // PNG to write, headless; empty: show the screen in a window
  std::uint64_t afterMs = 0;  // how long the program runs before the screenshot
  std::string dumpUi;         // JSON window tree to write with the screenshot or by the script
  std::string script;         // script to run headless; empty: none
  std::string saveProfile;    // write the device's facts as a profile here and quit
  // Where the choice of font files is remembered between starts; empty: nowhere.
  std::string fontMemory;
  bool help = false;          // --help: everything else is left at its default
  bool version = false;       // --version: likewise
};

// Fills out from the command line (argv[0] is the executable). On false, error holds one line
// naming the option at fault.
bool ParseOptions(int argc, char** argv, HostOptions& out, std::string& error);

// What --help prints: one line per option.
std::string UsageText();

// What --version prints: the program, its version and its licence.
std::string VersionText();

}  // namespace kv
