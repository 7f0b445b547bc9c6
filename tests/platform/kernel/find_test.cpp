#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "booted_kernel.h"
#include "windows.h"

namespace kv::kernel::testing {
namespace {

namespace stdfs = std::filesystem;

struct Found {
  std::u16string name;
  DWORD attributes;
};

class FindTest : public BootedKernel {
 protected:
  // Every entry a search finds, or the search's error.
  static std::vector<Found> FindAll(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<Found> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (error != nullptr) *error = search == kInvalidHandle ? GetLastError() : 0;
    if (search == kInvalidHandle) return found;
    do {
      found.push_back({data.cFileName, data.dwFileAttributes});
    } while (FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    return found;
  }
  static std::vector<std::u16string> Names(const std::u16string& pattern) {
    std::vector<std::u16string> names;
    for (const Found& f : FindAll(pattern))
      names.push_back(f.name);
    return names;
  }
  static DWORD ErrorOf(const std::u16string& pattern) {
    DWORD error = 0;
    EXPECT_TRUE(FindAll(pattern, &error).empty());
    return error;
  }
};

// The root and the program layer beneath it, with a folder they share.
class FindInLayersTest : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    WriteHostFile(root() / "Windows" / "Kestrovan.cfg", "12345");
    WriteHostFile(root() / "readme.TXT", "");
    WriteHostFile(root() / "notes.txt", "");
    stdfs::create_directories(root() / "My Documents");
    WriteHostFile(program() / "Windows" / "kestrovan.chm", "help");
    WriteHostFile(program() / "Windows" / "KESTROVAN.CFG", "hidden by the root's");
    stdfs::create_directories(program() / "Help");
    // Host entries no CE path can name.
    stdfs::create_directory_symlink("/etc", root() / "escape");
    WriteHostFile(root() / "back\\slash", "");
    WriteHostFile(root() / "colon:name", "");
    WriteHostFile(root() / "bad\xff", "");
  }
};

TEST_F(FindInLayersTest, PatternsMatchWithoutRegardToCase) {
  const struct {
    const char16_t* pattern;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"\\*", {u"Help", u"My Documents", u"notes.txt", u"readme.TXT", u"Windows"}},
      {u"*", {u"Help", u"My Documents", u"notes.txt", u"readme.TXT", u"Windows"}},
      {u"*.txt", {u"notes.txt", u"readme.TXT"}},
      {u"\\?????.txt", {u"notes.txt"}},
      {u"\\Win*", {u"Windows"}},
      {u"\\WINDOWS", {u"Windows"}},
      {u"\\*o*s", {u"My Documents", u"Windows"}},
      {u"\\Windows\\*", {u"Kestrovan.cfg", u"kestrovan.chm"}},
      {u"windows\\*.CFG", {u"Kestrovan.cfg"}},
      {u"\\Windows\\kestrovan.c?m", {u"kestrovan.chm"}},
      {u"\\Windows\\kestrovan.*", {u"Kestrovan.cfg", u"kestrovan.chm"}},
      {u"\\Windows\\kestrovan*.*", {u"Kestrovan.cfg", u"kestrovan.chm"}},
      {u"\\My Documents\\*.*", {}},
      {u"\\notes.*", {u"notes.txt"}},
      {u"\\notes.txt.*", {u"notes.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern));
    EXPECT_EQ(Names(c.pattern), c.names);
  }
}

TEST_F(FindInLayersTest, MissingFoldersAndNamesFailWithTheirErrors) {
  const struct {
    const char16_t* pattern;
    DWORD error;
  } cases[] = {
      {u"\\nothing*", ERROR_FILE_NOT_FOUND},       {u"\\Windows\\", ERROR_FILE_NOT_FOUND},
      {u"\\Windows\\*.exe", ERROR_FILE_NOT_FOUND}, {u"\\escape", ERROR_FILE_NOT_FOUND},
      {u"\\Missing\\*", ERROR_PATH_NOT_FOUND},     {u"\\notes.txt\\*", ERROR_PATH_NOT_FOUND},
      {u"\\escape\\*", ERROR_ACCESS_DENIED},       {u"\\W*\\*", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.pattern));
    EXPECT_EQ(ErrorOf(c.pattern), c.error);
  }
  const std::u16string tooLong = u"\\" + std::u16string(MAX_PATH, u'*');
  EXPECT_EQ(ErrorOf(tooLong), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  WIN32_FIND_DATAW data;
  EXPECT_EQ(FindFirstFileW(nullptr, &data), kInvalidHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FindFirstFileW(u"\\*", nullptr), kInvalidHandle);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FindInLayersTest, RecordsCarryAttributesSizesAndTimes) {
  // 2001-02-03 04:05:06.7 UTC.
  const timespec written[2] = {{981173106, 700000000}, {981173106, 700000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root() / "Windows" / "Kestrovan.cfg").c_str(), written, 0), 0);
  chmod((root() / "readme.TXT").c_str(), 0444);
  const std::uint64_t ticks = (981173106ull + 11644473600ull) * 10000000ull + 7000000ull;

  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\Windows\\Kestrovan.cfg", &data);
  ASSERT_NE(search, kInvalidHandle);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, static_cast<DWORD>(ticks));
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, static_cast<DWORD>(ticks >> 32));
  EXPECT_EQ(data.ftCreationTime.dwHighDateTime, static_cast<DWORD>(ticks >> 32));
  EXPECT_TRUE(FindClose(search));

  const std::vector<Found> found = FindAll(u"\\*");
  auto attributesOf = [&](const std::u16string& name) -> DWORD {
    for (const Found& f : found) {
      if (f.name == name) return f.attributes;
    }
    return INVALID_FILE_ATTRIBUTES;
  };
  EXPECT_EQ(attributesOf(u"Windows"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(attributesOf(u"Help"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(attributesOf(u"readme.TXT"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(FindAll(u"\\Windows\\*.chm").at(0).attributes,
            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
}

TEST_F(FindInLayersTest, ASearchIsASnapshot) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\*.txt", &data);
  ASSERT_NE(search, kInvalidHandle);
  WriteHostFile(root() / "later.txt", "");
  stdfs::remove(root() / "readme.TXT");
  ASSERT_TRUE(FindNextFileW(search, &data));
  EXPECT_EQ(std::u16string(data.cFileName), u"readme.TXT");
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_TRUE(FindClose(search));
}

// Host names equal but for case, made in both orders: the one listed is the one a path finds
// (the first in byte order), whatever order the host lists them in.
TEST_F(FindTest, OfNamesEqualButForCaseThePathsChoiceIsListed) {
  std::vector<std::u16string> expected;
  for (char i = '0'; i <= '7'; ++i) {
    const std::string lower = std::string("n") + i, upper = std::string("N") + i;
    WriteHostFile(root() / (i % 2 == 0 ? lower : upper), "");
    WriteHostFile(root() / (i % 2 == 0 ? upper : lower), "");
    expected.push_back(ToUtf16(upper));
  }
  EXPECT_EQ(Names(u"\\*"), expected);
}

constexpr const char* kOneCard =
    R"({"storageCards": [{"name": "Storage Card2", "totalBytes": 67108864,
                          "freeBytes": 16777216}]})";

TEST_F(FindTest, CardsAreTemporaryFoldersAfterTheRealEntries) {
  UseProfile(kOneCard);
  stdfs::create_directories(root() / "Storage Cards");
  // A real folder of a card's name is hidden by the card, and not searched below.
  WriteHostFile(root() / "storage card2" / "inside.txt", "");

  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\Storage Card*", &data);
  ASSERT_NE(search, kInvalidHandle);
  EXPECT_EQ(std::u16string(data.cFileName), u"Storage Cards");
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  ASSERT_TRUE(FindNextFileW(search, &data));
  EXPECT_EQ(std::u16string(data.cFileName), u"Storage Card2");
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);

  // The program's loop: the card is measured by the bare name the search gave.
  ULARGE_INTEGER toCaller, total, totalFree;
  ASSERT_TRUE(GetDiskFreeSpaceExW(data.cFileName, &toCaller, &total, &totalFree));
  EXPECT_EQ(total.QuadPart, 67108864u);
  EXPECT_EQ(totalFree.QuadPart, 16777216u);
  EXPECT_EQ(toCaller.QuadPart, 16777216u);

  // The end leaves the record as it was.
  WIN32_FIND_DATAW before;
  std::memset(&before, 0x5A, sizeof before);
  data = before;
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(std::memcmp(&data, &before, sizeof data), 0);
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));

  EXPECT_EQ(Names(u"*card?"), (std::vector<std::u16string>{u"Storage Cards", u"Storage Card2"}));
  EXPECT_EQ(ErrorOf(u"\\Storage Card2\\*"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ErrorOf(u"\\Windows\\Storage Card*"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FindTest, StaleAndForeignHandlesAreRefused) {
  WriteHostFile(root() / "a.txt", "");
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\*", &data);
  ASSERT_NE(search, kInvalidHandle);

  // CloseHandle does not end a search; FindClose does, once.
  EXPECT_FALSE(CloseHandle(search));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Search), 1u);
  EXPECT_FALSE(FindNextFileW(search, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(FindClose(search));
  EXPECT_FALSE(FindClose(search));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HANDLE file = CreateFileW(u"\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, kInvalidHandle);
  for (HANDLE foreign : {file, kInvalidHandle, static_cast<HANDLE>(nullptr)}) {
    EXPECT_FALSE(FindNextFileW(foreign, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(foreign));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FindTest, ClosedSearchesLeaveNoLiveHandles) {
  UseProfile(kOneCard);
  std::vector<HANDLE> searches;
  WIN32_FIND_DATAW data;
  for (int i = 0; i < 200; ++i) {
    searches.push_back(FindFirstFileW(u"\\*", &data));
    ASSERT_NE(searches.back(), kInvalidHandle);
  }
  EXPECT_EQ(platform_.handles.Live(HandleKind::Search), 200u);
  for (HANDLE search : searches)
    EXPECT_TRUE(FindClose(search));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Search), 0u);
  // A failed search holds nothing.
  EXPECT_EQ(FindFirstFileW(u"\\none", &data), kInvalidHandle);
  EXPECT_EQ(platform_.handles.Live(HandleKind::Search), 0u);
}

class DiskSpaceTest : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    UseProfile(R"({"storageCards": [
        {"name": "Storage Card", "totalBytes": 67108864, "freeBytes": 16777216,
         "freeToCallerBytes": 8388608},
        {"name": "Storage Card2"},
        {"name": "Big", "totalBytes": 8589934592, "freeBytes": 8589934591}],
      "store": {"storeSize": 33554432, "freeSize": 1048576}})");
    WriteHostFile(root() / "Windows" / "Kestrovan.cfg", "");
  }
  static constexpr std::uint64_t kUntouched = 0x5A5A5A5A5A5A5A5A;
  ULARGE_INTEGER toCaller{.QuadPart = kUntouched}, total{.QuadPart = kUntouched},
      totalFree{.QuadPart = kUntouched};
};

