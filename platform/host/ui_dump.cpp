#include "host/ui_dump.h"

#include <fstream>
#include <map>

#include "base/text.h"
#include "gdi/gdi.h"
#include "shell/shell.h"
#include "user/user.h"

namespace kv {

namespace {

std::map<std::u16string, DumpHook>& Hooks() {
  static std::map<std::u16string, DumpHook> hooks;
  return hooks;
}

nlohmann::json DumpWindow(user::User& u, const user::Window& w) {
  Rect r = u.ScreenRect(w);
  nlohmann::json j;
  j["class"] = w.cls != nullptr ? ToUtf8(w.cls->name) : "";
  j["text"] = ToUtf8(w.text);
  j["id"] = w.id;
  j["rect"] = {r.left, r.top, r.right, r.bottom};
  j["visible"] = u.IsVisible(w);
  j["enabled"] = (w.style & WS_DISABLED) == 0;
  j["focus"] = u.focus() == w.handle;
  if (w.parent == u.desktop()) j["active"] = u.active() == w.handle;
  if (auto message = user::MessageBoxMessage(w.handle)) j["message"] = ToUtf8(*message);
  if (w.cls != nullptr) {
    auto hook = Hooks().find(FoldCase(w.cls->name));
    if (hook != Hooks().end()) hook->second(w.handle, j);
  }
  nlohmann::json children = nlohmann::json::array();
  for (HWND c : w.children) {
    if (const user::Window* cw = u.Find(c)) children.push_back(DumpWindow(u, *cw));
  }
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

const std::pair<const char*, HandleKind> kCountedKinds[] = {
    {"windows", HandleKind::Window}, {"dcs", HandleKind::Dc},     {"brushes", HandleKind::Brush},
    {"fonts", HandleKind::Font},     {"icons", HandleKind::Icon}, {"files", HandleKind::File},
    {"mutexes", HandleKind::Mutex},  {"menus", HandleKind::Menu},
};

}  // namespace

void RegisterDumpHook(const std::u16string& className, DumpHook hook) {
  Hooks()[FoldCase(className)] = std::move(hook);
}

nlohmann::json DumpUi(Platform& platform) {
  nlohmann::json j;
  if (platform.gdi != nullptr) {
    j["screen"] = {{"width", platform.gdi->screen().width()},
                   {"height", platform.gdi->screen().height()}};
  }
  user::User* u = platform.user;
  if (u != nullptr) {
    nlohmann::json windows = nlohmann::json::array();
    for (HWND h : u->Find(u->desktop())->children) {
      if (const user::Window* w = u->Find(h)) windows.push_back(DumpWindow(*u, *w));
    }
    j["windows"] = std::move(windows);
  }
  if (platform.shell != nullptr) {
    nlohmann::json buttons = nlohmann::json::array();
    for (const auto& b : platform.shell->Buttons()) {
      buttons.push_back({{"text", ToUtf8(b.text)},
                         {"rect", {b.rect.left, b.rect.top, b.rect.right, b.rect.bottom}},
                         {"active", b.active}});
    }
    j["taskbar"] = {{"buttons", std::move(buttons)}};
  }
  nlohmann::json live;
  for (const auto& [name, kind] : kCountedKinds)
    live[name] = platform.handles.Live(kind);
  j["handles"] = std::move(live);
  return j;
}

bool WriteUiDump(Platform& platform, const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  out << DumpUi(platform).dump(2) << '\n';
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace kv
