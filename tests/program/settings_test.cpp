// The settings file across a run of the real program: what is read at start, what is
// written at the end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/program_harness.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"

namespace kv::test {
namespace {

constexpr char kConfig[] = "\\Windows\\Kestrovan.cfg";

std::vector<std::uint8_t> DefaultFile() {
  std::vector<std::uint8_t> f(84, 0);
  f[0] = 1;  // English
  for (int i : {8, 9, 10, 16, 17, 18})
    f[i] = 0xFF;  // white backgrounds
  return f;
}

std::vector<std::uint8_t> RunWith(const std::optional<std::vector<std::uint8_t>>& before,
                                  const StartOptions& options = {}, const char* path = kConfig) {
  ProgramHarness h;
  if (before) h.WriteDeviceFile(path, *before);
  h.Start(options);
  EXPECT_EQ(h.Finish(), 0);
  return h.ReadDeviceFile(path).value_or(std::vector<std::uint8_t>{});
}

TEST(SettingsFile, NoFileGivesTheDefaultsAndAnExitWritesThemIn84Bytes) {
  EXPECT_EQ(RunWith(std::nullopt), DefaultFile());
}

struct FileCase {
  const char* name;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

std::vector<std::uint8_t> Sequence(std::size_t n, int start) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<std::uint8_t>(start + i);
  return v;
}

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> v) {
  v.resize(84, 0);
  return v;
}

// A language byte of neither language comes back as English, a unit past MB as MB.
std::vector<std::uint8_t> AsSaved(std::vector<std::uint8_t> v) {
  if (v[0] != 2) v[0] = 1;
  if (v[1] > 2) v[1] = 2;
  return v;
}

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsFileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(SettingsFileCases, IsReadAsItStandsAndWrittenBackWhole) {
  EXPECT_EQ(RunWith(GetParam().before), GetParam().after) << GetParam().name;
}

// Czech, MB, reserved bytes 0xAB 0xCD, and four colours.
const std::vector<std::uint8_t> kTwentyBytes =
    Bytes({2,    2, 0xAB, 0xCD, 0x11, 0x22, 0x33, 0,    0x44, 0x55,
           0x66, 0, 0x77, 0x88, 0x99, 0,    0xAA, 0xBB, 0xCC, 0});

INSTANTIATE_TEST_SUITE_P(
    Contents, SettingsFileCases,
    ::testing::Values(
        // The settings come from the file, reserved bytes included; the custom colours are 0.
        FileCase{"exactly 20 bytes", kTwentyBytes, Padded(kTwentyBytes)},
        // Only the first 84 bytes count, and the rewrite is exactly 84.
        FileCase{"longer than 84", Sequence(100, 1), Sequence(84, 1)},
        // A short file fills its own length; the rest stays zero, values used as read but for
        // the language and the unit.
        FileCase{"7 bytes of garbage", Bytes({9, 7, 0xFF, 0xFF, 1, 2, 3}),
                 Padded(Bytes({1, 2, 0xFF, 0xFF, 1, 2, 3}))},
        FileCase{"empty", {}, AsSaved(std::vector<std::uint8_t>(84, 0))},
        FileCase{"84 bytes", Sequence(84, 100), AsSaved(Sequence(84, 100))}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& c : n) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return n;
    });

