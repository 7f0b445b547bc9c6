// Booting the device on a root that cannot be used: the boot fails with a reason that names
// the root, and leaves no half-booted platform behind for the API to reach.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/clock.h"
#include "host/boot.h"
#include "res/resources.h"

namespace kv::test {
namespace {

TEST(Boot, ARootThatCannotBeUsedFailsNamingItAndLeavesNoPlatform) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-boot-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path base = pattern;
  std::ofstream(base / "a-file") << "not a folder";
  const struct {
    std::string root;
    std::errc reason;
  } cases[] = {
      {(base / "a-file").string(), std::errc::not_a_directory},
      {(base / "a-file" / "below").string(), std::errc::not_a_directory},
      {(base / std::string(300, 'n')).string(), std::errc::filename_too_long},
  };
  for (const auto& c : cases) {
    BootConfig config;
    config.device = MakeProfileDeviceFromJson("{}");
    config.kernel.rootDir = c.root;
    config.resources = ProgramResources();
    ManualClock clock;
    try {
      System system(std::move(config), clock, nullptr);
      ADD_FAILURE() << "booted on " << c.root;
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::make_error_code(c.reason)) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.root), std::string::npos) << e.what();
    }
    EXPECT_EQ(CurrentPlatform(), nullptr) << c.root;
    EXPECT_EQ(CloseHandle(reinterpret_cast<HANDLE>(1)), FALSE);
  }
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace kv::test
