#include "longrun/storm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/platform.h"
#include "base/text.h"
#include "commctrl.h"
#include "host/ui_dump.h"
#include "user/user.h"

namespace kv::test {

namespace {

constexpr WORD kExitCommand = 40007;
// Longer than the refresh period, so that waits let the program's timer run now and then.
constexpr int kLongestWaitMs = 90000;
// Each closing request ends one level of modal loops, as Cancel would.
constexpr int kCloseRounds = 8;

// Where aimed input may go, and the rows of Exit, which it keeps off: the program ending by
// itself ends its seed early, and the noise finds Exit often enough.
struct Targets {
  std::vector<Rect> aims;
  std::vector<Rect> avoid;
};

using Rng = std::mt19937_64;

int Uniform(Rng& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

bool Chance(Rng& rng, int percent) {
  return Uniform(rng, 0, 99) < percent;
}

bool ReadRect(const nlohmann::json& j, Rect& r) {
  if (!j.is_array() || j.size() != 4) return false;
  for (const auto& v : j) {
    if (!v.is_number_integer()) return false;
  }
  r = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
  return r.right > r.left && r.bottom > r.top;
}

// The rows of an open popup menu, without the one that would end the program.
void AddPopupRows(const nlohmann::json& w, Targets& out) {
  const nlohmann::json& rows = w["rows"];
  const nlohmann::json& items = w["menu"];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Rect r;
    if (!ReadRect(rows[i], r)) continue;
    bool exit = i < items.size() && items[i].value("command", 0) == kExitCommand;
    (exit ? out.avoid : out.aims).push_back(r);
  }
}

// Every rectangle the dump shows anything in: windows, bar items and titles, menu rows,
// taskbar buttons and tray entries. Hidden and disabled windows are passed over, with what
// they hold.
void AddDumpTargets(const nlohmann::json& j, POINT origin, Targets& out) {
  if (j.is_array()) {
    for (const auto& e : j)
      AddDumpTargets(e, origin, out);
    return;
  }
  if (!j.is_object()) return;
  if (j.value("visible", true) == false || j.value("enabled", true) == false) return;
  if (j.value("kind", "") == "separator" || j.value("separator", false)) return;
  Rect r;
  for (const auto& [key, value] : j.items()) {
    // An open popup is aimed at by its rows alone, so that the aim passes over Exit.
    if (key == "rect" && !j.contains("menu") && ReadRect(value, r))
      out.aims.push_back(r.Offset(origin.x, origin.y));
    if (key == "titles") {
      for (const auto& t : value) {
        if (ReadRect(t, r)) out.aims.push_back(r);
      }
    }
  }
  if (j.contains("menu") && j.contains("rows")) AddPopupRows(j, out);
  for (const auto& [key, value] : j.items()) {
    if (value.is_structured() && key != "rows" && key != "menu" && key != "menus")
      AddDumpTargets(value, origin, out);
  }
}

// The dump gives the taskbar's buttons and tray entries in the taskbar's own coordinates.
POINT TaskbarOrigin(const nlohmann::json& dump) {
  for (const auto& w : dump["windows"]) {
    Rect r;
    if (w["class"] == "HHTaskBar" && ReadRect(w["rect"], r)) return {r.left, r.top};
  }
  return {0, 0};
}

RECT OnScreen(HWND control, RECT r) {
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ClientToScreen(control, &a);
  ClientToScreen(control, &b);
  return {a.x, a.y, b.x, b.y};
}

void AddRect(const RECT& r, Targets& out) {
  if (r.right > r.left && r.bottom > r.top) out.aims.push_back({r.left, r.top, r.right, r.bottom});
}

// The rows a list shows; asking for the rectangle of every row of a long list costs more
// than the storm gains from it, so a long list gives a sample.
void AddListRows(HWND list, Rng& rng, Targets& out) {
  constexpr int kRowsAsked = 24;
  auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < std::min(count, kRowsAsked); ++i) {
    int row = count <= kRowsAsked ? i : Uniform(rng, 0, count - 1);
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
      AddRect(OnScreen(list, r), out);
  }
}

// The nodes a tree shows, from the first one in view down.
void AddTreeNodes(HWND tree, Targets& out) {
  constexpr int kNodesAsked = 64;
  auto node =
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  for (int i = 0; node != nullptr && i < kNodesAsked; ++i) {
    RECT r{};
    auto raw = reinterpret_cast<std::uintptr_t>(node);
    std::memcpy(&r, &raw, sizeof raw);
    if (SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)))
      AddRect(OnScreen(tree, r), out);
    node = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(node)));
  }
}

void AddControlTargets(user::User& u, const user::Window& w, Rng& rng, Targets& out) {
  if (!u.IsVisible(w)) return;
  if (w.cls != nullptr) {
    if (FoldCase(w.cls->name) == FoldCase(WC_LISTVIEWW)) AddListRows(w.handle, rng, out);
    if (FoldCase(w.cls->name) == FoldCase(WC_TREEVIEWW)) AddTreeNodes(w.handle, out);
  }
  for (HWND c : w.children) {
    if (const user::Window* cw = u.Find(c)) AddControlTargets(u, *cw, rng, out);
  }
}

