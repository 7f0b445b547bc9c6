#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "booted_kernel.h"
#include "windows.h"

namespace kv::kernel::testing {
namespace {

constexpr char16_t kName[] = u"VelquorKestrovanRunning";

class MutexTest : public BootedKernel {
 protected:
  void TearDown() override {
    for (pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    BootedKernel::TearDown();
  }

  // Starts a copy of this process that boots its own kernel on `rootDir`, creates the named
  // mutex and reports the last error of the create through a pipe. With `hold`, it keeps
  // the mutex until it is killed.
  // `prepare` runs in the child before it boots (to change its folder or environment).
  pid_t StartChild(const std::filesystem::path& rootDir, bool hold, int& reportFd,
                   const std::function<void()>& prepare = {}, const char16_t* name = kName) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (prepare) prepare();
      Platform platform;
      KernelOptions options;
      options.rootDir = rootDir.string();
      Kernel kernel(platform, options);
      platform.kernel = &kernel;
      SetCurrentPlatform(&platform);
      HANDLE h = CreateMutexW(nullptr, FALSE, name);
      DWORD error = h != nullptr ? GetLastError() : 0xDEAD;
      (void)!write(fds[1], &error, sizeof error);
      if (hold) pause();
      _exit(0);
    }
    close(fds[1]);
    children_.push_back(pid);
    reportFd = fds[0];
    return pid;
  }

  // The last error a child's create of the mutex reported.
  DWORD ChildCreateError(const std::filesystem::path& rootDir,
                         const std::function<void()>& prepare = {}, const char16_t* name = kName) {
    int report = -1;
    pid_t pid = StartChild(rootDir, false, report, prepare, name);
    DWORD error = 0xBAD;
    EXPECT_EQ(read(report, &error, sizeof error), static_cast<ssize_t>(sizeof error));
    close(report);
    waitpid(pid, nullptr, 0);
    std::erase(children_, pid);
    return error;
  }

