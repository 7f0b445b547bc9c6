// The host's storage cards from an arbitrary mount table. The table must never crash the reader
// or make it read outside the sysfs tree, and the cards it yields must be named in order, each
// for a distinct absolute mount point.
//
// Input: the mountinfo text. A small sysfs tree made once holds a USB stick partition (8:17), a
// disk that says it is removable (8:32) and a fixed disk (8:1), so that lines naming them reach
// the device checks.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "device/host_device.h"

namespace {

namespace stdfs = std::filesystem;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void AddDevice(const stdfs::path& sys, const std::string& number, const std::string& path) {
  stdfs::create_directories(sys / "devices" / path);
  stdfs::create_directory_symlink(stdfs::path("../../devices") / path,
                                  sys / "dev" / "block" / number);
}

// The fake /proc and /sys, made on first use and removed when the run ends.
class Tree {
 public:
  Tree() {
    std::string pattern = (stdfs::temp_directory_path() / "kv-media-fuzz-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr);
    base_ = pattern;
    const stdfs::path sys = base_ / "sys";
    stdfs::create_directories(base_ / "proc" / "self");
    stdfs::create_directories(sys / "dev" / "block");
    AddDevice(sys, "8:1", "pci0/ata1/block/sda/sda1");
    AddDevice(sys, "8:17", "usb1/1-1/block/sdb/sdb1");
    AddDevice(sys, "8:32", "pci0/ata2/block/sdc");
    stdfs::create_directory_symlink(sys / "bus" / "usb", sys / "devices" / "usb1" / "subsystem");
    std::ofstream(sys / "devices/pci0/ata1/block/sda/sda1/partition") << "1\n";
    std::ofstream(sys / "devices/pci0/ata1/block/sda/removable") << "0\n";
    std::ofstream(sys / "devices/pci0/ata2/block/sdc/removable") << "1\n";
  }
  ~Tree() { stdfs::remove_all(base_); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const stdfs::path& base() const { return base_; }

 private:
  stdfs::path base_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Tree fake;
  const stdfs::path& tree = fake.base();
  std::ofstream(tree / "proc" / "self" / "mountinfo", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const kv::HostDevice device({}, {.procRoot = tree / "proc", .sysRoot = tree / "sys"});

  std::set<std::string> sources;
  const std::vector<kv::StorageMedium> media = device.Media();
  for (std::size_t i = 0; i < media.size(); ++i) {
    const std::string expected =
        i == 0 ? std::string("Storage Card") : "Storage Card" + std::to_string(i + 1);
    Require(media[i].name == expected);
    Require(!media[i].source.empty() && media[i].source.front() == '/');
    Require(sources.insert(media[i].source).second);
  }
  return 0;
}
