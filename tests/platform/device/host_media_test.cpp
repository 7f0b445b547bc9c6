#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "device/host_device.h"

namespace kv {

void PrintTo(const StorageMedium& m, std::ostream* out) {
  *out << "{" << m.name << " at " << m.source << "}";
}

namespace {

namespace stdfs = std::filesystem;

// A fake /proc and /sys: the mount table is a mountinfo file, and /sys/dev/block links each
// device number to its folder under /sys/devices, as the kernel lays them out.
class HostMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (stdfs::temp_directory_path() / "kv-media-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    stdfs::create_directories(proc() / "self");
    stdfs::create_directories(sys() / "dev" / "block");
  }
  void TearDown() override { stdfs::remove_all(base_); }

  stdfs::path proc() const { return base_ / "proc"; }
  stdfs::path sys() const { return base_ / "sys"; }
  HostDevice Device() const {
    return HostDevice({}, {.procRoot = proc(), .sysRoot = sys(), .modules = KV_DEVICE_MODULES});
  }

  void WriteMountInfo(const std::string& text) const {
    std::ofstream(proc() / "self" / "mountinfo", std::ios::binary) << text;
  }

  // A block device at `devicePath` below /sys/devices. `bus` names the subsystem of the first
  // folder of the path (a USB root hub, an MMC card), empty for none; a partition's folder
  // sits in its disk's folder.
  void AddBlockDevice(const std::string& number, const std::string& devicePath,
                      const std::string& bus, bool partition, const std::string& removable) {
    const stdfs::path folder = sys() / "devices" / devicePath;
    stdfs::create_directories(folder);
    if (!bus.empty()) {
      const stdfs::path busFolder = sys() / "devices" / stdfs::path(devicePath).begin()->string();
      stdfs::create_directory_symlink(sys() / "bus" / bus, busFolder / "subsystem");
    }
    const stdfs::path disk = partition ? folder.parent_path() : folder;
    if (partition) std::ofstream(folder / "partition") << "1\n";
    std::ofstream(disk / "removable") << removable << "\n";
    stdfs::create_directory_symlink(stdfs::path("../../devices") / devicePath,
                                    sys() / "dev" / "block" / number);
  }