TEST_F(DiskSpaceTest, CardsAnswerForThemselvesAndFoldersForTheStore) {
  const struct {
    const char16_t* directory;
    std::uint64_t toCaller, total, totalFree;
  } cases[] = {
      {u"Storage Card", 8388608, 67108864, 16777216},
      {u"\\storage card\\", 8388608, 67108864, 16777216},
      {u"\\Storage Card\\Photos", 8388608, 67108864, 16777216},
      {u"Big", 8589934591, 8589934592, 8589934591},
      {nullptr, 1048576, 33554432, 1048576},
      {u"\\", 1048576, 33554432, 1048576},
      {u"", 1048576, 33554432, 1048576},
      {u"Windows", 1048576, 33554432, 1048576},
      {u"\\Windows\\", 1048576, 33554432, 1048576},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory != nullptr ? ToUtf8(c.directory) : "null");
    ASSERT_TRUE(GetDiskFreeSpaceExW(c.directory, &toCaller, &total, &totalFree)) << GetLastError();
    EXPECT_EQ(toCaller.QuadPart, c.toCaller);
    EXPECT_EQ(total.QuadPart, c.total);
    EXPECT_EQ(totalFree.QuadPart, c.totalFree);
  }
  // 2^33 bytes: the high part holds what the low part cannot.
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"Big", nullptr, &total, nullptr));
  EXPECT_EQ(total.HighPart, 2u);
  EXPECT_EQ(total.LowPart, 0u);
}

