#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "booted_kernel.h"
#include "windows.h"

namespace kv::kernel::testing {
namespace {

namespace stdfs = std::filesystem;

class FilesTest : public BootedKernel {
 protected:
  static HANDLE Open(const std::u16string& path, DWORD access, DWORD disposition, DWORD share = 0) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }

  // Writes a whole file through the API.
  static void Put(const std::u16string& path, const std::string& content) {
    HANDLE h = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, kInvalidHandle) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    ASSERT_EQ(written, content.size());
    ASSERT_TRUE(CloseHandle(h));
  }

  // Reads a whole file through the API; "<error N>" when it cannot be opened.
  static std::string Get(const std::u16string& path) {
    HANDLE h = Open(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    if (h == kInvalidHandle) return "<error " + std::to_string(GetLastError()) + ">";
    std::string content;
    char buffer[7];  // small, so reading takes several calls
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
      content.append(buffer, got);
    CloseHandle(h);
    return content;
  }

  // Every host entry below the test's folder, outside the root and the program layer.
  std::vector<std::string> EntriesOutsideLayers() const {
    std::vector<std::string> found;
    for (const auto& e : stdfs::recursive_directory_iterator(base_)) {
      std::string relative = e.path().lexically_relative(base_).string();
      if (relative.rfind("root", 0) != 0 && relative.rfind("program", 0) != 0 &&
          relative.rfind("run", 0) != 0)
        found.push_back(relative);
    }
    return found;
  }
};

struct DispositionCase {
  DWORD disposition;
  bool existsBefore;
  bool opens;
  DWORD error;
  const char* contentAfter;  // of the file once the handle is closed; null: no file
};

TEST_F(FilesTest, DispositionsOpenCreateAndTruncateWithTheirLastErrors) {
  const DispositionCase cases[] = {
      {CREATE_NEW, false, true, 0, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, 0, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, 0, "old"},
      {OPEN_ALWAYS, false, true, 0, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, 0, ""},
  };
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "disposition " << c.disposition << " on "
                                      << (c.existsBefore ? "an existing" : "a missing") << " file");
    stdfs::remove(root() / "f.txt");
    if (c.existsBefore) WriteHostFile(root() / "f.txt", "old");
    SetLastError(12345);
    HANDLE h = Open(u"\\f.txt", GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(GetLastError(), c.error);
    ASSERT_EQ(h != kInvalidHandle, c.opens);
    if (h != kInvalidHandle) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (c.contentAfter == nullptr) {
      EXPECT_FALSE(stdfs::exists(root() / "f.txt"));
    } else {
      EXPECT_EQ(ReadHostFile(root() / "f.txt"), c.contentAfter);
    }
  }
}

TEST_F(FilesTest, MissingFolderAndBadArgumentsFailCleanly) {
  for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS}) {
    EXPECT_EQ(Open(u"\\NoSuchFolder\\f.txt", GENERIC_WRITE, disposition), kInvalidHandle);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND) << disposition;
  }
  EXPECT_EQ(Open(u"\\f.txt", GENERIC_WRITE, 0), kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Open(u"\\f.txt", GENERIC_READ, TRUNCATE_EXISTING), kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A folder is not a file.
  ASSERT_TRUE(CreateDirectoryW(u"\\Folder", nullptr));
  EXPECT_EQ(Open(u"\\Folder", GENERIC_READ, OPEN_EXISTING), kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, ReadsAndWritesThroughHandles) {
  HANDLE h = Open(u"\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, kInvalidHandle);
  DWORD done = 99;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &done, nullptr));
  EXPECT_EQ(done, 11u);
  EXPECT_TRUE(FlushFileBuffers(h));
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(GetLastError(), 0u);
  // The handle's position is at the end: reading there succeeds with nothing.
  char buffer[32] = {};
  done = 99;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u);
  ASSERT_TRUE(CloseHandle(h));

  h = Open(u"\\data.bin", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, kInvalidHandle);
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "hello world");
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(Get(u"\\data.bin"), "hello world");
}

