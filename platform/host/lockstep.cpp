#include "host/lockstep.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "windows.h"

namespace kv {

namespace {

constexpr std::uint64_t kHoldMs = 800;
// A run that still has not ended after this many close rounds is told to quit.
constexpr int kCloseRounds = 8;

struct KeyName {
  std::string_view name;
  unsigned vk;
};

constexpr std::array<KeyName, 37> kKeyNames{{
    {"enter", VK_RETURN},  {"return", VK_RETURN}, {"esc", VK_ESCAPE},     {"escape", VK_ESCAPE},
    {"tab", VK_TAB},       {"space", VK_SPACE},   {"backspace", VK_BACK}, {"delete", VK_DELETE},
    {"insert", VK_INSERT}, {"up", VK_UP},         {"down", VK_DOWN},      {"left", VK_LEFT},
    {"right", VK_RIGHT},   {"home", VK_HOME},     {"end", VK_END},        {"pageup", VK_PRIOR},
    {"pagedown", VK_NEXT}, {"f1", VK_F1},         {"f2", VK_F2},          {"f3", VK_F3},
    {"f4", VK_F4},         {"f5", VK_F5},         {"f10", VK_F10},        {"/", VK_OEM_2},
    {".", VK_OEM_PERIOD},  {",", VK_OEM_COMMA},   {"-", VK_OEM_MINUS},    {"=", VK_OEM_PLUS},
    {";", VK_OEM_1},       {"`", VK_OEM_3},       {"[", VK_OEM_4},        {"\\", VK_OEM_5},
    {"]", VK_OEM_6},       {"'", VK_OEM_7},       {"apps", VK_APPS},      {"f12", VK_F12},
    {"alt", VK_MENU},  // alone: pressed and released with no other key
}};

struct ModifierName {
  std::string_view name;
  unsigned flag;
  unsigned vk;
};

constexpr std::array<ModifierName, 3> kModifiers{{
    {"shift", InputEvent::kShift, VK_SHIFT},
    {"ctrl", InputEvent::kControl, VK_CONTROL},
    {"alt", InputEvent::kAlt, VK_MENU},
}};

InputEvent KeyEvent(InputEvent::Type type, unsigned vk, unsigned modifiers) {
  InputEvent e;
  e.type = type;
  e.vk = vk;
  e.modifiers = modifiers;
  return e;
}

InputEvent PointerEvent(InputEvent::Type type, int x, int y, int button) {
  InputEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}

}  // namespace

bool ParseKeyName(const std::string& raw, unsigned& vk, unsigned& modifiers) {
  std::string name = raw;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  modifiers = 0;
  for (;;) {
    bool found = false;
    for (const ModifierName& m : kModifiers) {
      std::string prefix = std::string(m.name) + "+";
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
        modifiers |= m.flag;
        name.erase(0, prefix.size());
        found = true;
      }
    }
    if (!found) break;
  }
  for (const KeyName& k : kKeyNames) {
    if (k.name == name) {
      vk = k.vk;
      return true;
    }
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    vk = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(name[0])));
    return true;
  }
  return false;
}

bool LockstepDisplay::WaitEvent(InputEvent& event, std::uint64_t deadlineMs) {
  std::unique_lock lock(mutex_);
  if (pending_.empty()) {
    idleDeadline_ = deadlineMs;
    turn_ = Turn::Driver;
    cv_.notify_all();
    cv_.wait(lock, [&] { return turn_ == Turn::Gui; });
  }
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void LockstepDisplay::Start(std::function<int()> fn) {
  std::unique_lock lock(mutex_);
  turn_ = Turn::Gui;
  gui_ = std::thread([this, fn = std::move(fn)] {
    int code = fn();
    std::lock_guard guard(mutex_);
    exitCode_ = code;
    finished_ = true;
    turn_ = Turn::Driver;
    cv_.notify_all();
  });
  cv_.wait(lock, [&] { return turn_ == Turn::Driver; });
}

void LockstepDisplay::HandOverAndWait() {
  std::unique_lock lock(mutex_, std::adopt_lock);
  if (!finished_) {
    turn_ = Turn::Gui;
    cv_.notify_all();
    cv_.wait(lock, [&] { return turn_ == Turn::Driver; });
  }
  lock.release();
}

void LockstepDisplay::Inject(const std::deque<InputEvent>& events) {
  mutex_.lock();
  if (finished_) {
    mutex_.unlock();
    return;
  }
  pending_.insert(pending_.end(), events.begin(), events.end());
  HandOverAndWait();
  mutex_.unlock();
}

void LockstepDisplay::Resume() {
  Inject({});
}

void LockstepDisplay::Advance(std::uint64_t ms) {
  std::uint64_t target = clock_.NowMs() + ms;
  for (;;) {
    mutex_.lock();
    std::uint64_t due = idleDeadline_;
    bool done = finished_;
    if (done || due > target) {
      clock_.Set(target);
      mutex_.unlock();
      return;
    }
    clock_.Set(due);
    HandOverAndWait();
    mutex_.unlock();
  }
}

int LockstepDisplay::Finish() {
  for (int round = 0; round < kCloseRounds && !finished_; ++round) {
    InputEvent close;
    close.type = InputEvent::Type::CloseAll;
    Inject({close});
  }
  if (!finished_) {
    PostQuitMessage(0);
    Resume();
  }
  if (gui_.joinable()) gui_.join();
  return exitCode_;
}

LockstepDisplay::~LockstepDisplay() {
  if (gui_.joinable()) Finish();
}

void Driver::Tap(int x, int y) {
  display_.Inject({PointerEvent(InputEvent::Type::PointerDown, x, y, 0),
                   PointerEvent(InputEvent::Type::PointerUp, x, y, 0)});
}

void Driver::Move(int x, int y) {
  display_.Inject({PointerEvent(InputEvent::Type::PointerMove, x, y, 0)});
}

void Driver::Hold(int x, int y) {
  display_.Inject({PointerEvent(InputEvent::Type::PointerDown, x, y, 1)});
  display_.Advance(kHoldMs);
  display_.Inject({PointerEvent(InputEvent::Type::PointerUp, x, y, 1)});
}

bool Driver::Key(const std::string& name) {
  unsigned vk = 0, modifiers = 0;
  if (!ParseKeyName(name, vk, modifiers)) return false;
  std::deque<InputEvent> events;
  unsigned held = 0;
  for (const ModifierName& m : kModifiers) {
    if ((modifiers & m.flag) == 0) continue;
    held |= m.flag;
    events.push_back(KeyEvent(InputEvent::Type::KeyDown, m.vk, held));
  }
  events.push_back(KeyEvent(InputEvent::Type::KeyDown, vk, modifiers));
  events.push_back(KeyEvent(InputEvent::Type::KeyUp, vk, modifiers));
  for (auto it = kModifiers.rbegin(); it != kModifiers.rend(); ++it) {
    if ((modifiers & it->flag) == 0) continue;
    held &= ~it->flag;
    events.push_back(KeyEvent(InputEvent::Type::KeyUp, it->vk, held));
  }
  display_.Inject(events);
  return true;
}

void Driver::Type(const std::u16string& text) {
  std::deque<InputEvent> events;
  for (char16_t c : text) {
    InputEvent e;
    e.type = InputEvent::Type::Char;
    e.ch = c;
    events.push_back(e);
  }
  display_.Inject(events);
}

void Driver::Resize(int width, int height) {
  InputEvent e;
  e.type = InputEvent::Type::ScreenResize;
  e.width = width;
  e.height = height;
  display_.Inject({e});
}

}  // namespace kv
