// The UI dump: the window tree as JSON, for tests and for looking at a run from outside.
// For every window: class, text, id, rectangle on the screen, visible and enabled state,
// focus; controls add their content through a hook per class. A message box adds its text
// and its buttons left to right, each with the id that tapping it answers.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "windows.h"

namespace kv {

struct Platform;

using DumpHook = std::function<void(HWND window, nlohmann::json& out)>;
// Adds what a control shows (list rows, tree nodes, menu items, ...) to its window's entry.
void RegisterDumpHook(const std::u16string& className, DumpHook hook);

nlohmann::json DumpUi(Platform& platform);
bool WriteUiDump(Platform& platform, const std::string& path, std::string& error);

}  // namespace kv
