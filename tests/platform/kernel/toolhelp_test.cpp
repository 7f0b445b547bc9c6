// Tool help and process handles over a device whose processes a test controls: records as the
// snapshot saw them, handles that fail cleanly once closed, and a number reused during the run,
// which never opens again.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "booted_kernel.h"
#include "kernel/toolhelp.h"
#include "tlhelp32.h"

namespace kv::kernel::testing {
namespace {

// The device's processes and what was done to them.
struct FakeProcesses {
  std::vector<ProcessInfo> running;
  std::vector<std::uint32_t> refusing;
  std::uint32_t current = 0;
  std::vector<std::uint32_t> ended;
  // A list the device could not finish shows only the first ones.
  std::optional<std::size_t> unfinishedAfter;
};

class FakeProcess final : public OpenedProcess {
 public:
  FakeProcess(FakeProcesses& processes, std::uint32_t id) : processes_(processes), id_(id) {}
  bool IsCurrent() const override { return id_ == processes_.current; }
  bool Terminate() override {
    auto& refusing = processes_.refusing;
    if (std::find(refusing.begin(), refusing.end(), id_) != refusing.end()) return false;
    processes_.ended.push_back(id_);
    std::erase_if(processes_.running, [this](const ProcessInfo& p) { return p.id == id_; });
    return true;
  }

 private:
  FakeProcesses& processes_;
  std::uint32_t id_;
};

class FakeDevice final : public Device {
 public:
  explicit FakeDevice(FakeProcesses& processes) : processes_(processes) {}
  std::string Name() const override { return "fake"; }
  ScreenInfo Screen() const override { return {}; }
  PowerStatus Power() const override { return {}; }
  SystemFacts System() const override { return {}; }
  MemoryFacts Memory() const override { return {}; }
  std::optional<StoreFacts> ObjectStore(const std::string&) const override { return {}; }
  std::vector<StorageMedium> Media() const override { return {}; }
  std::optional<DiskSpace> MediumSpace(const StorageMedium&) const override { return {}; }
  const LocaleFacts& Locale() const override { return locale_; }
  ProcessList Processes() const override {
    if (!processes_.unfinishedAfter) return {processes_.running};
    const auto& all = processes_.running;
    const std::size_t shown = std::min(*processes_.unfinishedAfter, all.size());
    return {{all.begin(), all.begin() + static_cast<std::ptrdiff_t>(shown)}, false};
  }
  std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t id,
                                             const ProcessIdentity& identity) override {
    for (const ProcessInfo& p : processes_.running) {
      if (p.id == id && p.identity == identity)
        return std::make_unique<FakeProcess>(processes_, id);
    }
    return nullptr;
  }

 private:
  FakeProcesses& processes_;
  LocaleFacts locale_;
};

class ToolhelpTest : public BootedKernel {
 protected:
  void SetUp() override {
    BootedKernel::SetUp();
    device_ = std::make_unique<FakeDevice>(processes_);
    platform_.device = device_.get();
  }

  std::size_t Live(HandleKind kind) const { return platform_.handles.Live(kind); }

  static PROCESSENTRY32 Entry() {
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(PROCESSENTRY32);
    return entry;
  }

  // Every record of a new snapshot.
  static std::vector<PROCESSENTRY32> Snapshot() {
    std::vector<PROCESSENTRY32> entries;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snapshot, kInvalidHandle);
    PROCESSENTRY32 entry = Entry();
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
      entries.push_back(entry);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(CloseToolhelp32Snapshot(snapshot));
    return entries;
  }

  FakeProcesses processes_;
};

