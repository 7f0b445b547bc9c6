#include "longrun/soak.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "app/state.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "harness/controls_reader.h"
#include "host/ui_dump.h"
#include "pages/processes.h"

namespace kv::test {

namespace {

// Counts the program's timer refreshes as its window receives them.
struct TimerCounter {
  static inline WNDPROC original = nullptr;
  static inline int refreshes = 0;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_TIMER && wp == RefreshTimerId) ++refreshes;
    return CallWindowProcW(original, w, m, wp, lp);
  }
  static void Attach(HWND w) {
    refreshes = 0;
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&TimerCounter::Proc)));
  }
};

nlohmann::json FindByClass(const nlohmann::json& windows, const std::string& cls) {
  for (const auto& w : windows) {
    if (w["class"] == cls && w["visible"] == true) return w;
    if (w.contains("children")) {
      nlohmann::json found = FindByClass(w["children"], cls);
      if (!found.is_null()) return found;
    }
  }
  return nullptr;
}

nlohmann::json Find(ProgramHarness& h, const std::string& cls) {
  return FindByClass(DumpUi(h.platform())["windows"], cls);
}

void TapCentre(ProgramHarness& h, const nlohmann::json& rect) {
  h.driver().Tap((rect[0].get<int>() + rect[2].get<int>()) / 2,
                 (rect[1].get<int>() + rect[3].get<int>()) / 2);
}

// The command bar's button for a command, tapped where it is.
bool TapButton(ProgramHarness& h, int command) {
  nlohmann::json bar = Find(h, "ToolbarWindow32");
  if (bar.is_null()) return false;
  for (const auto& item : bar["items"]) {
    if (item["kind"] == "button" && item["command"] == command) {
      TapCentre(h, item["rect"]);
      return true;
    }
  }
  return false;
}

int TitleCount(ProgramHarness& h) {
  nlohmann::json bar = Find(h, "ToolbarWindow32");
  return bar.is_null() ? 0 : static_cast<int>(bar["items"][0]["titles"].size());
}

bool OpenMenu(ProgramHarness& h, int title) {
  nlohmann::json bar = Find(h, "ToolbarWindow32");
  if (bar.is_null()) return false;
  TapCentre(h, bar["items"][0]["titles"][title]);
  return !Find(h, "#32768").is_null();
}

// Chooses a command from the bar's menus by tapping its title and then its row.
bool ChooseFromMenu(ProgramHarness& h, int command) {
  for (int title = 0; title < TitleCount(h); ++title) {
    if (!OpenMenu(h, title)) return false;
    nlohmann::json popup = Find(h, "#32768");
    const nlohmann::json& items = popup["menu"];
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]["command"] == command) {
        TapCentre(h, popup["rows"][i]);
        return true;
      }
    }
    h.driver().Key("esc");
  }
  return false;
}

std::size_t VisibleTopLevels(ProgramHarness& h) {
  std::size_t n = 0;
  nlohmann::json dump = DumpUi(h.platform());
  for (const auto& w : dump["windows"])
    n += w["visible"] == true;
  return n;
}

