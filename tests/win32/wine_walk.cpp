// The Windows side of the comparison: linked into a test build of kestrovan.exe, it starts the
// walk on a thread of its own as the process starts. The walk reads the program's windows from
// that thread (Win32 serves another thread's windows through their messages), taps and types
// through SendInput as a user's mouse and keyboard would, and polls for each step's answer.
// KV_WALK_OUT names the folder for the readings and walk.result; KV_WALK_PROCESS the process
// to end; KV_WALK_PICTURES, when set, asks for a picture (NAME.bmp) of the program's windows
// beside each reading. Without KV_WALK_OUT the program runs as it always does.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "win32/probe.h"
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

// The screen under the program's windows as a 24-bit bottom-up BMP, once they are painted.
void WritePicture(const std::string& path) {
  RECT all{};
  for (HWND w : kv::probe::TopLevelWindows()) {
    RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r{};
    GetWindowRect(w, &r);
    UnionRect(&all, &all, &r);
  }
  const int width = all.right - all.left;
  const int height = all.bottom - all.top;
  if (width <= 0 || height <= 0) return;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                 &bits, nullptr, 0);
  if (dib != nullptr && bits != nullptr) {
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, screen, all.left, all.top, SRCCOPY);
    GdiFlush();
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD size = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + size;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(static_cast<const char*>(bits), size);
    SelectObject(memory, old);
  }
  if (dib != nullptr) DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

class WineHands final : public kv::walk::Hands {
 public:
  WineHands(std::string out, bool pictures) : out_(std::move(out)), pictures_(pictures) {}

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
    if (pictures_) WritePicture(out_ + "\\" + name + ".bmp");
  }

 private:
  std::string out_;
  bool pictures_;
};

std::basic_string<WCHAR> Wide(const char* text) {
  std::basic_string<WCHAR> wide;
  for (; text != nullptr && *text != 0; ++text)
    wide += static_cast<WCHAR>(static_cast<unsigned char>(*text));
  return wide;
}

void RunWalk(const std::string& out, const kv::walk::Options& options) {
  WineHands hands(out, std::getenv("KV_WALK_PICTURES") != nullptr);
  const std::string result = kv::walk::Walk(hands, options);
  std::ofstream(out + "\\walk.result", std::ios::binary)
      << (result.empty() ? "done" : result) << '\n';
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