// A file that already holds what the exit would write is left as it is: not written again,
// flushed nor moved (its time and inode stay), while one whose language byte reads as English
// is replaced.
TEST(SettingsFile, AFileThatHoldsTheSettingsAlreadyIsLeftAlone) {
  for (bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same bytes" : "language byte 3");
    ProgramHarness h;
    std::vector<std::uint8_t> before = DefaultFile();
    if (!same) before[0] = 3;
    h.WriteDeviceFile(kConfig, before);
    const std::filesystem::path host = h.HostPath(kConfig);
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(host, long_ago);
    struct stat st {};
    ASSERT_EQ(stat(host.c_str(), &st), 0);
    h.Start();
    EXPECT_EQ(h.Finish(), 0);
    struct stat after {};
    ASSERT_EQ(stat(host.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == st.st_ino, same);
    EXPECT_EQ(std::filesystem::last_write_time(host) == long_ago, same);
    EXPECT_EQ(h.ReadDeviceFile(kConfig), DefaultFile());
  }
}

TEST(SettingsFile, AnExecutableInTheRootUsesTheRootFile) {
  StartOptions root;
  root.modulePath = u"\\kestrovan.exe";
  EXPECT_EQ(RunWith(kTwentyBytes, root, "\\Kestrovan.cfg"), Padded(kTwentyBytes));
}

TEST(SettingsFile, ASaveThatFailsPartWayLeavesThePreviousFileWhole) {
  ProgramHarness h;
  h.WriteDeviceFile(kConfig, kTwentyBytes);
  h.Start();
  // The card fills up after 50 more bytes: the 84-byte save cannot finish.
  h.platform().kernel->fs().SetWriteBudget(50);
  EXPECT_EQ(h.Finish(), 0);
  EXPECT_EQ(h.ReadDeviceFile(kConfig), kTwentyBytes);
  EXPECT_FALSE(h.ReadDeviceFile("\\Windows\\Kestrovan.cfg.tmp").has_value());
}

// Whatever holds the temporary file's first name (a folder, a link to a file outside the
// device, a file a crash left) neither stops the save nor is written through, and stays as it
// was; the save leaves no temporary file of its own.
TEST(SettingsFile, WhatHoldsTheTemporaryNameNeitherStopsTheSaveNorIsWrittenThrough) {
  const std::filesystem::path outside =
      std::filesystem::temp_directory_path() / ("kv-outside-" + std::to_string(getpid()));
  const struct {
    const char* name;
    void (*plant)(const std::filesystem::path& at, const std::filesystem::path& outside);
  } cases[] = {
      {"folder", [](const auto& at, const auto&) { std::filesystem::create_directory(at); }},
      {"link", [](const auto& at, const auto& out) { std::filesystem::create_symlink(out, at); }},
      {"stale file", [](const auto& at, const auto&) { std::ofstream(at) << "stale"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(outside) << "outside";
    ProgramHarness h;
    h.WriteDeviceFile(kConfig, kTwentyBytes);
    const std::filesystem::path planted = h.HostPath("\\Windows\\Kestrovan.cfg.tmp");
    c.plant(planted, outside);
    const auto before = std::filesystem::symlink_status(planted).type();
    h.Start();
    EXPECT_EQ(h.Finish(), 0);
    EXPECT_EQ(h.ReadDeviceFile(kConfig), Padded(kTwentyBytes));
    EXPECT_EQ(std::filesystem::symlink_status(planted).type(), before);
    std::ifstream kept(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "outside");
    for (const auto& entry : std::filesystem::directory_iterator(planted.parent_path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "Kestrovan.cfg" || entry.path() == planted) << name << " left behind";
    }
  }
  std::filesystem::remove(outside);
}

TEST(SettingsFile, AReadOnlyMediumStillRunsAndKeepsItsFile) {
  ProgramHarness h;
  h.WriteDeviceFile(kConfig, kTwentyBytes);
  h.Start();
  h.platform().kernel->fs().SetReadOnlyMedium(true);
  EXPECT_EQ(h.Finish(), 0);
  EXPECT_EQ(h.ReadDeviceFile(kConfig), kTwentyBytes);
}

// A file the user may not write (0444), nor read (000), is kept as it stands, as a direct
// write would have been refused: the save through a temporary file does not go round that.
// A file that may be written is replaced by one with its mode.
struct ModeCase {
  const char* name;
  std::filesystem::perms mode;
  bool kept;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsFileModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SettingsFileModes, AreKeptAndTheFileIsReplacedOnlyWhenWritable) {
  const ModeCase& c = GetParam();
  ProgramHarness h;
  h.WriteDeviceFile(kConfig, kTwentyBytes);
  std::filesystem::permissions(h.HostPath(kConfig), c.mode);
  h.Start();
  EXPECT_EQ(h.Finish(), 0);
  EXPECT_EQ(std::filesystem::status(h.HostPath(kConfig)).permissions(), c.mode);
  std::filesystem::permissions(h.HostPath(kConfig), std::filesystem::perms::owner_read);
  const auto after = h.ReadDeviceFile(kConfig);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->size(), c.kept ? 20u : 84u);
  EXPECT_FALSE(h.ReadDeviceFile("\\Windows\\Kestrovan.cfg.tmp").has_value());
}

using std::filesystem::perms;
INSTANTIATE_TEST_SUITE_P(
    Modes, SettingsFileModes,
    ::testing::Values(ModeCase{"read_only",
                               perms::owner_read | perms::group_read | perms::others_read, true},
                      ModeCase{"unreadable", perms::none, true},
                      ModeCase{"private", perms::owner_read | perms::owner_write, false},
                      ModeCase{"shared_with_the_group",
                               perms::owner_read | perms::owner_write | perms::group_read, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv::test
