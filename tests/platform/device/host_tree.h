// A fake host for HostDevice: /proc, /sys and /etc/os-release as small files in a temporary
// folder, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "device/host_device.h"

namespace kv::testing {

class HostTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-host-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(base_); }

  // Writes a file at a path under the tree ("proc/meminfo", "sys/class/dmi/id/sys_vendor").
  void Write(const std::string& path, const std::string& text) const {
    const std::filesystem::path file = base_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  HostPaths Paths() const {
    return {.powerSupplyRoot = (base_ / "sys/class/power_supply").string(),
            .procRoot = (base_ / "proc").string(),
            .sysRoot = (base_ / "sys").string(),
            .osRelease = (base_ / "etc/os-release").string()};
  }
  HostDevice Device() const { return HostDevice({}, Paths()); }

  std::filesystem::path base_;
};

}  // namespace kv::testing
