#include <chrono>
#include <string>

#include "booted_kernel.h"
#include "windows.h"

namespace kv::kernel::testing {
namespace {

using RuntimeTest = BootedKernel;

constexpr std::u16string_view kModulePath = u"\\Windows\\kestrovan.exe";  // 22 characters

struct TruncationCase {
  DWORD size;
  DWORD returned;
  DWORD error;  // 0: the last error is left as it was
  std::u16string_view copied;
};

TEST_F(RuntimeTest, ModuleFileNameIsCutToTheBufferTheWin32Way) {
  const TruncationCase cases[] = {
      {64, 22, 0, kModulePath},
      {23, 22, 0, kModulePath},
      {22, 22, ERROR_INSUFFICIENT_BUFFER, kModulePath.substr(0, 21)},
      {5, 5, ERROR_INSUFFICIENT_BUFFER, u"\\Win"},
      {1, 1, ERROR_INSUFFICIENT_BUFFER, u""},
  };
  for (const TruncationCase& c : cases) {
    SCOPED_TRACE(c.size);
    char16_t buffer[70];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    SetLastError(777);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.returned);
    EXPECT_EQ(GetLastError(), c.error != 0 ? c.error : 777u);
    EXPECT_EQ(std::u16string_view(buffer), c.copied);
    EXPECT_EQ(buffer[c.size], u'#');  // nothing past the buffer
  }
  char16_t untouched[1] = {u'#'};
  EXPECT_EQ(GetModuleFileNameW(nullptr, untouched, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(untouched[0], u'#');
  EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 10), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  char16_t buffer[64];
  EXPECT_EQ(GetModuleFileNameW(ToHandle<HMODULE>(0x1234), buffer, 64), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(RuntimeTest, TheModulePathIsAnOption) {
  SetCurrentPlatform(nullptr);
  kernel_.reset();
  KernelOptions options;
  options.rootDir = root().string();
  options.modulePath = u"\\kestrovan.exe";
  kernel_ = std::make_unique<Kernel>(platform_, options);
  platform_.kernel = kernel_.get();
  SetCurrentPlatform(&platform_);
  char16_t buffer[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, MAX_PATH), 14u);
  EXPECT_EQ(std::u16string_view(buffer), u"\\kestrovan.exe");
}

TEST_F(RuntimeTest, TicksFollowThePlatformClockAndSleepingAdvancesAManualOne) {
  clock_.Advance(1500);
  EXPECT_EQ(GetTickCount(), 1500u);
  Sleep(250);
  EXPECT_EQ(GetTickCount(), 1750u);
  clock_.Set((1ull << 32) + 5);  // the counter wraps as a DWORD
  EXPECT_EQ(GetTickCount(), 5u);
}

TEST_F(RuntimeTest, SleepingOnTheRealClockWaits) {
  RealClock real;
  platform_.clock = &real;
  auto start = std::chrono::steady_clock::now();
  DWORD before = GetTickCount();
  Sleep(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_GE(GetTickCount() - before, 30u);
}

TEST_F(RuntimeTest, TheLastErrorLivesInThePlatform) {
  SetLastError(ERROR_DISK_FULL);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(platform_.lastError, static_cast<std::uint32_t>(ERROR_DISK_FULL));
  // Before boot there is nothing to fail: calls report failure and nothing crashes.
  SetCurrentPlatform(nullptr);
  SetLastError(5);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetTickCount(), 0u);
  EXPECT_EQ(CreateFileW(u"\\f.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            kInvalidHandle);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"name"), nullptr);
  EXPECT_FALSE(CloseHandle(nullptr));
  char16_t buffer[8];
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 8), 0u);
}

}  // namespace
}  // namespace kv::kernel::testing
