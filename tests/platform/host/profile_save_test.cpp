// Saving a device's profile to a file, and finding the data folder and its profiles.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "device/profile_device.h"
#include "host/data_dir.h"
#include "host/profile_save.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class ProfileSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kv-save-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
};

TEST_F(ProfileSaveTest, WritesAProfileThatLoadsBack) {
  Profile profile;
  profile.name = "Pocket";
  profile.store = StoreFacts{100, 50};
  const ProfileDevice device(profile);
  const fs::path path = folder_ / "pocket.json";
  std::string error;
  ASSERT_TRUE(SaveProfile(device, (folder_ / "root-not-made-yet").string(), path.string(), error))
      << error;
  EXPECT_EQ(ParseProfile(Read(path)), profile);
  EXPECT_FALSE(fs::exists(folder_ / "root-not-made-yet")) << "saving created the device root";
  EXPECT_EQ(Entries(), 1u) << "a temporary file was left behind";
}

// A build server runs tens of thousands of processes; its profile must save and replay.
TEST_F(ProfileSaveTest, ABusyHostsThirtyThousandProcessesAreSavedAndReplayed) {
  Profile busy;
  for (std::uint32_t i = 0; i < 30000; ++i) {
    busy.processes.push_back(
        {{1000 + 3 * i, 1 + i % 7, "cc1plus-" + std::to_string(i % 97), {.startTime = i}}, false});
  }
  const ProfileDevice device(busy);
  const fs::path path = folder_ / "busy.json";
  std::string error;
  ASSERT_TRUE(SaveProfile(device, folder_.string(), path.string(), error)) << error;
  const auto replayed = MakeProfileDeviceFromFile(path.string());
  EXPECT_EQ(replayed->Processes().processes, device.Processes().processes);
}

TEST_F(ProfileSaveTest, AFailureLeavesTheOldFileAndNoLitter) {
  const fs::path path = folder_ / "kept.json";
  std::ofstream(path) << "old";
  std::string error;

  // A fact no profile can hold (a screen wider than 4096) is refused before anything is
  // written.
  Profile wide;
  wide.screen.width = 5000;
  EXPECT_FALSE(SaveProfile(ProfileDevice(wide), folder_.string(), path.string(), error));
  EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
  EXPECT_EQ(Read(path), "old");

  // A target that cannot be replaced: a folder, or a place in a missing folder.
  fs::create_directory(folder_ / "folder.json");
  for (const fs::path& target : {folder_ / "folder.json", folder_ / "missing" / "p.json"}) {
    SCOPED_TRACE(target.string());
    error.clear();
    EXPECT_FALSE(SaveProfile(ProfileDevice(Profile{}), folder_.string(), target.string(), error));
    EXPECT_NE(error.find("cannot write " + target.string()), std::string::npos) << error;
  }
  EXPECT_EQ(Entries(), 2u) << "a temporary file was left behind";
  EXPECT_EQ(Read(path), "old");
}

TEST_F(ProfileSaveTest, DataFolderIsBesideTheExecutableOrAboveIt) {
  // An unpacked package: prefix/bin/kestrovan, prefix/share/kestrovan.
  fs::create_directories(folder_ / "usr/bin");
  std::ofstream(folder_ / "usr/bin/kestrovan") << "";
  fs::create_directories(folder_ / "usr/share/kestrovan");
  EXPECT_EQ(DataDirFor(folder_ / "usr/bin/kestrovan"), folder_ / "usr/share/kestrovan");
  // A build tree: build/kestrovan with build/share/kestrovan.
  fs::create_directories(folder_ / "usr/bin/share/kestrovan");
  EXPECT_EQ(DataDirFor(folder_ / "usr/bin/kestrovan"), folder_ / "usr/bin/share/kestrovan");
}

// A copy of the executable in a shared place must not take data someone else put beside it:
// a folder (or its parent) that others may write in, or that belongs to another user.
TEST_F(ProfileSaveTest, ADataFolderOthersMayChangeIsPassedOver) {
  const fs::path exe = folder_ / "usr/bin/kestrovan";
  fs::create_directories(exe.parent_path());
  std::ofstream(exe) << "";
  fs::create_directories(folder_ / "usr/share/kestrovan");
  const fs::path beside = folder_ / "usr/bin/share/kestrovan";
  fs::create_directories(beside);
  for (const fs::path& open : {beside, beside.parent_path()}) {
    SCOPED_TRACE(open.string());
    fs::permissions(open, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(DataDirFor(exe), folder_ / "usr/share/kestrovan");
    fs::permissions(open, fs::perms::others_write, fs::perm_options::remove);
  }
  EXPECT_EQ(DataDirFor(exe), beside);
  // Another user's folder; only root can make one here.
  if (chown(beside.c_str(), 65534, 65534) == 0) {
    EXPECT_EQ(DataDirFor(exe), folder_ / "usr/share/kestrovan");
  }
}

// The bridge module is loaded and run: its folder is chosen by the same rule.
TEST_F(ProfileSaveTest, TheBridgeModulesFolderIsChosenAsTheDataFolderIs) {
  const fs::path exe = folder_ / "usr/bin/kestrovan";
  fs::create_directories(exe.parent_path());
  std::ofstream(exe) << "";
  const fs::path installed = folder_ / "usr/lib/kestrovan/accessibility";
  const fs::path beside = folder_ / "usr/bin/lib/kestrovan/accessibility";
  fs::create_directories(installed);
  fs::create_directories(beside);
  EXPECT_EQ(AccessBridgeDirFor(exe), beside);
  fs::permissions(beside, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(AccessBridgeDirFor(exe), installed) << "a planted module is never loaded";
}

TEST(ProfilePath, NamesShippedProfilesAndTakesPathsAsTheyAre) {
  EXPECT_EQ(ProfilePath("mine.json"), fs::path("mine.json"));
  EXPECT_EQ(ProfilePath("./handheld"), fs::path("./handheld"));
  // This test runs from the build tree, whose data folder holds the shipped profiles.
  const fs::path shipped = ProfilePath("handheld");
  EXPECT_EQ(shipped, DataDir() / "profiles" / "handheld.json");
  EXPECT_TRUE(fs::is_regular_file(shipped)) << shipped;
  for (const char* unknown : {"nosuch", "..", "", "hand held"}) {
    SCOPED_TRACE(unknown);
    try {
      ProfilePath(unknown);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find((DataDir() / "profiles").string()), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace kv