Targets OnScreenNow(ProgramHarness& h, Rng& rng) {
  Targets out;
  nlohmann::json dump = DumpUi(h.platform());
  AddDumpTargets(dump["windows"], {0, 0}, out);
  AddDumpTargets(dump["taskbar"], TaskbarOrigin(dump), out);
  user::User* u = h.platform().user;
  for (HWND top : u->Find(u->desktop())->children) {
    if (const user::Window* w = u->Find(top)) AddControlTargets(*u, *w, rng, out);
  }
  return out;
}

POINT PointIn(const Rect& r, Rng& rng) {
  if (Chance(rng, 50)) return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return {Uniform(rng, r.left, r.right - 1), Uniform(rng, r.top, r.bottom - 1)};
}

POINT Anywhere(Rng& rng) {
  int w = GetSystemMetrics(SM_CXSCREEN), ht = GetSystemMetrics(SM_CYSCREEN);
  // A little past the edges too: the screen's outside is input a presenter can send.
  return {Uniform(rng, -4, w + 3), Uniform(rng, -4, ht + 3)};
}

bool Inside(const Rect& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

POINT Aim(ProgramHarness& h, Rng& rng) {
  constexpr int kTries = 8;
  Targets targets = OnScreenNow(h, rng);
  if (targets.aims.empty() || Chance(rng, 10)) return Anywhere(rng);
  POINT p{};
  for (int attempt = 0; attempt < kTries; ++attempt) {
    auto pick =
        static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(targets.aims.size()) - 1));
    p = PointIn(targets.aims[pick], rng);
    if (std::none_of(targets.avoid.begin(), targets.avoid.end(),
                     [&](const Rect& r) { return Inside(r, p); }))
      break;
  }
  return p;
}

constexpr std::array<std::string_view, 32> kKeys{
    "enter", "esc",  "tab",   "space", "backspace", "delete", "insert",   "up",
    "down",  "left", "right", "home",  "end",       "pageup", "pagedown", "f1",
    "f2",    "f4",   "f10",   "/",     ".",         ",",      "-",        "apps",
    "alt",   "a",    "p",     "s",     "h",         "n",      "o",        "1",
};
constexpr std::array<std::string_view, 4> kModifiers{"", "shift+", "ctrl+", "alt+"};

std::string RandomKey(Rng& rng) {
  std::string name(kKeys[static_cast<std::size_t>(Uniform(rng, 0, kKeys.size() - 1))]);
  if (Chance(rng, 30))
    name = std::string(kModifiers[static_cast<std::size_t>(Uniform(rng, 1, 3))]) + name;
  // alt alone with a modifier in front has no name; the key stays plain then.
  if (name.ends_with("+alt")) name = "alt";
  return name;
}

std::u16string RandomText(Rng& rng) {
  constexpr std::u16string_view kAlphabet =
      u"abcQYZ019 .,-_/\\%&\"'<>~ěščřžýáíéůúťďňĚŠČŘŽ\t\r\n\x1b\x08";
  std::u16string text;
  int n = Uniform(rng, 1, 12);
  for (int i = 0; i < n; ++i) {
    if (Chance(rng, 5))
      text.push_back(static_cast<char16_t>(Uniform(rng, 1, 0xFFFD)));
    else
      text.push_back(kAlphabet[static_cast<std::size_t>(Uniform(rng, 0, kAlphabet.size() - 1))]);
  }
  return text;
}

// One event: what it is, for the trace, and how to carry it out.
struct Event {
  std::string description;
  std::function<void(Driver&)> run;
};

InputEvent Pointer(InputEvent::Type type, POINT p) {
  InputEvent e;
  e.type = type;
  e.x = p.x;
  e.y = p.y;
  return e;
}

Event TapAt(const char* what, POINT p) {
  return {std::string(what) + " " + std::to_string(p.x) + " " + std::to_string(p.y),
          [p](Driver& d) { d.Tap(p.x, p.y); }};
}

Event AimedTap(ProgramHarness& h, Rng& rng) {
  return TapAt("tap", Aim(h, rng));
}

Event NoiseTap(ProgramHarness&, Rng& rng) {
  return TapAt("tap", Anywhere(rng));
}

Event HoldSomewhere(ProgramHarness& h, Rng& rng) {
  POINT p = Chance(rng, 70) ? Aim(h, rng) : Anywhere(rng);
  return {"hold " + std::to_string(p.x) + " " + std::to_string(p.y),
          [p](Driver& d) { d.Hold(p.x, p.y); }};
}

Event MoveSomewhere(ProgramHarness& h, Rng& rng) {
  POINT p = Chance(rng, 50) ? Aim(h, rng) : Anywhere(rng);
  return {"move " + std::to_string(p.x) + " " + std::to_string(p.y),
          [p](Driver& d) { d.display().Inject({Pointer(InputEvent::Type::PointerMove, p)}); }};
}

