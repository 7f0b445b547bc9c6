// The probe: reads a process's windows with Win32 calls only, as any program could read
// another's, and writes them in the UI dump's schema. The same source is built over our
// platform and over desktop Windows, so the two are read the same way.
#pragma once

#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

namespace kv::probe {

std::string Utf8(const WCHAR* text, std::size_t length);
std::string Utf8(const std::basic_string<WCHAR>& text);

std::basic_string<WCHAR> WindowText(HWND window);
std::basic_string<WCHAR> ClassName(HWND window);
// Class names are case-insensitive: "Button" and "BUTTON" are one class.
bool IsClass(HWND window, const WCHAR* name);

// The visible top-level windows of this process, front to back.
std::vector<HWND> TopLevelWindows();

// {"windows": [...]}: each visible top-level window of this process with everything under it.
nlohmann::json ProbeWindows();

}  // namespace kv::probe