// A child of the soak's own, for the terminate command to be asked about and declined: were
// anything to go wrong, the only process at stake is this one.
class Sleeper {
 public:
  Sleeper() {
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("100000"), nullptr};
    if (posix_spawn(&pid_, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~Sleeper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;
  pid_t pid() const { return pid_; }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// The tray entry of the program's window, in screen coordinates (the dump gives the tray in
// the taskbar's own).
bool TrayEntry(ProgramHarness& h, RECT& out) {
  nlohmann::json dump = DumpUi(h.platform());
  POINT origin{};
  for (const auto& w : dump["windows"]) {
    if (w["class"] == "HHTaskBar") origin = {w["rect"][0].get<int>(), w["rect"][1].get<int>()};
  }
  for (const auto& e : dump["taskbar"]["tray"]["entries"]) {
    if (e["window"].is_object() && e["window"]["class"] == "Velquor Kestrovan") {
      const auto& r = e["rect"];
      out = {r[0].get<int>() + origin.x, r[1].get<int>() + origin.y, r[2].get<int>() + origin.x,
             r[3].get<int>() + origin.y};
      return true;
    }
  }
  return false;
}

// A button of the open message box, by its identifier.
bool TapBoxButton(ProgramHarness& h, int id) {
  HWND box = h.FindTopLevel(WC_DIALOG);
  HWND button = box != nullptr ? GetDlgItem(box, id) : nullptr;
  if (button == nullptr) return false;
  TapWindow(h, button);
  return true;
}

struct Soaker {
  ProgramHarness& h;
  const SoakOptions& options;
  SoakResult& result;
  Sleeper sleeper;

  bool Fail(const std::string& what) {
    if (result.failure.empty()) result.failure = what;
    return false;
  }

  bool SelectPage(int page) {
    TapTreeNode(h, MainTree.window, CategoryNodes[page]);
    return CurrentPage == page || Fail("page " + std::to_string(page) + " not selected");
  }

  // Refreshes on the program's timer, now and then with the Refresh button in between.
  bool RefreshEveryPage(int refreshes) {
    constexpr int kButtonEvery = 100;
    for (int page = 0; page < CategoryCount; ++page) {
      if (!SelectPage(page)) return false;
      for (int i = 0; i < refreshes; ++i) {
        h.driver().Wait(RefreshPeriodMs);
        if (i % kButtonEvery == kButtonEvery - 1 && !TapButton(h, CmdRefresh))
          return Fail("no Refresh button");
      }
    }
    return true;
  }

  bool CycleMenu(int title) {
    if (!OpenMenu(h, title)) return Fail("menu " + std::to_string(title) + " did not open");
    h.driver().Key("esc");
    return Find(h, "#32768").is_null() || Fail("menu " + std::to_string(title) + " stayed open");
  }

  bool CycleLanguage() {
    if (!TapButton(h, CmdCzech) || ActiveLanguage != LanguageCzech) return Fail("no Czech");
    if (!TapButton(h, CmdEnglish) || ActiveLanguage != LanguageEnglish) return Fail("no English");
    return true;
  }

  // A dialog chosen from the menu: it must open a window of its own, and the key (Esc for
  // Cancel, Enter for the default button) must close it.
  bool CycleDialog(int command, const char* key) {
    std::size_t before = VisibleTopLevels(h);
    std::string name = "command " + std::to_string(command);
    if (!ChooseFromMenu(h, command)) return Fail(name + " not in the menus");
    if (VisibleTopLevels(h) <= before) return Fail(name + " opened no window");
    h.driver().Key(key);
    return VisibleTopLevels(h) == before || Fail(name + ": " + key + " did not close its window");
  }

  // The colour picker from one of the Colours dialog's four colour buttons in turn, closed
  // by Esc and by Enter (choosing the colour it opened with) in turn, then the Colours dialog
  // closed by Esc.
  bool CyclePicker(int cycle) {
    constexpr int kColourButtons[] = {1019, 1020, 1021, 1022};
    std::size_t before = VisibleTopLevels(h);
    if (!ChooseFromMenu(h, CmdColours) || VisibleTopLevels(h) != before + 1)
      return Fail("the Colours dialog did not open");
    HWND colours = GetActiveWindow();
    HWND button = GetDlgItem(colours, kColourButtons[cycle % 4]);
    if (button == nullptr) return Fail("no colour button in the Colours dialog");
    TapWindow(h, button);
    if (VisibleTopLevels(h) != before + 2 || GetActiveWindow() == colours)
      return Fail("the colour picker did not open");
    h.driver().Key(cycle % 2 == 0 ? "esc" : "enter");
    if (GetActiveWindow() != colours) return Fail("the colour picker did not close");
    h.driver().Key("esc");
    return VisibleTopLevels(h) == before || Fail("the Colours dialog did not close");
  }

  // Hide in tray, then a tap on the tray entry brings the window back.
  bool CycleTray() {
    if (!TapButton(h, CmdHideInTray) || IsWindowVisible(h.MainWindow()))
      return Fail("Hide in tray did not hide the window");
    RECT entry{};
    if (!TrayEntry(h, entry)) return Fail("no tray entry");
    h.driver().Tap((entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
    return IsWindowVisible(h.MainWindow()) || Fail("the tray entry did not bring the window back");
  }

  // On the Processes page: the soak's own child chosen, the terminate command asked for and
  // declined in its confirmation box. The command is only asked for once the program's
  // choice is known to be that child.
  bool CycleTerminateDeclined() {
    if (CurrentPage != PageProcesses && !SelectPage(PageProcesses)) return false;
    int row = ListRowWithParam(MainList.window, sleeper.pid());
    if (row < 0) {
      h.driver().Wait(RefreshPeriodMs);
      row = ListRowWithParam(MainList.window, sleeper.pid());
    }
    if (row < 0) return Fail("the soak's child is not listed");
    TapListRow(h, MainList.window, row);
    if (SelectedProcessId != static_cast<DWORD>(sleeper.pid()))
      return Fail("the soak's child was not chosen");
    if (!TapButton(h, CmdTerminateProcess) || h.FindTopLevel(WC_DIALOG) == nullptr)
      return Fail("the terminate command asked nothing");
    if (!TapBoxButton(h, IDNO) || h.FindTopLevel(WC_DIALOG) != nullptr)
      return Fail("the confirmation was not declined");
    return sleeper.Running() || Fail("the declined process ended");
  }

  bool CycleEverything(int cycles) {
    for (int i = 0; i < cycles; ++i) {
      for (int title = 0; title < TitleCount(h); ++title) {
        if (!CycleMenu(title)) return false;
        ++result.cycles;
      }
      if (!CycleLanguage()) return false;
      if (!CycleTray()) return false;
      if (!CycleTerminateDeclined()) return false;
      if (!CyclePicker(i)) return false;
      result.cycles += 4;
      for (int command : kDialogCommands) {
        if (!CycleDialog(command, i % 2 == 0 ? "esc" : "enter")) return false;
        ++result.cycles;
      }
    }
    return true;
  }

  bool Round(int refreshes, int cycles, const char* name) {
    if (options.progress) options.progress(std::string(name) + ": refreshes");
    if (!RefreshEveryPage(refreshes)) return false;
    if (options.progress) options.progress(std::string(name) + ": menus and dialogs");
    return CycleEverything(cycles);
  }

  // The dialogs the menus open.
  static constexpr int kDialogCommands[] = {CmdOptions, CmdAbout, CmdColours};
};

}  // namespace

HandleCounts LiveHandles(ProgramHarness& h) {
  HandleCounts counts;
  nlohmann::json dump = DumpUi(h.platform());
  for (const auto& [kind, count] : dump["handles"].items())
    counts[kind] = count.get<std::size_t>();
  return counts;
}

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

SoakResult RunSoak(ProgramHarness& h, const SoakOptions& options) {
  SoakResult result;
  Soaker s{h, options, result, {}};
  if (!s.sleeper.Running()) {
    result.failure = "the soak's child did not start";
    return result;
  }
  TimerCounter::Attach(h.MainWindow());
  // A first round of everything, so that what is made once and kept (fonts, caches, the
  // host's first readings) is there before counting starts.
  if (!s.Round(1, 1, "warm-up")) return result;
  result.cycles = 0;
  result.before = LiveHandles(h);
  result.rssBeforeKb = ResidentKb();
  int refreshesBefore = TimerCounter::refreshes;
  s.Round(options.refreshesPerPage, options.cyclesPerScreen, "soak");
  result.refreshes = TimerCounter::refreshes - refreshesBefore;
  result.after = LiveHandles(h);
  result.rssAfterKb = ResidentKb();
  return result;
}

}  // namespace kv::test