// Pressed on something, moved in a few steps and let go: a caption dragged, a colour field
// stroked, a selection swept.
Event DragSomewhere(ProgramHarness& h, Rng& rng) {
  constexpr int kSteps = 4;
  POINT from = Aim(h, rng);
  POINT to = Chance(rng, 50) ? Aim(h, rng) : Anywhere(rng);
  return {"drag " + std::to_string(from.x) + " " + std::to_string(from.y) + " to " +
              std::to_string(to.x) + " " + std::to_string(to.y),
          [from, to](Driver& d) {
            std::deque<InputEvent> events{Pointer(InputEvent::Type::PointerDown, from)};
            for (int step = 1; step <= kSteps; ++step) {
              POINT p{from.x + (to.x - from.x) * step / kSteps,
                      from.y + (to.y - from.y) * step / kSteps};
              events.push_back(Pointer(InputEvent::Type::PointerMove, p));
            }
            events.push_back(Pointer(InputEvent::Type::PointerUp, to));
            d.display().Inject(events);
          }};
}

Event PressKey(ProgramHarness&, Rng& rng) {
  std::string name = RandomKey(rng);
  return {"key " + name, [name](Driver& d) { d.Key(name); }};
}

Event TypeText(ProgramHarness&, Rng& rng) {
  std::u16string text = RandomText(rng);
  return {"type (" + std::to_string(text.size()) + " characters)",
          [text](Driver& d) { d.Type(text); }};
}

Event WaitAWhile(ProgramHarness&, Rng& rng) {
  int ms = Chance(rng, 70) ? Uniform(rng, 0, 1000) : Uniform(rng, 0, kLongestWaitMs);
  return {"wait " + std::to_string(ms),
          [ms](Driver& d) { d.Wait(static_cast<std::uint64_t>(ms)); }};
}

// Mostly sizes a handheld or a desktop window could have, now and then the smallest.
Event ResizeScreen(ProgramHarness&, Rng& rng) {
  int w = Chance(rng, 20) ? Uniform(rng, 64, 160) : Uniform(rng, 200, 1280);
  int h = Chance(rng, 20) ? Uniform(rng, 64, 120) : Uniform(rng, 160, 800);
  return {"resize " + std::to_string(w) + " " + std::to_string(h),
          [w, h](Driver& d) { d.Resize(w, h); }};
}

struct EventKind {
  int weight;  // out of the sum of all weights
  Event (*plan)(ProgramHarness&, Rng&);
};

constexpr EventKind kEventKinds[] = {
    {40, AimedTap}, {10, NoiseTap}, {7, HoldSomewhere}, {5, MoveSomewhere}, {3, DragSomewhere},
    {22, PressKey}, {5, TypeText},  {8, WaitAWhile},    {3, ResizeScreen},
};

Event PlanEvent(ProgramHarness& h, Rng& rng) {
  int total = 0;
  for (const EventKind& k : kEventKinds)
    total += k.weight;
  int roll = Uniform(rng, 0, total - 1);
  for (const EventKind& k : kEventKinds) {
    if (roll < k.weight) return k.plan(h, rng);
    roll -= k.weight;
  }
  return kEventKinds[0].plan(h, rng);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The top-level windows in view, by class and caption, and message boxes as such.
void CountScreens(ProgramHarness& h, std::map<std::string, int>& screens) {
  user::User* u = h.platform().user;
  if (u == nullptr) return;
  for (HWND top : u->Find(u->desktop())->children) {
    const user::Window* w = u->Find(top);
    if (w == nullptr || !u->IsVisible(*w) || w->cls == nullptr) continue;
    std::string name = ToUtf8(w->cls->name);
    if (user::MessageBoxMessage(top))
      name = "message box";
    else if (!w->text.empty() && w->text != w->cls->name)
      name += " \"" + ToUtf8(w->text) + "\"";
    ++screens[name];
  }
}

}  // namespace

StartOptions StormStart() {
  StartOptions options;
  options.profileJson = ReadFile(KV_SOURCE_DIR "/profiles/handheld.json");
  return options;
}

StormResult RunStorm(ProgramHarness& h, const StormOptions& options) {
  StormResult result;
  Rng rng(options.seed);
  for (int i = 0; i < options.events && !h.finished(); ++i) {
    Event e = PlanEvent(h, rng);
    if (options.trace) options.trace(i, e.description);
    e.run(h.driver());
    result.eventsRun = i + 1;
    CountScreens(h, result.screens);
  }
  result.endedByItself = h.finished();
  for (int round = 0; round < kCloseRounds && !h.finished(); ++round) {
    InputEvent close;
    close.type = InputEvent::Type::CloseAll;
    h.display().Inject({close});
  }
  result.answeredClose = h.finished();
  result.exitCode = h.Finish();
  return result;
}

}  // namespace kv::test
