// The Windows side of the comparison: linked into a test build of kestrovan.exe, it starts the
// walk on a thread of its own as the process starts. The walk reads the program's windows from
// that thread (Win32 serves another thread's windows through their messages), taps and types
// through SendInput as a user's mouse and keyboard would, and polls for each step's answer.
// KV_WALK_OUT names the folder for the readings and walk.result; KV_WALK_PROCESS the process
// to end. Without KV_WALK_OUT the program runs as it always does.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "win32/walk.h"

namespace {

constexpr DWORD PollMs = 25;
constexpr DWORD PatienceMs = 60000;

void Send(INPUT* inputs, UINT count) {
  SendInput(count, inputs, sizeof(INPUT));
}

INPUT KeyInput(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

class WineHands final : public kv::walk::Hands {
 public:
  explicit WineHands(std::string out) : out_(std::move(out)) {}

  void Tap(POINT p) override {
    SetCursorPos(p.x, p.y);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    Send(clicks, 2);
    // Away from every window, so that no tooltip comes up under a resting pointer.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  }

  void Key(UINT vk, bool alt) override {
    INPUT keys[4];
    UINT n = 0;
    if (alt) keys[n++] = KeyInput(VK_MENU, false);
    keys[n++] = KeyInput(static_cast<WORD>(vk), false);
    keys[n++] = KeyInput(static_cast<WORD>(vk), true);
    if (alt) keys[n++] = KeyInput(VK_MENU, true);
    Send(keys, n);
  }

  bool Until(const std::function<bool()>& done) override {
    const ULONGLONG end = GetTickCount64() + PatienceMs;
    while (GetTickCount64() < end) {
      if (done()) return true;
      Sleep(PollMs);
    }
    return done();
  }

  void Keep(const std::string& name, const nlohmann::json& reading) override {
    std::ofstream(out_ + "\\" + name + ".json", std::ios::binary) << reading.dump(1) << '\n';
  }

 private:
  std::string out_;
};

std::basic_string<WCHAR> Wide(const char* text) {
  std::basic_string<WCHAR> wide;
  for (; text != nullptr && *text != 0; ++text)
    wide += static_cast<WCHAR>(static_cast<unsigned char>(*text));
  return wide;
}

void RunWalk(std::string out, kv::walk::Options options) {
  WineHands hands(out);
  const std::string result = kv::walk::Walk(hands, options);
  std::ofstream(out + "\\walk.result", std::ios::binary) << (result.empty() ? "done" : result) << '\n';
  kv::walk::Leave(hands);
}

// Started with the process, before the program's WinMain; the walk waits for its window.
const bool Started = [] {
  const char* out = std::getenv("KV_WALK_OUT");
  if (out == nullptr) return false;
  kv::walk::Options options;
  options.process = Wide(std::getenv("KV_WALK_PROCESS"));
  std::thread(RunWalk, std::string(out), std::move(options)).detach();
  return true;
}();

}  // namespace