TEST_F(DiskSpaceTest, AnyOutputMayBeLeftOut) {
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"Storage Card", nullptr, nullptr, &totalFree));
  EXPECT_EQ(totalFree.QuadPart, 16777216u);
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"Storage Card", &toCaller, nullptr, nullptr));
  EXPECT_EQ(toCaller.QuadPart, 8388608u);
  EXPECT_EQ(total.QuadPart, kUntouched);
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\", nullptr, nullptr, nullptr));
}

TEST_F(DiskSpaceTest, UnmeasurableOrMissingVolumesFailAndTouchNothing) {
  const struct {
    const char16_t* directory;
    DWORD error;
  } cases[] = {
      {u"Storage Card2", ERROR_NOT_READY},
      {u"\\STORAGE CARD2\\", ERROR_NOT_READY},
      {u"\\Missing", ERROR_PATH_NOT_FOUND},
      {u"Windows\\Missing\\Deeper", ERROR_PATH_NOT_FOUND},
      {u"\\Windows\\Kestrovan.cfg", ERROR_DIRECTORY},
      {u"Storage Card3", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.directory));
    EXPECT_FALSE(GetDiskFreeSpaceExW(c.directory, &toCaller, &total, &totalFree));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(toCaller.QuadPart, kUntouched);
    EXPECT_EQ(total.QuadPart, kUntouched);
    EXPECT_EQ(totalFree.QuadPart, kUntouched);
  }
  // A device whose object store cannot be measured.
  UseProfile(R"({})");
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\Windows", &toCaller, &total, &totalFree));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  EXPECT_EQ(total.QuadPart, kUntouched);
}

}  // namespace
}  // namespace kv::kernel::testing
