#include "controls/control_wrapper.h"

namespace {

// The room the client keeps below the controls.
constexpr int BottomStrip = 42;

}  // namespace

void ControlWrapper::CreateControl(LPCWSTR className, DWORD style, HWND parentWindow,
                                   HINSTANCE moduleInstance, int newX, int newY) {
  RECT client{};
  GetClientRect(parentWindow, &client);
  width = client.right / 2;
  height = client.bottom - client.top - BottomStrip;
  x = newX;
  y = newY;
  parent = parentWindow;
  window = CreateWindowExW(0, className, TEXT(""), style, x, y, width, height, parent, nullptr,
                           moduleInstance, nullptr);
  instance = moduleInstance;
}

bool ControlWrapper::Place(int newX, int newY, int newWidth, int newHeight, UINT flags) {
  if (window == nullptr) return false;
  // No flag keeps the z-order: each call also raises the control among its siblings.
  SetWindowPos(window, HWND_TOP, newX, newY, newWidth, newHeight, flags);
  return true;
}

bool ControlWrapper::SetX(int newX) {
  if (!Place(newX, y, width, height, SWP_NOSIZE)) return false;
  x = newX;
  return true;
}

bool ControlWrapper::SetY(int newY) {
  if (!Place(x, newY, width, height, SWP_NOSIZE)) return false;
  y = newY;
  return true;
}

bool ControlWrapper::SetWidth(int newWidth) {
  if (!Place(x, y, newWidth, height, SWP_NOMOVE)) return false;
  width = newWidth;
  return true;
}

bool ControlWrapper::SetHeight(int newHeight) {
  if (!Place(x, y, width, newHeight, SWP_NOMOVE)) return false;
  height = newHeight;
  return true;
}