  stdfs::path base_;
};

TEST_F(HostMediaTest, RemovableMountsBecomeCardsInMountOrder) {
  AddBlockDevice("8:1", "pci0000:00/ata1/host0/block/sda/sda1", "", true, "0");
  AddBlockDevice("8:17", "usb1/1-2/1-2:1.0/host6/block/sdb/sdb1", "usb", true, "0");
  AddBlockDevice("179:1", "mmc0:aaaa/block/mmcblk0/mmcblk0p1", "mmc", true, "0");
  AddBlockDevice("8:33", "pci0000:00/ata3/host2/block/sdc/sdc1", "", true, "1");
  AddBlockDevice("8:48", "pci0000:00/ata4/host3/block/sdd/sdd1", "", true, "0");
  WriteMountInfo(
      "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "2 1 0:22 / /proc rw - proc proc rw\n"
      "3 1 0:23 / /media/ramdisk rw - tmpfs tmpfs rw\n"
      "4 1 8:17 / /mnt/stick rw,nosuid - vfat /dev/sdb1 rw\n"
      "this line is not a mount\n"
      "5 1 0:50 / /media/nfs rw - nfs4 server:/export rw\n"
      "6 1 0:51 / /run/media/me/share rw - cifs //server/share rw\n"
      "7 1 179:1 / /mnt/sd rw - exfat /dev/mmcblk0p1 rw\n"
      "8 1 8:17 / /media/me/stick-again rw - vfat /dev/sdb1 rw\n"
      "9 1 8:1 /home /media/me/home-bind rw - ext4 /dev/sda1 rw\n"
      "10 1 8:33 / /srv/zip rw - ext2 /dev/sdc1 rw\n"
      "11 x 8:99\n"
      "12 1 8:49 / /run/media/me/MY\\040BACKUP rw - ext4 /dev/sde1 rw\n"
      "13 1 8:48 / /data rw - ext4 /dev/sdd1 rw\n"
      // A card mounted over: by a tmpfs, then by another card.
      "14 1 8:50 / /media/me/under rw - ext4 /dev/sdf1 rw\n"
      "15 14 0:60 / /media/me/under rw - tmpfs tmpfs rw\n"
      "16 1 8:51 / /media/me/twice rw - ext4 /dev/sdg1 rw\n"
      "17 16 8:52 / /media/me/twice rw - ext4 /dev/sdh1 rw\n");

  const std::vector<StorageMedium> expected = {
      {"Storage Card", "/mnt/stick"},       {"Storage Card2", "/mnt/sd"},
      {"Storage Card3", "/srv/zip"},        {"Storage Card4", "/run/media/me/MY BACKUP"},
      {"Storage Card5", "/media/me/twice"},
  };
  EXPECT_EQ(Device().Media(), expected);
}

// A board that boots from its SD card: the card's partitions are the system, not storage
// cards; a USB stick is still one.
TEST_F(HostMediaTest, TheDiskTheSystemRunsFromIsNoCard) {
  AddBlockDevice("179:1", "mmc0:aaaa/block/mmcblk0/mmcblk0p1", "mmc", true, "0");
  AddBlockDevice("179:2", "mmc0:aaaa/block/mmcblk0/mmcblk0p2", "", true, "0");
  AddBlockDevice("8:1", "usb1/1-1/1-1:1.0/host0/block/sda/sda1", "usb", true, "1");
  WriteMountInfo(
      "1 0 179:2 / / rw - ext4 /dev/mmcblk0p2 rw\n"
      "2 1 179:1 / /boot/firmware rw - vfat /dev/mmcblk0p1 rw\n"
      "3 1 8:1 / /mnt/stick rw - vfat /dev/sda1 rw\n");
  const std::vector<StorageMedium> expected = {{"Storage Card", "/mnt/stick"}};
  EXPECT_EQ(Device().Media(), expected);
}

TEST_F(HostMediaTest, UnreadableTablesGiveNoMedia) {
  const struct {
    const char* name;
    void (*make)(const stdfs::path& file);
  } cases[] = {
      {"missing", [](const stdfs::path&) {}},
      {"a folder", [](const stdfs::path& file) { stdfs::create_directory(file); }},
      {"a pipe", [](const stdfs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"garbage",
       [](const stdfs::path& file) {
         std::ofstream(file, std::ios::binary) << std::string(5000, '\xff') << "\n - -\n";
       }},
      // The format is guessed from the first line; a table taken for another format counts
      // for nothing rather than for mounts with shifted fields.
      {"garbage first line",
       [](const stdfs::path& file) {
         std::ofstream(file) << "/dev/sdb1 /media/stick vfat rw 0 0\n"
                                "4 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const stdfs::path file = proc() / "self" / "mountinfo";
    stdfs::remove_all(file);
    c.make(file);
    EXPECT_EQ(Device().Media(), std::vector<StorageMedium>{});
  }
}

// Which mounts are cards is the media module's to say: a device without it (no folder named, a
// folder without the module, a file in its place that is no module) reports none, and keeps
// running.
TEST_F(HostMediaTest, WithoutTheMediaModuleThereAreNoCards) {
  WriteMountInfo(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 8:17 / /media/me/stick rw - vfat /dev/sdb1 rw\n");
  const stdfs::path impostor = base_ / "impostor";
  stdfs::create_directory(impostor);
  std::ofstream(impostor / "kestrovan-media.so") << "not a module\n";
  const struct {
    const char* name;
    std::string modules;
    std::size_t cards;
  } cases[] = {
      {"the module", KV_DEVICE_MODULES, 1},
      {"no folder", "", 0},
      {"a folder without it", base_.string(), 0},
      {"a file that is no module", impostor.string(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostDevice device({}, {.procRoot = proc(), .sysRoot = sys(), .modules = c.modules});
    EXPECT_EQ(device.Media().size(), c.cards);
    EXPECT_EQ(device.Media().size(), c.cards) << "asked again";
  }
}

TEST_F(HostMediaTest, SpaceIsMeasuredOnlyForMountedCards) {
  const stdfs::path card = base_ / "card";
  stdfs::create_directory(card);
  struct stat info {};
  ASSERT_EQ(stat(card.c_str(), &info), 0);
  const std::string number =
      std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
  AddBlockDevice(number, "usb2/2-1/block/sdx", "usb", false, "0");
  WriteMountInfo("1 0 " + number + " / " + card.string() + " rw - ext4 /dev/sdx rw\n" +
                 "2 0 8:80 / /media/gone rw - ext4 /dev/sdy rw\n");
  const HostDevice device = Device();
  ASSERT_EQ(device.Media().size(), 2u);

  struct statvfs expected {};
  ASSERT_EQ(statvfs(card.c_str(), &expected), 0);
  const std::optional<DiskSpace> space = device.MediumSpace({"Storage Card", card.string()});
  ASSERT_TRUE(space.has_value());
  EXPECT_EQ(space->total, expected.f_blocks * expected.f_frsize);
  EXPECT_LE(space->totalFree, space->total);
  EXPECT_LE(space->freeToCaller, space->totalFree);
  EXPECT_GT(space->total, 0u);

  // A listed card whose mount point is gone, and a folder that is no card's mount point.
  EXPECT_EQ(device.MediumSpace({"Storage Card2", "/media/gone"}), std::nullopt);
  EXPECT_EQ(device.MediumSpace({"Storage Card", base_.string()}), std::nullopt);
  // Once the card is removed, its mount point is not measured, though the folder remains.
  WriteMountInfo("");
  EXPECT_EQ(device.MediumSpace({"Storage Card", card.string()}), std::nullopt);
}

}  // namespace
}  // namespace kv
