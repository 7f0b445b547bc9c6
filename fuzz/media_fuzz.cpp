// The host's storage cards from an arbitrary mount table, as the media module judges them. The
// table must never crash the reader or make it read outside the sysfs tree, and each card it
// yields must be a distinct absolute mount point.
//
// Input: the mountinfo text. A small sysfs tree made once holds a USB stick partition (8:17), a
// disk that says it is removable (8:32) and a fixed disk (8:1), so that lines naming them reach
// the device checks.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/host_mounts.h"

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

// The fake /sys, made on first use and removed when the run ends.
class Tree {
 public:
  Tree() {
    std::string pattern = (stdfs::temp_directory_path() / "kv-media-fuzz-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr);
    base_ = pattern;
    const stdfs::path sys = base_ / "sys";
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
  std::string table(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<std::string>> cards =
      kv::host::CardMountPoints(table, "mountinfo", (tree / "sys").string());
  std::set<std::string> seen;
  for (const std::string& card : cards.value_or(std::vector<std::string>{})) {
    Require(!card.empty() && card.front() == '/');
    Require(seen.insert(card).second);
  }
  return 0;
}
