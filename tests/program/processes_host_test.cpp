// The Processes page on this Linux machine: a real child found by its row and ended through
// the page, and the program's own process, which ends the program the normal way.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "page_session.h"
#include "pages/processes.h"

namespace kv::test {
namespace {

// The sleeper helper with a number of threads, killed and reaped at the end if still there.
class Sleeper {
 public:
  explicit Sleeper(int threads) {
    const std::string count = std::to_string(threads);
    char* argv[] = {const_cast<char*>("kv_sleeper"), const_cast<char*>(count.c_str()), nullptr};
    if (posix_spawn(&pid_, KV_SLEEPER, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~Sleeper() {
    if (pid_ > 0 && EndedBy() == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // Waits until all its threads run, as /proc shows them.
  bool Started(int threads) const {
    const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    for (int attempt = 0; attempt < 5000; ++attempt) {
      std::ifstream in(path);
      std::string line;
      std::getline(in, line);
      const auto close = line.rfind(')');
      if (close != std::string::npos) {
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 20 && fields >> field; ++i) {
          if (i == 20 && field == std::to_string(threads)) return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // The signal that ended it, or 0 while it runs.
  int EndedBy() {
    if (reaped_) return signal_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return 0;
    reaped_ = true;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    return signal_;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int signal_ = 0;
};

void Confirm(PageSession& page) {
  PostMessageW(page.h.MainWindow(), WM_COMMAND, CmdTerminateProcess, 0);
  page.h.display().Resume();
  ASSERT_NE(page.h.FindTopLevel(WC_DIALOG), nullptr);
  page.h.driver().Key("enter");
}

TEST(ProcessesHostTest, AChildIsListedWithItsNameAndThreadsAndEndedThroughThePage) {
  Sleeper child(3);
  ASSERT_GT(child.pid(), 0);
  ASSERT_TRUE(child.Started(3));
  PageSession page("", LanguageEnglish, UnitBytes, true);
  page.Show(PageProcesses);
  const int row = ListRowWithParam(MainList.window, child.pid());
  ASSERT_GE(row, 0);
  EXPECT_EQ(page.Cell(row, 0), u"kv_sleeper");
  EXPECT_EQ(page.Cell(row, 1), u"3");

  TapListRow(page.h, MainList.window, row);
  EXPECT_EQ(SelectedProcessId, static_cast<DWORD>(child.pid()));
  Confirm(page);
  EXPECT_EQ(page.h.FindTopLevel(WC_DIALOG), nullptr);  // no refusal
  EXPECT_EQ(child.EndedBy(), SIGKILL);
  EXPECT_EQ(ListRowWithParam(MainList.window, child.pid()), -1);
  EXPECT_GT(page.Rows(), 0);
}

TEST(ProcessesHostTest, EndingTheProgramsOwnProcessClosesItTheNormalWay) {
  PageSession page("", LanguageCzech, UnitBytes, true);
  page.Show(PageProcesses);
  const int row = ListRowWithParam(MainList.window, getpid());
  ASSERT_GE(row, 0);
  // The settings file is written again only by the program's normal end.
  const std::filesystem::path settings = page.h.HostPath("\\Windows\\Kestrovan.cfg");
  std::filesystem::remove(settings);
  TapListRow(page.h, MainList.window, row);
  Confirm(page);
  ASSERT_TRUE(page.h.finished());
  EXPECT_EQ(page.h.display().exitCode(), 0);
  EXPECT_EQ(std::filesystem::file_size(settings), 84u);
  EXPECT_EQ(page.h.ReadDeviceFile("\\Windows\\Kestrovan.cfg")->at(0), LanguageCzech);
}

}  // namespace
}  // namespace kv::test
