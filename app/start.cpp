// The program's entry: the single-instance guard, the main window's class and window, and the
// accelerator-aware message loop.
#include "app/main_window.h"
#include "app/state.h"

HINSTANCE AppInstance;
HWND MainWindow;
HANDLE InstanceMutex;
int ActiveLanguage;

namespace {

constexpr WCHAR MutexName[] = TEXT("VelquorKestrovanMutex");
constexpr WCHAR AlreadyRunningText[] = TEXT("Velquor Kestrovan is already running");
constexpr int StringCapacity = 100;

}  // namespace

void RegisterMainClass(HINSTANCE instance, LPCWSTR className) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = className;
  RegisterClassW(&wc);
}

bool CreateMainWindow(HINSTANCE instance, int showCommand) {
  AppInstance = instance;
  WCHAR className[StringCapacity] = {};
  LoadStringW(AppInstance, StringClassName, className, StringCapacity);
  RegisterMainClass(instance, className);
  WCHAR title[StringCapacity] = {};
  LoadStringW(AppInstance, StringCreationTitle, title, StringCapacity);

  HWND window = CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return false;
  MainWindow = window;
  // The show command the platform passed is not used: the window always shows normally.
  (void)showCommand;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  if (CommandBarWindow != nullptr) CommandBar_Show(CommandBarWindow, TRUE);
  return true;
}

int RunProgram(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  ActiveLanguage = LanguageEnglish;
  InstanceMutex = CreateMutexW(nullptr, TRUE, MutexName);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (InstanceMutex != nullptr) CloseHandle(InstanceMutex);
    InstanceMutex = nullptr;
    MessageBoxW(nullptr, AlreadyRunningText, nullptr, MB_OK);
    return 0;
  }
  if (!CreateMainWindow(instance, showCommand)) return 0;

  HACCEL accelerators = LoadAcceleratorsW(AppInstance, MAKEINTRESOURCE(AcceleratorTable));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    if (!TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  return RunProgram(instance, previous, commandLine, showCommand);
}
