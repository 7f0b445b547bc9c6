// A saved profile goes where its name points: a file is replaced whole keeping its mode, a
// link's target is replaced and the link kept, a pipe, a terminal and "-" are written to, and
// folders, sockets and devices are refused untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/profile_device.h"
#include "base/output_file.h"
#include "host/profile_save.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kv-out-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    device_.name = "Pocket";
  }
  void TearDown() override { fs::remove_all(folder_); }

  bool Save(const fs::path& path, std::string& error) const {
    return SaveProfile(ProfileDevice(device_), folder_.string(), path.string(), error);
  }
  bool Save(const fs::path& path) const {
    std::string error;
    const bool saved = Save(path, error);
    EXPECT_TRUE(saved) << error;
    return saved;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool IsTheProfile(const std::string& text) const {
    try {
      return ParseProfile(text) == device_;
    } catch (const std::exception&) {
      return false;
    }
  }
  static mode_t Mode(const fs::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
  Profile device_;
};

TEST_F(OutputFileTest, AFileIsReplacedWholeKeepingItsMode) {
  const fs::path path = folder_ / "private.json";
  std::ofstream(path) << "old";
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(Save(path));
  EXPECT_TRUE(IsTheProfile(Read(path)));
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Entries(), 1u) << "a temporary file was left behind";

  // A new name is made with the usual mode for a new file.
  const mode_t mask = umask(022);
  ASSERT_TRUE(Save(folder_ / "new.json"));
  umask(mask);
  EXPECT_EQ(Mode(folder_ / "new.json"), 0644u);
}

TEST_F(OutputFileTest, ALinksTargetIsReplacedAndTheLinkKept) {
  std::ofstream(folder_ / "real.json") << "old";
  ASSERT_EQ(chmod((folder_ / "real.json").c_str(), 0640), 0);
  fs::create_symlink("real.json", folder_ / "link.json");
  ASSERT_TRUE(Save(folder_ / "link.json"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.json"));
  EXPECT_EQ(fs::read_symlink(folder_ / "link.json"), "real.json");
  EXPECT_TRUE(IsTheProfile(Read(folder_ / "real.json")));
  EXPECT_EQ(Mode(folder_ / "real.json"), 0640u);

  // A link to a name not made yet makes it, through a chain of links.
  fs::create_symlink("later.json", folder_ / "next.json");
  fs::create_symlink("next.json", folder_ / "first.json");
  ASSERT_TRUE(Save(folder_ / "first.json"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "first.json"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / "later.json")));
  EXPECT_TRUE(IsTheProfile(Read(folder_ / "later.json")));
}

// What has been written to the descriptor, without waiting for more.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

TEST_F(OutputFileTest, APipeATerminalAndStandardOutputAreWrittenTo) {
  // Each is read here at its other end, opened first, so that the save needs to wait for no one.
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(Save(fifo));
  EXPECT_TRUE(IsTheProfile(Drain(reader)));
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A pseudo-terminal, which puts a return before each newline.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  ASSERT_TRUE(Save(ptsname(master)));
  std::string shown = Drain(master);
  close(master);
  std::erase(shown, '\r');
  EXPECT_TRUE(IsTheProfile(shown)) << shown;

  // "-" is standard output, whatever it is (a file here).
  const fs::path captured = folder_ / "stdout";
  const int saved = dup(STDOUT_FILENO);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  fflush(stdout);
  dup2(file, STDOUT_FILENO);
  std::string error;
  const bool written = Save("-", error);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  EXPECT_TRUE(written) << error;
  EXPECT_TRUE(IsTheProfile(Read(captured)));
}

TEST_F(OutputFileTest, AFolderASocketOrADeviceIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* name;
    const char* why;
  };
  fs::create_directory(folder_ / "folder.json");
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (folder_ / "socket.json").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<Case> cases = {{"folder.json", "it is a folder"}, {"socket.json", "it is a socket"}};
  // Devices of this folder's own, where this process may make them: a copy of /dev/full and
  // a block device.
  if (mknod((folder_ / "full.json").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
      mknod((folder_ / "disk.json").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) {
    cases.push_back({"full.json", "it is a device, not a file"});
    cases.push_back({"disk.json", "it is a device, not a file"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder_ / c.name;
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    std::string error;
    EXPECT_FALSE(Save(path, error));
    EXPECT_EQ(error, "cannot write " + path.string() + ": " + c.why);
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
  }
  close(listener);
  EXPECT_EQ(Entries(), cases.size()) << "a temporary file was left behind";
}

TEST_F(OutputFileTest, AnUnwritablePlaceSaysWhy) {
  std::string error;
  EXPECT_FALSE(WriteOutputFile((folder_ / "missing" / "dump.json").string(), "{}", error));
  EXPECT_EQ(error, "cannot write " + (folder_ / "missing" / "dump.json").string() +
                       ": No such file or directory");
  std::ofstream(folder_ / "file") << "";
  EXPECT_FALSE(WriteOutputFile((folder_ / "file" / "dump.json").string(), "{}", error));
  EXPECT_EQ(error,
            "cannot write " + (folder_ / "file" / "dump.json").string() + ": Not a directory");
}

}  // namespace
}  // namespace kv
