#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "booted_kernel.h"
#include "windows.h"

namespace kv::kernel::testing {
namespace {

constexpr char kHandheld[] = R"({
    "system": {"processorArchitecture": 5, "processorType": 2577, "majorVersion": 3,
        "minorVersion": 0, "minimumApplicationAddress": 65536,
        "maximumApplicationAddress": 2147483647, "oemInfo": "Jotter 640", "platformType": "HPC",
        "batteryIdleTimeout": 300},
    "memory": {"totalPhys": 33554432, "availPhys": 16777216, "totalVirtual": 33554432,
        "availVirtual": 30000000},
    "store": {"storeSize": 16252928, "freeSize": 8126464}})";

constexpr unsigned char kMark = 0xA5;

// A record filled with a pattern, so that any byte written shows.
template <typename Record>
Record Marked() {
  Record record;
  std::memset(&record, kMark, sizeof record);
  return record;
}
template <typename Record>
bool Untouched(const Record& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  return std::all_of(bytes, bytes + sizeof record, [](unsigned char b) { return b == kMark; });
}

std::uintptr_t Address(LPVOID pointer) {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

using SystemApiTest = BootedKernel;

TEST_F(SystemApiTest, SystemInfoComesFromTheDevice) {
  UseProfile(kHandheld);
  auto info = Marked<SYSTEM_INFO>();
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_ARM);
  EXPECT_EQ(info.wReserved, 0);
  EXPECT_EQ(info.dwProcessorType, static_cast<DWORD>(PROCESSOR_STRONGARM));
  EXPECT_EQ(Address(info.lpMinimumApplicationAddress), 0x10000u);
  EXPECT_EQ(Address(info.lpMaximumApplicationAddress), 0x7FFFFFFFu);
  EXPECT_EQ(info.dwPageSize, 4096u);
  EXPECT_EQ(info.dwNumberOfProcessors, 1u);
  EXPECT_EQ(info.dwActiveProcessorMask, 1u);
  EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
  EXPECT_EQ(info.wProcessorLevel, 0);
  EXPECT_EQ(info.wProcessorRevision, 0);

  GetSystemInfo(nullptr);  // nothing to fill, nothing to fail
}

TEST_F(SystemApiTest, OneMaskBitPerProcessor) {
  const struct {
    int processors;
    DWORD_PTR mask;
  } cases[] = {
      {2, 0x3}, {15, 0x7FFF}, {63, ~DWORD_PTR{0} >> 1}, {64, ~DWORD_PTR{0}}, {1000, ~DWORD_PTR{0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processors);
    UseProfile(R"({"system": {"numberOfProcessors": )" + std::to_string(c.processors) + "}}");
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwActiveProcessorMask, c.mask);
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(c.processors));
  }
}

TEST_F(SystemApiTest, WithoutADeviceTheProcessorIsUnknown) {
  auto info = Marked<SYSTEM_INFO>();
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_UNKNOWN);
  EXPECT_EQ(info.dwProcessorType, 0u);
  EXPECT_EQ(info.dwNumberOfProcessors, 1u);
}

TEST_F(SystemApiTest, VersionIsCe30) {
  UseProfile(R"({"system": {"buildNumber": 126}})");
  auto version = Marked<OSVERSIONINFOW>();
  version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  ASSERT_TRUE(GetVersionExW(&version));
  EXPECT_EQ(version.dwOSVersionInfoSize, sizeof(OSVERSIONINFOW));
  EXPECT_EQ(version.dwMajorVersion, 3u);
  EXPECT_EQ(version.dwMinorVersion, 0u);
  EXPECT_EQ(version.dwBuildNumber, 126u);
  EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_CE));
  EXPECT_TRUE(std::all_of(std::begin(version.szCSDVersion), std::end(version.szCSDVersion),
                          [](WCHAR c) { return c == 0; }));
}

