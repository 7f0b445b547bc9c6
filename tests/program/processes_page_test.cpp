// The Processes page in the running program: the profile's processes in, rows out; choosing a
// row, confirming or declining, refusals in both languages, a refresh that keeps the target,
// and a number that another process took meanwhile, whose new process is never ended.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_bar.h"
#include "harness/forwarding_device.h"
#include "host/ui_dump.h"
#include "page_session.h"
#include "pages/processes.h"
#include "user/user.h"

namespace kv::test {
namespace {

const std::string kProcesses = R"("processes": [
    {"id": 268431362, "name": "NK.EXE", "threads": 3, "refuses": true},
    {"id": 1342048898, "name": "device.exe", "threads": 14, "refuses": true},
    {"id": 17, "name": "pword.exe", "threads": 12},
    {"id": 18, "name": "Kalkulačka.exe", "threads": 1}],
    "storageCards": [{"totalBytes": 1000, "freeBytes": 500}])";

constexpr int kRefusingRow = 0;
constexpr int kWordRow = 2;
constexpr DWORD kWordId = 17;

constexpr int kTerminateButton = 11;
constexpr int kTerminateMenuRow = 3;

// The first window of the class in the UI dump, or null.
nlohmann::json FindDumped(const nlohmann::json& windows, const std::string& cls) {
  for (const auto& w : windows) {
    if (w["class"] == cls) return w;
    if (w.contains("children")) {
      nlohmann::json found = FindDumped(w["children"], cls);
      if (!found.is_null()) return found;
    }
  }
  return nullptr;
}

class ProcessesPage : public PageSession {
 public:
  explicit ProcessesPage(int language = LanguageEnglish) : PageSession(kProcesses, language) {}

  void Command() {
    PostMessageW(h.MainWindow(), WM_COMMAND, CmdTerminateProcess, 0);
    h.display().Resume();
  }
  HWND Box() const { return h.FindTopLevel(WC_DIALOG); }
  nlohmann::json Find(const std::string& cls) {
    return FindDumped(DumpUi(h.platform())["windows"], cls);
  }
  void TapCentre(const nlohmann::json& rect) {
    h.driver().Tap((rect[0].get<int>() + rect[2].get<int>()) / 2,
                   (rect[1].get<int>() + rect[3].get<int>()) / 2);
  }
  std::u16string BoxText() const { return user::MessageBoxMessage(Box()).value_or(u""); }
  void Answer(int button) { TapWindow(h, GetDlgItem(Box(), button)); }
  // The terminate command as the menu and the bar show it: both enabled, or both greyed.
  bool MenuItemEnabled() const {
    return (GetMenuState(MenuHolder, CmdTerminateProcess, MF_BYCOMMAND) & MF_GRAYED) == 0;
  }
  bool ButtonEnabled() const {
    return SendMessageW(MainStrip.window, TB_ISBUTTONENABLED, CmdTerminateProcess, 0) != 0;
  }
  // Taps what the UI dump shows of the bar: its terminate button, or the Program menu's item.
  void TapTerminateButton() {
    TapCentre(Find("ToolbarWindow32")["items"][kTerminateButton]["rect"]);
  }
  void TapTerminateMenuItem() {
    TapCentre(Find("ToolbarWindow32")["items"][0]["titles"][0]);
    ASSERT_FALSE(Find("#32768").is_null());
    TapCentre(Find("#32768")["rows"][kTerminateMenuRow]);
  }
  bool MenuOpen() { return !Find("#32768").is_null(); }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(Rows()));
    for (int row = 0; row < Rows(); ++row)
      names.push_back(Cell(row, 0));
    return names;
  }
};

// The profile's device with the processes the test sets, keeping the name of each it ends.
class ChangingProcesses final : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;

  std::vector<ProcessInfo> running;
  std::vector<std::string> ended;

  ProcessList Processes() const override { return {running}; }
  std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t id,
                                             const ProcessIdentity& identity) override {
    const bool live = std::any_of(running.begin(), running.end(), [&](const ProcessInfo& p) {
      return p.id == id && p.identity == identity;
    });
    return live ? std::make_unique<Ending>(*this, id) : nullptr;
  }

 private:
  class Ending final : public OpenedProcess {
   public:
    Ending(ChangingProcesses& device, std::uint32_t id) : device_(device), id_(id) {}
    bool IsCurrent() const override { return false; }
    bool Terminate() override {
      const auto it = std::find_if(device_.running.begin(), device_.running.end(),
                                   [this](const ProcessInfo& p) { return p.id == id_; });
      if (it == device_.running.end()) return true;
      device_.ended.push_back(it->name);
      device_.running.erase(it);
      return true;
    }

   private:
    ChangingProcesses& device_;
    std::uint32_t id_;
  };
};