  std::vector<pid_t> children_;
};

TEST_F(MutexTest, UnnamedMutexesAreEachTheirOwn) {
  HANDLE a = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  HANDLE b = CreateMutexW(nullptr, FALSE, u"");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_FALSE(ReleaseMutex(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_FALSE(ReleaseMutex(b));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Mutex), 2u);
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Mutex), 0u);
  EXPECT_FALSE(ReleaseMutex(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(MutexTest, ASecondCreateOfANameInTheProcessOpensTheSameMutex) {
  HANDLE first = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  HANDLE second = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(first, second);
  // One object: owned once, by the creator; the second create does not own it again.
  EXPECT_TRUE(ReleaseMutex(second));
  EXPECT_FALSE(ReleaseMutex(first));
  // Names compare with case.
  HANDLE other = CreateMutexW(nullptr, FALSE, u"velquorkestrovanrunning");
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(other);

  // The mutex lives while any handle does.
  CloseHandle(first);
  HANDLE third = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(second);
  CloseHandle(third);
  HANDLE fresh = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(fresh);
}

TEST_F(MutexTest, AnotherProcessFindsTheNameWhileAHandleIsOpen) {
  HANDLE mine = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(GetLastError(), 0u);
  EXPECT_EQ(ChildCreateError(root()), ERROR_ALREADY_EXISTS);
  // Another device root is another device.
  EXPECT_EQ(ChildCreateError(base_ / "other-root"), 0u);
  CloseHandle(mine);
  EXPECT_EQ(ChildCreateError(root()), 0u);
}

TEST_F(MutexTest, AKilledHolderLeavesTheNameFree) {
  int report = -1;
  pid_t holder = StartChild(root(), true, report);
  DWORD childError = 0xBAD;
  ASSERT_EQ(read(report, &childError, sizeof childError), static_cast<ssize_t>(sizeof childError));
  close(report);
  EXPECT_EQ(childError, 0u);

  HANDLE seen = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(seen);

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  std::erase(children_, holder);
  HANDLE mine = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(mine);
}

std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
    found.insert(e.path().lexically_relative(folder).string());
  return found;
}

// The guard is a property of the root folder: another process meets the same lock however it
// names the root and whatever its environment says.
TEST_F(MutexTest, TheSameRootHoweverSpeltMeetsTheSameLock) {
  HANDLE mine = CreateMutexW(nullptr, TRUE, kName);
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(GetLastError(), 0u);
  std::filesystem::create_directory_symlink(root(), base_ / "link");
  const std::filesystem::path base = base_;
  const struct {
    const char* how;
    std::filesystem::path rootDir;
    std::function<void()> prepare;
  } spellings[] = {
      {"another runtime folder", root(),
       [base] { setenv("XDG_RUNTIME_DIR", (base / "program").c_str(), 1); }},
      {"an unusable runtime folder", root(),
       [] { setenv("XDG_RUNTIME_DIR", "/nonexistent/run", 1); }},
      {"no runtime folder", root(), [] { unsetenv("XDG_RUNTIME_DIR"); }},
      {"a trailing slash", root().string() + "/", {}},
      {"a link to it", base_ / "link", {}},
      {"a relative path", "./link/../root", [base] { (void)!chdir(base.c_str()); }},
  };
  for (const auto& s : spellings)
    EXPECT_EQ(ChildCreateError(s.rootDir, s.prepare), ERROR_ALREADY_EXISTS) << s.how;
  CloseHandle(mine);
  EXPECT_EQ(ChildCreateError(base_ / "link"), 0u);
}

TEST_F(MutexTest, NamesAreEachTheirOwnAcrossProcesses) {
  HANDLE mine = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(mine, nullptr);
  HANDLE other = CreateMutexW(nullptr, FALSE, u"AnotherName");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(other);
  EXPECT_EQ(ChildCreateError(root(), {}, u"AnotherName"), 0u);
  EXPECT_EQ(ChildCreateError(root(), {}, u"YetAnother"), 0u);
  EXPECT_EQ(ChildCreateError(root(), {}, kName), ERROR_ALREADY_EXISTS);
  CloseHandle(mine);
}

// One guard file per root, made with it: runs leave nothing behind, and the device never sees
// the file.
TEST_F(MutexTest, RunsLeaveNothingBehindAndTheGuardIsHidden) {
  std::filesystem::create_directory(base_ / "run");
  setenv("XDG_RUNTIME_DIR", (base_ / "run").c_str(), 1);
  const std::set<std::string> before = Entries(base_);
  EXPECT_TRUE(before.contains("root/kestrovan:mutexes"));
  for (const char16_t* name : {u"First", u"Second", kName}) {
    HANDLE h = CreateMutexW(nullptr, FALSE, name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ChildCreateError(root(), {}, name), ERROR_ALREADY_EXISTS);
    CloseHandle(h);
    EXPECT_EQ(ChildCreateError(root(), {}, name), 0u);
  }
  Boot();
  EXPECT_EQ(Entries(base_), before);

  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(u"\\*", &found);
  if (search != kInvalidHandle) {
    do {
      EXPECT_NE(std::u16string(found.cFileName), u"kestrovan:mutexes");
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  EXPECT_EQ(
      CreateFileW(u"\\kestrovan:mutexes", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
      kInvalidHandle);
}

// The guard never switches off without a word: when it cannot be reached, a named create
// fails, and a root that cannot hold it is refused at boot.
TEST_F(MutexTest, AGuardThatCannotBeOpenedFailsTheCreate) {
  std::filesystem::remove(root() / "kestrovan:mutexes");
  std::filesystem::create_directory(root() / "kestrovan:mutexes");
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, kName), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  KernelOptions options;
  options.rootDir = root().string();
  EXPECT_THROW(FileSystem{options}, std::system_error);
}

// The guard file deleted, or deleted and made again, while a copy holds a name: a later copy
// still finds the name held, until the first ends.
TEST_F(MutexTest, AGuardFileDeletedWhileANameIsHeldStillGuardsIt) {
  const std::filesystem::path guard = root() / "kestrovan:mutexes";
  const struct {
    const char* how;
    std::function<void()> change;
  } cases[] = {
      {"deleted", [&] { std::filesystem::remove(guard); }},
      {"made again", [&] {
         std::filesystem::remove(guard);
         std::ofstream(guard) << "";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    int report = -1;
    const pid_t first = StartChild(root(), true, report);
    DWORD error = 0xBAD;
    ASSERT_EQ(read(report, &error, sizeof error), static_cast<ssize_t>(sizeof error));
    close(report);
    ASSERT_EQ(error, 0u);
    c.change();
    EXPECT_EQ(ChildCreateError(root()), ERROR_ALREADY_EXISTS);
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    std::erase(children_, first);
    EXPECT_EQ(ChildCreateError(root()), 0u);
  }
}

TEST_F(MutexTest, OverlongNamesAreRefused) {
  std::u16string longest(MAX_PATH, u'm');
  HANDLE h = CreateMutexW(nullptr, FALSE, longest.c_str());
  EXPECT_NE(h, nullptr);
  CloseHandle(h);
  std::u16string tooLong(MAX_PATH + 1, u'm');
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, tooLong.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
}  // namespace kv::kernel::testing