TEST_F(SystemApiTest, VersionOfAnotherRecordSizeIsRefusedWritingNothing) {
  UseProfile(kHandheld);
  constexpr DWORD kSize = sizeof(OSVERSIONINFOW);
  // 148 is the size of the record with one-byte characters.
  for (const DWORD size : {0u, 148u, kSize - 1, kSize + 1, 2 * kSize}) {
    SCOPED_TRACE(size);
    auto version = Marked<OSVERSIONINFOW>();
    version.dwOSVersionInfoSize = size;
    const OSVERSIONINFOW before = version;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(&version));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(std::memcmp(&version, &before, sizeof version), 0);
  }
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SystemApiTest, MemoryStatusComesFromTheDevice) {
  UseProfile(kHandheld);
  auto status = Marked<MEMORYSTATUS>();
  status.dwLength = 32;  // the 32-bit platform's size, as the program passes it
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_EQ(status.dwMemoryLoad, 50u);
  EXPECT_EQ(status.dwTotalPhys, 33554432u);
  EXPECT_EQ(status.dwAvailPhys, 16777216u);
  EXPECT_EQ(status.dwTotalPageFile, 0u);
  EXPECT_EQ(status.dwAvailPageFile, 0u);
  EXPECT_EQ(status.dwTotalVirtual, 33554432u);
  EXPECT_EQ(status.dwAvailVirtual, 30000000u);

  GlobalMemoryStatus(nullptr);
}

TEST_F(SystemApiTest, MemoryLoadIsTheShareOfPhysicalMemoryInUse) {
  const struct {
    const char* memory;
    DWORD load;
  } cases[] = {
      {R"({"totalPhys": 1000, "availPhys": 1000})", 0},
      {R"({"totalPhys": 1000, "availPhys": 0})", 100},
      {R"({"totalPhys": 1000, "availPhys": 333})", 67},
      {R"({"totalPhys": 1000, "availPhys": 2000})", 0},
      {R"({"totalPhys": 0, "availPhys": 0})", 0},
      {R"({"totalPhys": 9223372036854775807, "availPhys": 1})", 100},
      {R"({"totalPhys": 68719476736, "availPhys": 51539607552})", 25},  // beyond 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memory);
    UseProfile(std::string(R"({"memory": )") + c.memory + "}");
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwMemoryLoad, c.load);
  }
}

TEST_F(SystemApiTest, WithoutADeviceMemoryIsZero) {
  auto status = Marked<MEMORYSTATUS>();
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_EQ(status.dwMemoryLoad, 0u);
  EXPECT_EQ(status.dwTotalPhys, 0u);
  EXPECT_EQ(status.dwAvailVirtual, 0u);
}

TEST_F(SystemApiTest, StoreComesFromTheDevice) {
  UseProfile(kHandheld);
  STORE_INFORMATION store{};
  ASSERT_TRUE(GetStoreInformation(&store));
  EXPECT_EQ(store.dwStoreSize, 16252928u);
  EXPECT_EQ(store.dwFreeSize, 8126464u);
}

// On a host the store is the file system the device's root folder is on.
TEST_F(SystemApiTest, TheHostsStoreIsTheRootsFileSystem) {
  device_ = MakeHostDevice({});
  platform_.device = device_.get();
  STORE_INFORMATION store{};
  ASSERT_TRUE(GetStoreInformation(&store));
  EXPECT_GT(store.dwStoreSize, 0u);
  EXPECT_LE(store.dwFreeSize, store.dwStoreSize);
}

TEST_F(SystemApiTest, AStoreThatCannotBeMeasuredFailsWritingNothing) {
  const struct {
    const char* name;
    const char* profile;  // null: no device
    DWORD error;
  } cases[] = {
      {"profile without a store", R"({"system": {}})", ERROR_READ_FAULT},
      {"no device", nullptr, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.profile != nullptr) {
      UseProfile(c.profile);
    } else {
      platform_.device = nullptr;
    }
    auto store = Marked<STORE_INFORMATION>();
    SetLastError(0);
    EXPECT_FALSE(GetStoreInformation(&store));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_TRUE(Untouched(store));
  }
  UseProfile(kHandheld);
  SetLastError(0);
  EXPECT_FALSE(GetStoreInformation(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace kv::kernel::testing