// The page on that device; the profile's own device is back before the program ends.
class ChangingProcessesPage : public ProcessesPage {
 public:
  ChangingProcessesPage() { h.platform().device = &device; }
  ~ChangingProcessesPage() { h.platform().device = &device.inner(); }

  ChangingProcesses device{*h.platform().device};
};

const std::vector<std::u16string> kAllNames = {u"NK.EXE", u"device.exe", u"pword.exe",
                                               u"Kalkulačka.exe"};

TEST(ProcessesPageTest, ListsTheProcessesInTheDevicesOrderUnderHeadersOfTheLanguage) {
  const struct {
    int language;
    std::u16string process, threads;
  } languages[] = {{LanguageEnglish, u"Process", u"Execution threads"},
                   {LanguageCzech, u"Proces", u"Vyvolané thready"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    ProcessesPage page(l.language);
    page.Show(PageProcesses);
    EXPECT_EQ(page.Columns(), 2);
    EXPECT_EQ(ListColumnAt(MainList.window, 0).text, l.process);
    EXPECT_EQ(ListColumnAt(MainList.window, 1).text, l.threads);
    EXPECT_EQ(page.Names(), kAllNames);
    const std::vector<std::u16string> threads = {u"3", u"14", u"12", u"1"};
    const std::vector<LPARAM> ids = {268431362, 1342048898, 17, 18};
    for (int row = 0; row < 4; ++row) {
      EXPECT_EQ(page.Cell(row, 1), threads[row]);
      EXPECT_EQ(ListRowParam(MainList.window, row), ids[row]);
    }
  }
}

TEST(ProcessesPageTest, WithoutAChosenProcessTheCommandAsksNothing) {
  ProcessesPage page;
  page.Show(PageProcesses);
  page.Command();
  EXPECT_EQ(page.Box(), nullptr);
  EXPECT_EQ(SelectedProcessId, 0u);

  // A row of any other page carries 0 and so chooses no process.
  for (int other : {PagePower, PageSystem, PageMemory, PageStorageCards, PageLocalSettings}) {
    SCOPED_TRACE(other);
    page.Show(PageProcesses);
    TapListRow(page.h, MainList.window, kWordRow);
    ASSERT_EQ(SelectedProcessId, kWordId);
    page.Show(other);
    ASSERT_GT(page.Rows(), 0);
    TapListRow(page.h, MainList.window, 0);
    EXPECT_EQ(SelectedProcessId, 0u);
    page.Command();
    EXPECT_EQ(page.Box(), nullptr);
  }
}

TEST(ProcessesPageTest, DecliningTheConfirmationLeavesTheProcessRunning) {
  ProcessesPage page;
  page.Show(PageProcesses);
  TapListRow(page.h, MainList.window, kWordRow);
  EXPECT_EQ(SelectedProcessId, kWordId);
  page.Command();
  ASSERT_NE(page.Box(), nullptr);
  EXPECT_EQ(page.h.Text(page.Box()), u"Velquor Kestrovan");
  EXPECT_EQ(page.BoxText(), u"Are you sure you want to stop the process?");

  // A script sees the same: the box with its buttons, and the rows with their processes.
  const nlohmann::json dump = DumpUi(page.h.platform());
  bool boxSeen = false;
  for (const auto& window : dump["windows"]) {
    if (window["class"] != "#32770") continue;
    boxSeen = true;
    EXPECT_EQ(window["text"], "Velquor Kestrovan");
    EXPECT_EQ(window["message"], "Are you sure you want to stop the process?");
    EXPECT_EQ(window["icon"], "information");
    std::vector<std::pair<int, std::string>> buttons;
    for (const auto& button : window["buttons"])
      buttons.emplace_back(button["id"], button["text"]);
    EXPECT_EQ(buttons, (std::vector<std::pair<int, std::string>>{{IDYES, "Yes"}, {IDNO, "No"}}));
  }
  EXPECT_TRUE(boxSeen);
  EXPECT_NE(dump.dump().find(R"("param":17)"), std::string::npos);

  page.Answer(IDNO);
  EXPECT_EQ(page.Box(), nullptr);
  EXPECT_EQ(SelectedProcessId, kWordId);
  page.Show(PageProcesses);
  EXPECT_EQ(page.Names(), kAllNames);
}

TEST(ProcessesPageTest, AProcessTheDeviceRefusesToEndSaysSoInTheLanguage) {
  const struct {
    int language;
    std::u16string confirm, refused;
  } languages[] = {
      {LanguageEnglish, u"Are you sure you want to stop the process?",
       u"This process cannot be terminated"},
      {LanguageCzech, u"Opravdu ukončit proces?", u"Tento process nemůže být ukončen"},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    ProcessesPage page(l.language);
    page.Show(PageProcesses);
    TapListRow(page.h, MainList.window, kRefusingRow);
    page.Command();
    EXPECT_EQ(page.BoxText(), l.confirm);
    page.h.driver().Key("enter");  // Yes is the default button
    ASSERT_NE(page.Box(), nullptr);
    EXPECT_EQ(page.BoxText(), l.refused);
    EXPECT_EQ(page.h.Text(page.Box()), u"Error");  // no caption of its own
    EXPECT_EQ(user::MessageBoxIcon(page.Box()), "none");
    page.Answer(IDOK);
    EXPECT_EQ(page.Box(), nullptr);
    EXPECT_EQ(SelectedProcessId, 268431362u);
    EXPECT_EQ(page.Names(), kAllNames);
  }
}

TEST(ProcessesPageTest, AnEndedProcessLeavesTheRefilledListAndIsNotAskedForAgain) {
  ProcessesPage page;
  page.Show(PageProcesses);
  TapListRow(page.h, MainList.window, kWordRow);
  page.Command();
  page.Answer(IDYES);
  EXPECT_EQ(page.Box(), nullptr);  // no failure
  EXPECT_EQ(page.Names(),
            (std::vector<std::u16string>{u"NK.EXE", u"device.exe", u"Kalkulačka.exe"}));
  EXPECT_EQ(SendMessageW(MainList.window, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  EXPECT_EQ(SelectedProcessId, kWordId);
  // The command still names the ended process: confirmed again, it ends without a word.
  page.Command();
  page.Answer(IDYES);
  EXPECT_EQ(page.Box(), nullptr);
  EXPECT_EQ(page.Rows(), 3);
  EXPECT_EQ(page.h.Live(HandleKind::Process), 0u);
  EXPECT_EQ(page.h.Live(HandleKind::Snapshot), 0u);
}

TEST(ProcessesPageTest, ATimerRefreshShowsNoSelectionYetTheCommandEndsTheChosenProcess) {
  ProcessesPage page;
  page.Show(PageProcesses);
  TapListRow(page.h, MainList.window, kWordRow);
  page.h.driver().Wait(60000);
  EXPECT_EQ(SendMessageW(MainList.window, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  EXPECT_EQ(page.Names(), kAllNames);
  EXPECT_EQ(SelectedProcessId, kWordId);
  page.Command();
  page.Answer(IDYES);
  EXPECT_EQ(ListRowWithParam(MainList.window, kWordId), -1);
  EXPECT_EQ(page.Rows(), 3);
}

TEST(ProcessesPageTest, ASelectionArmsTheMenuItemAndButtonTogetherAndOtherPagesGreyThem) {
  ProcessesPage page;
  page.Show(PagePower);
  EXPECT_FALSE(page.MenuItemEnabled());
  EXPECT_FALSE(page.ButtonEnabled());
  page.Show(PageProcesses);
  EXPECT_FALSE(page.MenuItemEnabled());
  EXPECT_FALSE(page.ButtonEnabled());

  TapListRow(page.h, MainList.window, kWordRow);
  EXPECT_TRUE(page.MenuItemEnabled());
  EXPECT_TRUE(page.ButtonEnabled());
  page.h.driver().Wait(60000);  // a refresh of this page keeps it armed
  EXPECT_TRUE(page.MenuItemEnabled());
  EXPECT_TRUE(page.ButtonEnabled());

  page.Show(PageMemory);
  EXPECT_FALSE(page.MenuItemEnabled());
  EXPECT_FALSE(page.ButtonEnabled());
  page.Show(PageProcesses);
  EXPECT_FALSE(page.ButtonEnabled());
  EXPECT_EQ(SelectedProcessId, kWordId);
}

TEST(ProcessesPageTest, ARefusalLeavesTheCommandArmedAndAnEndGreysItUntilTheNextSelection) {
  ProcessesPage page;
  page.Show(PageProcesses);
  TapListRow(page.h, MainList.window, kRefusingRow);
  page.TapTerminateButton();
  EXPECT_EQ(page.BoxText(), u"Are you sure you want to stop the process?");
  page.Answer(IDYES);
  EXPECT_EQ(page.BoxText(), u"This process cannot be terminated");
  page.Answer(IDOK);
  EXPECT_TRUE(page.MenuItemEnabled());
  EXPECT_TRUE(page.ButtonEnabled());

  TapListRow(page.h, MainList.window, kWordRow);
  page.TapTerminateMenuItem();
  EXPECT_EQ(page.BoxText(), u"Are you sure you want to stop the process?");
  page.Answer(IDYES);
  EXPECT_EQ(page.Box(), nullptr);
  EXPECT_EQ(ListRowWithParam(MainList.window, kWordId), -1);
  EXPECT_FALSE(page.MenuItemEnabled());
  EXPECT_FALSE(page.ButtonEnabled());
  // Neither face can be chosen now.
  page.TapTerminateButton();
  EXPECT_EQ(page.Box(), nullptr);
  page.TapTerminateMenuItem();
  EXPECT_TRUE(page.MenuOpen());  // the greyed item chose nothing
  page.h.driver().Key("esc");
  EXPECT_EQ(page.Box(), nullptr);

  TapListRow(page.h, MainList.window, 0);
  EXPECT_TRUE(page.ButtonEnabled());
}

TEST(ProcessesPageTest, AProcessThatTookTheChosenNumberIsNeverEnded) {
  // The refresh that lists the new process comes before the command, or while its confirmation
  // is open.
  for (const bool refreshWhileAsking : {false, true}) {
    SCOPED_TRACE(refreshWhileAsking);
    ChangingProcessesPage page;
    page.device.running = {{17, 12, "pword.exe", 1}, {18, 1, "calc.exe", 2}};
    page.Show(PageProcesses);
    TapListRow(page.h, MainList.window, 0);
    ASSERT_EQ(SelectedProcessId, 17u);
    // pword.exe ends and a new process gets its number.
    page.device.running[0] = {17, 2, "intruder.exe", 3};
    if (refreshWhileAsking) page.Command();
    page.h.driver().Wait(60000);
    ASSERT_EQ(page.Names(), (std::vector<std::u16string>{u"intruder.exe", u"calc.exe"}));
    if (!refreshWhileAsking) page.Command();
    page.Answer(IDYES);
    EXPECT_EQ(page.Box(), nullptr);  // as for an ended process: nothing to say
    EXPECT_TRUE(page.device.ended.empty());

    // Chosen from the list itself, the new process cannot be ended from the page either; a
    // number that kept its process still can.
    for (const int row : {0, 1}) {
      TapListRow(page.h, MainList.window, row);
      page.Command();
      page.Answer(IDYES);
    }
    EXPECT_EQ(page.device.ended, std::vector<std::string>{"calc.exe"});
    EXPECT_EQ(page.Names(), std::vector<std::u16string>{u"intruder.exe"});
  }
}

// The program's resident memory now.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#ifndef __SANITIZE_ADDRESS__  // which holds freed memory back in its quarantine
TEST(ProcessesPageTest, ALongListThatGivesWayToAShortOneGivesItsMemoryBack) {
  ChangingProcessesPage page;
  const auto listOf = [](std::uint32_t count) {
    std::vector<ProcessInfo> processes;
    for (std::uint32_t i = 0; i < count; ++i)
      processes.push_back({1000 + i, 1 + i % 5, "worker-" + std::to_string(i % 97) + ".exe", i});
    return processes;
  };
  page.device.running = listOf(300);
  page.Show(PageProcesses);
  for (int refresh = 0; refresh < 3; ++refresh)
    page.h.driver().Wait(60000);
  const long before = ResidentKb();
  page.device.running = listOf(30000);
  page.h.driver().Wait(60000);
  ASSERT_EQ(page.Rows(), 30000);
  page.device.running = listOf(300);
  for (int refresh = 0; refresh < 3; ++refresh)
    page.h.driver().Wait(60000);
  ASSERT_EQ(page.Rows(), 300);
  EXPECT_LT(ResidentKb() - before, 1024);
}
#endif

}  // namespace
}  // namespace kv::test