TEST_F(ToolhelpTest, TheRecordIsTheDevicesOwnSizeAndCarriesWhatTheSnapshotSaw) {
  static_assert(sizeof(PROCESSENTRY32) == 564);
  const std::string longName(300, 'a');
  const std::string cutInPair = std::string(258, 'b') + "\xF0\x9F\x98\x80";  // U+1F600 last
  processes_.running = {{0x4FFE0A82, 6, "filesys.exe", 1},
                        {7, 12, "caf\xC3 (\xFF)", 2},
                        {8, 1, longName, 3},
                        {9, 1, cutInPair, 4}};
  const std::vector<PROCESSENTRY32> entries = Snapshot();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].dwSize, sizeof(PROCESSENTRY32));
  EXPECT_EQ(entries[0].th32ProcessID, 0x4FFE0A82u);
  EXPECT_EQ(entries[0].cntThreads, 6u);
  EXPECT_EQ(std::u16string(entries[0].szExeFile), u"filesys.exe");
  // Bytes that are no UTF-8 show as the replacement character; the row stays.
  EXPECT_EQ(std::u16string(entries[1].szExeFile), u"caf\uFFFD (\uFFFD)");
  EXPECT_EQ(entries[1].cntThreads, 12u);
  EXPECT_EQ(std::u16string(entries[2].szExeFile), std::u16string(MAX_PATH - 1, u'a'));
  // A pair that does not fit is left out whole.
  EXPECT_EQ(std::u16string(entries[3].szExeFile), std::u16string(258, u'b'));
}