TEST_F(FilesTest, HandleAccessAndArgumentsAreChecked) {
  Put(u"\\f.txt", "abc");
  HANDLE reader = Open(u"\\f.txt", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
  HANDLE writer =
      Open(u"\\f.txt", GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(reader, kInvalidHandle);
  ASSERT_NE(writer, kInvalidHandle);
  char buffer[4];
  DWORD done = 0;
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(writer, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FlushFileBuffers(reader));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(reader, buffer, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(ReadFile(reader, nullptr, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WriteFile(writer, nullptr, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(platform_.handles.Live(HandleKind::File), 2u);

  ASSERT_TRUE(CloseHandle(reader));
  ASSERT_TRUE(CloseHandle(writer));
  EXPECT_EQ(platform_.handles.Live(HandleKind::File), 0u);
  // A closed handle is stale, and so is anything that never was one.
  for (HANDLE stale : {reader, kInvalidHandle, static_cast<HANDLE>(nullptr)}) {
    EXPECT_FALSE(ReadFile(stale, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(stale, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(stale));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

struct SharingCase {
  DWORD firstAccess, firstShare, secondAccess, secondShare;
  bool secondOpens;
};

TEST_F(FilesTest, SharingModesOfOpenHandlesAreEnforced) {
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE;
  constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  const SharingCase cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},  // the first does not share writing
      {R, SR | SW, W, SR | SW, true},
      {R, SR | SW, R, SW, false},  // the second does not share the first's reading
      {W, 0, R, SR | SW, false},
      {W, SR | SW, W, SR | SW, true},
      {0, 0, R | W, 0, true},  // a handle for attributes only conflicts with nothing
  };
  Put(u"\\shared.txt", "keep");
  for (const SharingCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare
                                      << " then " << c.secondAccess << "/" << c.secondShare);
    HANDLE first = Open(u"\\shared.txt", c.firstAccess, OPEN_EXISTING, c.firstShare);
    ASSERT_NE(first, kInvalidHandle);
    HANDLE second = Open(u"\\SHARED.txt", c.secondAccess, OPEN_EXISTING, c.secondShare);
    EXPECT_EQ(second != kInvalidHandle, c.secondOpens);
    if (second != kInvalidHandle) {
      CloseHandle(second);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(first);
  }
  // A refused CREATE_ALWAYS leaves the file as it was; once the other handle is closed it
  // goes through.
  HANDLE holder = Open(u"\\shared.txt", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  EXPECT_EQ(Open(u"\\shared.txt", GENERIC_WRITE, CREATE_ALWAYS), kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadHostFile(root() / "shared.txt"), "keep");
  CloseHandle(holder);
  HANDLE replaced = Open(u"\\shared.txt", GENERIC_WRITE, CREATE_ALWAYS);
  EXPECT_NE(replaced, kInvalidHandle);
  CloseHandle(replaced);
  EXPECT_EQ(ReadHostFile(root() / "shared.txt"), "");
}

TEST_F(FilesTest, AFullCardWritesWhatFitsThenFailsWithDiskFull) {
  HANDLE h = Open(u"\\log.txt", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, kInvalidHandle);
  fs().SetWriteBudget(10);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(h, "123456", 6, &done, nullptr));
  EXPECT_EQ(done, 6u);
  EXPECT_FALSE(WriteFile(h, "abcdef", 6, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(done, 4u);
  EXPECT_FALSE(WriteFile(h, "z", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(WriteFile(h, "", 0, &done, nullptr));  // writing nothing always fits
  fs().SetWriteBudget(std::nullopt);
  EXPECT_TRUE(WriteFile(h, "!", 1, &done, nullptr));
  CloseHandle(h);
  EXPECT_EQ(ReadHostFile(root() / "log.txt"), "123456abcd!");
}

TEST_F(FilesTest, AReadOnlyMediumRefusesEveryChangeButReads) {
  Put(u"\\f.txt", "abc");
  ASSERT_TRUE(CreateDirectoryW(u"\\Folder", nullptr));
  fs().SetReadOnlyMedium(true);
  for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS}) {
    EXPECT_EQ(Open(u"\\new.txt", GENERIC_WRITE, disposition), kInvalidHandle);
    EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT) << disposition;
  }
  EXPECT_EQ(Open(u"\\f.txt", GENERIC_WRITE, OPEN_EXISTING), kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
  EXPECT_FALSE(DeleteFileW(u"\\f.txt"));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
  EXPECT_FALSE(MoveFileW(u"\\f.txt", u"\\g.txt"));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
  EXPECT_FALSE(CreateDirectoryW(u"\\Other", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
  EXPECT_FALSE(CreateDirectoryW(u"\\Folder\\Sub", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
  EXPECT_EQ(Get(u"\\f.txt"), "abc");
  EXPECT_FALSE(stdfs::exists(root() / "new.txt"));
}

struct BadPathCase {
  std::u16string path;
  DWORD error;
};

TEST_F(FilesTest, NoPathReachesOutsideTheRoot) {
  const BadPathCase cases[] = {
      {u"\\..\\escaped.txt", ERROR_INVALID_NAME},
      {u"\\a\\..\\..\\escaped.txt", ERROR_INVALID_NAME},
      {u"\\.\\f.txt", ERROR_INVALID_NAME},
      {u"\\\\f.txt", ERROR_INVALID_NAME},
      {u"\\a\\\\f.txt", ERROR_INVALID_NAME},
      {u"escaped.txt", ERROR_PATH_NOT_FOUND},
      {u"", ERROR_PATH_NOT_FOUND},
      {u"\\a/../../escaped.txt", ERROR_INVALID_NAME},
      {u"\\C:escaped.txt", ERROR_INVALID_NAME},
      {u"\\a<b", ERROR_INVALID_NAME},
      {u"\\a>b", ERROR_INVALID_NAME},
      {u"\\a\"b", ERROR_INVALID_NAME},
      {u"\\a|b", ERROR_INVALID_NAME},
      {u"\\a?b", ERROR_INVALID_NAME},
      {u"\\a*b", ERROR_INVALID_NAME},
      {u"\\a\tb", ERROR_INVALID_NAME},
      {std::u16string(u"\\a") + char16_t(0xD800) + u"b", ERROR_INVALID_NAME},
      {u"\\" + std::u16string(300, u'n'), ERROR_PATH_NOT_FOUND},
  };
  ASSERT_TRUE(CreateDirectoryW(u"\\a", nullptr));
  for (const BadPathCase& c : cases) {
    SCOPED_TRACE(kv::ToUtf8(c.path));
    EXPECT_EQ(Open(c.path, GENERIC_WRITE, CREATE_ALWAYS), kInvalidHandle);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(CreateDirectoryW(c.path.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(GetFileAttributesW(c.path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(EntriesOutsideLayers(), std::vector<std::string>{});
}

TEST_F(FilesTest, HostLinksInsideTheRootAreNeverFollowed) {
  WriteHostFile(base_ / "outside" / "secret.txt", "secret");
  stdfs::create_directories(root());
  stdfs::create_directory_symlink(base_ / "outside", root() / "linkdir");
  stdfs::create_symlink(base_ / "outside" / "secret.txt", root() / "link.txt");
  stdfs::create_symlink(base_ / "outside" / "planted.txt", root() / "dangling.txt");

  EXPECT_EQ(Get(u"\\linkdir\\secret.txt"), "<error 5>");
  EXPECT_EQ(Get(u"\\link.txt"), "<error 5>");
  EXPECT_EQ(Get(u"\\LINK.TXT"), "<error 5>");
  for (const char16_t* path : {u"\\link.txt", u"\\dangling.txt", u"\\linkdir\\new.txt"}) {
    SCOPED_TRACE(kv::ToUtf8(path));
    EXPECT_EQ(Open(path, GENERIC_WRITE, CREATE_ALWAYS), kInvalidHandle);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(path));
  }
  EXPECT_FALSE(MoveFileExW(u"\\link.txt", u"\\moved.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetFileAttributesW(u"\\linkdir"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(fs().HostPath(u"\\link.txt").has_value());

  EXPECT_EQ(ReadHostFile(base_ / "outside" / "secret.txt"), "secret");
  EXPECT_FALSE(stdfs::exists(base_ / "outside" / "planted.txt"));
  EXPECT_FALSE(stdfs::exists(base_ / "outside" / "new.txt"));
  EXPECT_TRUE(stdfs::is_symlink(root() / "link.txt"));
}

TEST_F(FilesTest, NamesMatchWithoutCaseAndKeepTheirSpelling) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Windows", nullptr));
  Put(u"\\Windows\\Kestrovan.cfg", "settings");
  Put(u"\\Čeština.txt", "text");
  EXPECT_EQ(Get(u"\\WINDOWS\\kestrovan.CFG"), "settings");
  EXPECT_EQ(Get(u"\\čEŠTINA.TXT"), "text");
  // Replacing through another spelling replaces the same file, which keeps its name.
  Put(u"\\windows\\KESTROVAN.CFG", "new");
  EXPECT_EQ(ReadHostFile(root() / "Windows" / "Kestrovan.cfg"), "new");
  EXPECT_FALSE(CreateDirectoryW(u"\\WINDOWS", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  std::vector<std::string> names;
  for (const auto& e : stdfs::recursive_directory_iterator(root()))
    names.push_back(e.path().lexically_relative(root()).string());
  std::sort(names.begin(), names.end());
  // Besides the device's files, the root holds only its guard file (the named mutexes).
  EXPECT_EQ(names, (std::vector<std::string>{"Windows", "Windows/Kestrovan.cfg",
                                             "kestrovan:mutexes", "Čeština.txt"}));
  // A trailing separator names the folder.
  EXPECT_EQ(GetFileAttributesW(u"\\windows\\"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesTest, TheProgramLayerIsReadBelowTheRootAndNeverChanged) {
  WriteHostFile(program() / "Windows" / "Help.htm", "program help");
  EXPECT_EQ(Get(u"\\windows\\help.htm"), "program help");
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\Help.htm"),
            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesW(u"\\Windows"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(fs().HostPath(u"\\Windows\\Help.htm"),
            (stdfs::canonical(program()) / "Windows" / "Help.htm").string());

  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(Open(u"\\Windows\\Help.htm", GENERIC_WRITE, disposition), kInvalidHandle);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << disposition;
  }
  EXPECT_FALSE(DeleteFileW(u"\\Windows\\Help.htm"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(MoveFileW(u"\\Windows\\Help.htm", u"\\Windows\\Other.htm"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A file created over it in the root hides it; the folder is made in the root on the way.
  HANDLE h = Open(u"\\Windows\\help.htm", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, kInvalidHandle);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  DWORD done = 0;
  WriteFile(h, "mine", 4, &done, nullptr);
  CloseHandle(h);
  EXPECT_EQ(Get(u"\\Windows\\Help.htm"), "mine");
  EXPECT_EQ(ReadHostFile(root() / "Windows" / "Help.htm"), "mine");
  EXPECT_EQ(ReadHostFile(program() / "Windows" / "Help.htm"), "program help");
  EXPECT_EQ(GetFileAttributesW(u"\\Windows\\Help.htm"), FILE_ATTRIBUTE_ARCHIVE);

  // Deleting the root's copy uncovers the program's again.
  EXPECT_TRUE(DeleteFileW(u"\\Windows\\Help.htm"));
  EXPECT_EQ(Get(u"\\Windows\\Help.htm"), "program help");
}

TEST_F(FilesTest, NewFilesGoIntoProgramFoldersThroughTheRoot) {
  WriteHostFile(program() / "Windows" / "Docs" / "Help.htm", "program help");
  Put(u"\\windows\\docs\\Notes.txt", "notes");
  EXPECT_EQ(ReadHostFile(root() / "Windows" / "Docs" / "Notes.txt"), "notes");
  // The two layers' folders merge.
  EXPECT_EQ(Get(u"\\Windows\\Docs\\Help.htm"), "program help");
  EXPECT_FALSE(stdfs::exists(program() / "Windows" / "Docs" / "Notes.txt"));
  ASSERT_TRUE(CreateDirectoryW(u"\\Windows\\Docs\\Sub", nullptr));
  EXPECT_TRUE(stdfs::is_directory(root() / "Windows" / "Docs" / "Sub"));
}

TEST_F(FilesTest, MoveReplacesOnlyWhenAskedAndAtomically) {
  Put(u"\\settings.tmp", "new");
  Put(u"\\settings.cfg", "old");
  EXPECT_FALSE(MoveFileW(u"\\settings.tmp", u"\\SETTINGS.CFG"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(MoveFileExW(u"\\settings.tmp", u"\\settings.cfg", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Get(u"\\settings.cfg"), "old");

  EXPECT_TRUE(MoveFileExW(u"\\settings.tmp", u"\\SETTINGS.CFG", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadHostFile(root() / "settings.cfg"), "new");
  EXPECT_FALSE(stdfs::exists(root() / "settings.tmp"));

  EXPECT_FALSE(MoveFileW(u"\\missing.txt", u"\\other.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileW(u"\\settings.cfg", u"\\NoFolder\\x.cfg"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A folder is never replaced.
  ASSERT_TRUE(CreateDirectoryW(u"\\Folder", nullptr));
  EXPECT_FALSE(MoveFileExW(u"\\settings.cfg", u"\\folder", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A new spelling of the same name renames in place; files and folders move.
  EXPECT_TRUE(MoveFileW(u"\\settings.cfg", u"\\Settings.CFG"));
  EXPECT_TRUE(stdfs::exists(root() / "Settings.CFG"));
  EXPECT_FALSE(stdfs::exists(root() / "settings.cfg"));
  EXPECT_TRUE(MoveFileW(u"\\Settings.cfg", u"\\Folder\\kept.cfg"));
  EXPECT_TRUE(MoveFileW(u"\\Folder", u"\\Renamed"));
  EXPECT_EQ(Get(u"\\renamed\\KEPT.cfg"), "new");
}

TEST_F(FilesTest, PathQueriesAnswerForFilesAndFolders) {
  EXPECT_EQ(GetFileAttributesW(u"\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"\\nothing.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"\\nothing\\x.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  Put(u"\\f.txt", "abc");
  EXPECT_EQ(GetFileAttributesW(u"\\f.txt"), FILE_ATTRIBUTE_ARCHIVE);
  chmod((root() / "f.txt").c_str(), 0444);
  EXPECT_EQ(GetFileAttributesW(u"\\f.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  // A file is no folder to go through.
  EXPECT_EQ(GetFileAttributesW(u"\\f.txt\\x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  EXPECT_FALSE(CreateDirectoryW(u"\\a\\b", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CreateDirectoryW(u"\\", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(DeleteFileW(u"\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(u"\\nothing.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(fs().Exists(u"\\F.TXT"));
  EXPECT_FALSE(fs().Exists(u"\\g.txt"));
  EXPECT_EQ(fs().HostPath(u"\\F.txt"), (stdfs::canonical(root()) / "f.txt").string());
  EXPECT_EQ(fs().HostPath(u"\\"), stdfs::canonical(root()).string());
  EXPECT_FALSE(fs().HostPath(u"\\g.txt").has_value());
  EXPECT_TRUE(DeleteFileW(u"\\F.txt"));
  EXPECT_FALSE(stdfs::exists(root() / "f.txt"));
}

TEST(FileSystemTest, CreatesTheRootWithItsParents) {
  std::string pattern = (stdfs::temp_directory_path() / "kv-fs-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  KernelOptions options;
  options.rootDir = pattern + "/a/b/root";
  FileSystem fs(options);
  EXPECT_TRUE(stdfs::is_directory(options.rootDir));
  EXPECT_EQ(fs.rootRealPath(), stdfs::canonical(options.rootDir).string());

  options.programLayerDir = pattern + "/missing";
  EXPECT_THROW(FileSystem{options}, std::system_error);
  stdfs::remove_all(pattern);
}

}  // namespace
}  // namespace kv::kernel::testing
