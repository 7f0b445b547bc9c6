// A kernel booted on a fresh temporary device: a root and a program layer beneath it, both
// removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "base/platform.h"
#include "device/device.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"
#include "kernel/objects.h"

namespace kv::kernel::testing {

// The API's failure handle, converted once.
inline const HANDLE kInvalidHandle = INVALID_HANDLE_VALUE;

class BootedKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-kernel-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    std::filesystem::create_directories(base_ / "program");
    Boot();
  }

  void TearDown() override {
    SetCurrentPlatform(nullptr);
    kernel_.reset();
    std::filesystem::remove_all(base_);
  }

  void Boot() {
    SetCurrentPlatform(nullptr);
    kernel_.reset();
    platform_ = Platform{};
    platform_.clock = &clock_;
    platform_.device = device_.get();
    KernelOptions options;
    options.rootDir = root().string();
    options.programLayerDir = program().string();
    kernel_ = std::make_unique<Kernel>(platform_, options);
    platform_.kernel = kernel_.get();
    SetCurrentPlatform(&platform_);
  }

  // Answers the device queries from a profile (the kernel itself needs no device).
  void UseProfile(const std::string& json) {
    device_ = MakeProfileDeviceFromJson(json);
    platform_.device = device_.get();
  }

  std::filesystem::path root() const { return base_ / "root"; }
  std::filesystem::path program() const { return base_ / "program"; }
  FileSystem& fs() { return kernel_->fs(); }

  static void WriteHostFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path base_;
  ManualClock clock_;
  Platform platform_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<Kernel> kernel_;
};

}  // namespace kv::kernel::testing