TEST_F(ToolhelpTest, BadRecordsAndHandlesFailCleanly) {
  processes_.running = {{5, 1, "a.exe", 1}};
  EXPECT_EQ(Live(HandleKind::Snapshot), 0u);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, kInvalidHandle);
  EXPECT_EQ(Live(HandleKind::Snapshot), 1u);
  PROCESSENTRY32 entry = Entry();
  entry.dwSize = 560;
  EXPECT_FALSE(Process32First(snapshot, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Process32First(snapshot, nullptr));
  entry = Entry();
  EXPECT_TRUE(Process32First(snapshot, &entry));
  EXPECT_FALSE(Process32Next(snapshot, &entry));
  EXPECT_TRUE(Process32First(snapshot, &entry));  // back at the start

  // A file handle is no snapshot; a closed snapshot is none any more.
  HANDLE file = CreateFileW(u"\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, kInvalidHandle);
  EXPECT_FALSE(Process32First(file, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseToolhelp32Snapshot(file));
  EXPECT_FALSE(TerminateProcess(file, 0));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(CloseToolhelp32Snapshot(snapshot));
  EXPECT_EQ(Live(HandleKind::Snapshot), 0u);
  EXPECT_FALSE(Process32Next(snapshot, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseToolhelp32Snapshot(snapshot));

  // Without the process flag a snapshot holds nothing.
  HANDLE threads = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  EXPECT_FALSE(Process32First(threads, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(CloseHandle(threads));  // CloseHandle ends a snapshot too
}

TEST_F(ToolhelpTest, ANumberReusedDuringTheRunOpensNothingAndEndsNothing) {
  const auto opensNothing = [](DWORD id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(OpenProcess(0, FALSE, id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  };
  processes_.running = {
      {40, 1, "old.exe", 100}, {50, 1, "gone.exe", 300}, {60, 1, "stays.exe", 500}};
  Snapshot();
  // 40's process ends and a new one gets its number; 50's ends.
  processes_.running = {{40, 2, "new.exe", 200}, {60, 1, "stays.exe", 500}};
  opensNothing(40);
  // A snapshot that lists the new process under 40 does not make it the one a caller meant.
  Snapshot();
  opensNothing(40);
  // 50 was missing from that snapshot when a new process took it: the run still remembers it.
  processes_.running.push_back({50, 4, "late.exe", 400});
  opensNothing(50);
  Snapshot();
  opensNothing(50);
  // A number no snapshot listed opens nothing either.
  opensNothing(41);
  EXPECT_TRUE(processes_.ended.empty());

  // A number that kept its process opens, however many snapshots later.
  HANDLE process = OpenProcess(0, FALSE, 60);
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(TerminateProcess(process, 0));
  EXPECT_EQ(processes_.ended, std::vector<std::uint32_t>{60});
  EXPECT_EQ(Live(HandleKind::Process), 1u);
  EXPECT_TRUE(CloseHandle(process));
  EXPECT_EQ(Live(HandleKind::Process), 0u);
  EXPECT_FALSE(TerminateProcess(process, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A process whose parent ends is handed to init: the same process under a new parent, which
// can still be ended. A parent change while the old parent still runs is another process.
TEST_F(ToolhelpTest, AProcessWhoseParentEndedCanStillBeEnded) {
  // Identities: start time, parent, kernel name.
  processes_.running = {{20, 1, "shell", {10, 1, 1}},
                        {30, 1, "held", {12, 1, 2}},
                        {70, 1, "orphan", {40, 20, 3}},
                        {80, 1, "impostor", {40, 30, 4}},
                        {90, 1, "late", {40, 20, 5}}};
  Snapshot();
  // 20 ends and a process started later takes its number; 70 and 90 go to init. 80 shows
  // another parent while its own, 30, still runs.
  processes_.running = {{20, 1, "shell", {50, 1, 1}},
                        {30, 1, "held", {12, 1, 2}},
                        {70, 1, "orphan", {40, 1, 3}},
                        {80, 1, "impostor", {40, 1, 4}},
                        {90, 1, "late", {40, 1, 5}}};
  Snapshot();
  for (DWORD id : {70u, 90u}) {
    SCOPED_TRACE(id);
    HANDLE process = OpenProcess(0, FALSE, id);
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(TerminateProcess(process, 0));
    CloseHandle(process);
  }
  EXPECT_EQ(OpenProcess(0, FALSE, 80), nullptr);
  EXPECT_EQ(processes_.ended, (std::vector<std::uint32_t>{70, 90}));
}

TEST_F(ToolhelpTest, AListTheDeviceCouldNotFinishTellsNothingOfTheProcessesItLacks) {
  processes_.running = {{7, 1, "first.exe", 1}, {8, 1, "second.exe", 2}};
  Snapshot();
  processes_.unfinishedAfter = 1;
  EXPECT_EQ(Snapshot().size(), 1u);
  processes_.unfinishedAfter.reset();
  Snapshot();
  // Missing from an unfinished list is not ended: 8 is still the process first listed.
  HANDLE second = OpenProcess(0, FALSE, 8);
  EXPECT_NE(second, nullptr);
  CloseHandle(second);
}

#ifdef __SANITIZE_ADDRESS__
// The sanitizer's own count, as its allocator stands in for the C library's.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes this process has allocated and not freed.
std::size_t HeapInUse() {
#ifdef __SANITIZE_ADDRESS__
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST_F(ToolhelpTest, TheRunRemembersLittleOfTheManyProcessesThatCameAndWent) {
  constexpr std::uint32_t kAlive = 100;
  constexpr std::uint32_t kRounds = 2000;
  processes_.running.resize(kAlive);
  const auto listRound = [this](std::uint32_t round) {
    for (std::uint32_t i = 0; i < kAlive; ++i)
      processes_.running[i] = {round * kAlive + i + 1, 1, "worker.exe", round};
    Snapshot();
  };
  listRound(0);
  const std::size_t before = HeapInUse();
  for (std::uint32_t round = 1; round < kRounds; ++round)
    listRound(round);
  // 200,000 numbers listed once each: far less than a record of each.
  EXPECT_LT(HeapInUse() - before, std::size_t{256} * 1024);

  // Each number that came and went still opens nothing when a process takes it again.
  processes_.running.push_back({5, 1, "late.exe", kRounds});
  Snapshot();
  EXPECT_EQ(OpenProcess(0, FALSE, 5), nullptr);
  HANDLE last = OpenProcess(0, FALSE, kRounds * kAlive);
  EXPECT_NE(last, nullptr);
  CloseHandle(last);
}

TEST_F(ToolhelpTest, ARefusalFailsAndTheOwnProcessIsClosedTheNormalWayNeverKilled) {
  processes_.running = {{1, 1, "NK.EXE", 1}, {2, 3, "kestrovan.exe", 2}};
  processes_.refusing = {1};
  processes_.current = 2;
  Snapshot();
  HANDLE system = OpenProcess(0, FALSE, 1);
  ASSERT_NE(system, nullptr);
  EXPECT_FALSE(TerminateProcess(system, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(system);

  HANDLE self = OpenProcess(0, FALSE, 2);
  ASSERT_NE(self, nullptr);
  // Without a way to close the program the request is refused.
  EXPECT_FALSE(TerminateProcess(self, 0));
  int closes = 0;
  kernel_->processes().SetProgramCloser([&closes] { ++closes; });
  EXPECT_TRUE(TerminateProcess(self, 0));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(processes_.ended.empty());
  CloseHandle(self);
}

}  // namespace
}  // namespace kv::kernel::testing
