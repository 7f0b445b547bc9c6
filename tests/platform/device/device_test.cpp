#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

#include "device/device.h"
#include "device/profile_device.h"
#include "platform/device/rejected_profiles.h"

namespace kv {
namespace {

TEST(HostDevice, ScreenIsTheOneItIsGiven) {
  const auto device = MakeHostDevice({800, 480, 24});
  EXPECT_EQ(device->Screen().width, 800);
  EXPECT_EQ(device->Screen().height, 480);
  EXPECT_EQ(device->Screen().bitsPerPixel, 24);
  EXPECT_FALSE(device->Name().empty());
}

TEST(ParseProfile, TakesWhatIsGivenAndDefaultsTheRest) {
  const Profile defaults;
  const struct {
    const char* json;
    std::string name;
    ScreenInfo screen;
  } cases[] = {
      {R"({})", defaults.name, defaults.screen},
      {R"({"name": "Pocket", "screen": {"width": 320, "height": 240, "bitsPerPixel": 8}})",
       "Pocket",
       {320, 240, 8}},
      {R"({"screen": {"height": 320}})", defaults.name, {640, 320, 16}},
      {R"({"screen": {}})", defaults.name, defaults.screen},
      {R"({"name": "Zápisník", "screen": {"width": 64, "height": 4096, "bitsPerPixel": 1}})",
       "Zápisník",
       {64, 4096, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Profile profile = ParseProfile(c.json);
    EXPECT_EQ(profile.name, c.name);
    EXPECT_EQ(profile.screen.width, c.screen.width);
    EXPECT_EQ(profile.screen.height, c.screen.height);
    EXPECT_EQ(profile.screen.bitsPerPixel, c.screen.bitsPerPixel);
  }
}

TEST(ParseProfile, RejectsBadProfilesNamingTheField) {
  const RejectedProfile cases[] = {
      {R"({"screen": {"width": 640)", "not valid JSON"},
      {"", "not valid JSON"},
      {R"({"screen": {"width": 3e3554432}})", "not valid JSON"},
      {R"([1, 2])", "JSON object"},
      {R"({"name": 7})", "'name'"},
      {R"({"name": ""})", "'name'"},
      {R"({"screen": 640})", "'screen'"},
      {R"({"screen": {"width": "640"}})", "'screen.width'"},
      {R"({"screen": {"width": 640.5}})", "'screen.width'"},
      {R"({"screen": {"width": -640}})", "'screen.width'"},
      {R"({"screen": {"height": 63}})", "'screen.height'"},
      {R"({"screen": {"height": 4097}})", "'screen.height'"},
      {R"({"screen": {"width": 18446744073709551615}})", "'screen.width'"},
      {R"({"screen": {"width": 4294967936}})", "'screen.width'"},
      {R"({"screen": {"bitsPerPixel": 12}})", "'screen.bitsPerPixel'"},
      {R"({"screen": {"bitsPerPixel": null}})", "'screen.bitsPerPixel'"},
      {R"({"screen": {"widht": 640}})", "'screen.widht'"},
      {R"({"colour": true})", "'colour'"},
  };
  ExpectEachRejected(cases);
}

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kv-profile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  static std::string ErrorLoading(const std::string& path) {
    try {
      MakeProfileDeviceFromFile(path);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  }

  std::filesystem::path folder_;
};

TEST_F(ProfileFileTest, ShippedHandheldIsAHalfVgaCe3Screen) {
  // tests/platform/device/ -> the repository's profiles/.
  const auto repository =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  const auto path = repository / "profiles" / "handheld.json";
  const auto device = MakeProfileDeviceFromFile(path.string());
  EXPECT_FALSE(device->Name().empty());
  EXPECT_EQ(device->Screen().width, 640);
  EXPECT_EQ(device->Screen().height, 240);
  EXPECT_EQ(device->Screen().bitsPerPixel, 16);
}

TEST_F(ProfileFileTest, ErrorsNameTheFile) {
  const std::string bad = Write("bad.json", R"({"screen": {"width": 1}})");
  EXPECT_NE(ErrorLoading(bad).find(bad + ": profile field 'screen.width'"), std::string::npos);

  const std::string missing = (folder_ / "missing.json").string();
  EXPECT_NE(ErrorLoading(missing).find("cannot open " + missing), std::string::npos);

  EXPECT_NE(ErrorLoading(folder_.string()).find(folder_.string()), std::string::npos);

  // A file past the largest profile is refused before it is read (this one is sparse).
  const std::string huge = Write("huge.json", "");
  std::filesystem::resize_file(huge, kMaxProfileBytes + 1);
  EXPECT_NE(ErrorLoading(huge).find(huge + " is too large"), std::string::npos);
}

// A pipe has no size to look at: its bytes are read as they come, up to the largest profile.
TEST_F(ProfileFileTest, AnEndlessPipeIsReadUpToTheLargestProfileAndRefused) {
  const std::string fifo = (folder_ / "endless").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The writer learns of the reader's end from a failed write, not from a signal.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&fifo] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string spaces(1 << 16, ' ');
    if (::write(fd, "[", 1) == 1) {
      while (::write(fd, spaces.data(), spaces.size()) > 0) {
      }
    }
    ::close(fd);
  });
  const std::string error = ErrorLoading(fifo);
  writer.join();
  std::signal(SIGPIPE, previous);
  EXPECT_NE(error.find(fifo + ": the file is too large"), std::string::npos) << error;
}

}  // namespace
}  // namespace kv
