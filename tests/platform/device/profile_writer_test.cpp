// Profiles written from what a device reports, read back: every field a profile holds
// survives the trip, so a machine's view can be captured and replayed anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/device.h"
#include "device/profile_device.h"
#include "helpers/pid_namespace.h"

namespace kv {
namespace {

// A profile whose every field differs from its default, so a field the writer leaves out
// comes back different.
Profile EveryFieldSet() {
  Profile p;
  p.name = "Zápisník 2000";
  p.screen = {800, 600, 24};
  p.power = {.acLineStatus = 0,
             .batteryFlag = 9,
             .batteryLifePercent = 42,
             .batteryLifeTime = 1000,
             .batteryFullLifeTime = 2000,
             .backupBatteryFlag = 2,
             .backupBatteryLifePercent = 7,
             .backupBatteryLifeTime = 300,
             .backupBatteryFullLifeTime = 400,
             .batteryVoltage = 3700,
             .batteryCurrent = static_cast<std::uint32_t>(-250),
             .batteryAverageCurrent = static_cast<std::uint32_t>(-200),
             .batteryAverageInterval = 15000,
             .batterymAHourConsumed = 55,
             .batteryTemperature = 301,
             .backupBatteryVoltage = 2900,
             .batteryChemistry = 5};
  p.system = {.processorArchitecture = 5,
              .processorType = 2577,
              .processorLevel = 4,
              .processorRevision = 0x0102,
              .numberOfProcessors = 2,
              .pageSize = 1024,
              .minimumApplicationAddress = 0x20000,
              .maximumApplicationAddress = 0x7FFEFFFFFFFF,
              .majorVersion = 4,
              .minorVersion = 20,
              .buildNumber = 1081,
              .oemInfo = "Corvane Jotter",
              .platformType = "H/PC",
              .batteryIdleTimeout = 180};
  p.memory = {1 << 25, 1 << 24, 1ULL << 40, 1ULL << 39};
  p.store = StoreFacts{5000000, 123};
  p.cards = {{"Storage Card", DiskSpace{10, 30, 20}}, {"CF Karta", std::nullopt}};
  p.locale = {.ansiCodePage = 1250,
              .languageId = "0405",
              .languageNameLocal = "čeština",
              .languageNameEnglish = "Czech",
              .countryCode = "420",
              .countryNameLocal = "Česko",
              .countryNameEnglish = "Czechia",
              .currencySymbol = "Kč"};
  // A profile's processes start in the order it lists them.
  p.processes = {
      {{.id = 1, .threads = 3, .name = "nk.exe", .identity = {.startTime = 0}}, true},
      {{.id = 4242, .threads = 1, .name = "kestrovan.exe", .identity = {.startTime = 1}}, false},
      {{.id = 77, .threads = 4, .name = "explorer.exe", .identity = {.startTime = 2}}, false, true}};
  return p;
}

TEST(ProfileJson, ReadsBackToTheSameProfile) {
  const Profile cases[] = {EveryFieldSet(), Profile{}};
  for (const Profile& profile : cases) {
    SCOPED_TRACE(profile.name);
    const std::string json = ProfileJson(profile);
    EXPECT_EQ(ParseProfile(json), profile) << json;
  }
}

TEST(ProfileJson, WritesSignedCurrentsAndLeavesOutWhatTheDeviceCannotTell) {
  const std::string full = ProfileJson(EveryFieldSet());
  EXPECT_NE(full.find(R"("batteryCurrent": -250)"), std::string::npos) << full;
  EXPECT_NE(full.find(R"("currencySymbol": "Kč")"), std::string::npos) << full;

  const std::string bare = ProfileJson(Profile{});
  for (const char* absent :
       {"store", "storageCards", "oemInfo", "batteryIdleTimeout", "languageId"})
    EXPECT_EQ(bare.find(absent), std::string::npos) << absent << " in " << bare;
}

TEST(ProfileJson, AHostTextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  Profile profile;
  profile.system.oemInfo = "Jotter \xff 640";
  EXPECT_EQ(ParseProfile(ProfileJson(profile)).system.oemInfo, "Jotter \uFFFD 640");
}

TEST(CaptureProfile, AsksTheDeviceEveryQuery) {
  const Profile profile = EveryFieldSet();
  const ProfileDevice device(profile);
  // Whether a process would refuse to end is not something a device tells.
  Profile expected = profile;
  expected.processes[0].refuses = false;
  EXPECT_EQ(CaptureProfile(device, "/"), expected);
}

TEST(CaptureProfile, TextsTheProfileCannotHoldAreMadeReadableAndCutToFit) {
  const std::string stray(87, '\xFF');  // each byte becomes U+FFFD, three bytes
  const std::string wide = std::string(258, 'a') + "\xC3\xA9";  // é would end past the room
  const struct {
    std::string text;
    std::string process;  // as a process's name (259 bytes)
    std::string name;     // as the device's name (128 bytes)
  } cases[] = {
      {"tab\there", "tab?here", "tab?here"},
      {"esc\x1B del\x7F", "esc? del?", "esc? del?"},
      {stray,
       [] {
         std::string s;
         for (int i = 0; i < 86; ++i)
           s += "\uFFFD";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 42; ++i)
           s += "\uFFFD";
         return s;
       }()},
      {std::string(300, 'x'), std::string(259, 'x'), std::string(128, 'x')},
      {wide, std::string(258, 'a'), std::string(128, 'a')},
      {"caf\xC3\xA9 \xE2\x82\xAC", "café €", "café €"},
      {"", "?", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Profile profile;
    profile.name = c.text;
    profile.system.oemInfo = c.text;
    profile.processes = {{{.id = 7, .threads = 1, .name = c.text, .identity = {}}, false}};
    const Profile captured = CaptureProfile(ProfileDevice(profile), "/");
    EXPECT_EQ(captured.processes.at(0).info.name, c.process);
    EXPECT_EQ(captured.name, c.name);
    EXPECT_LE(captured.system.oemInfo->size(), 255u);
    EXPECT_EQ(ParseProfile(ProfileJson(captured)), captured);
  }
}

// What the device could not read fails the capture, rather than being saved as none.
TEST(CaptureProfile, AFactTheDeviceCouldNotReadIsNamed) {
  class Unreadable final : public Device {
   public:
    Unreadable(bool memory, bool processes) : memory_(memory), processes_(processes) {}
    std::string Name() const override { return "host"; }
    ScreenInfo Screen() const override { return {}; }
    PowerStatus Power() const override { return {}; }
    SystemFacts System() const override { return {}; }
    MemoryFacts Memory() const override { return {.physicalKnown = memory_}; }
    std::optional<StoreFacts> ObjectStore(const std::string&) const override { return {}; }
    std::vector<StorageMedium> Media() const override { return {}; }
    std::optional<DiskSpace> MediumSpace(const StorageMedium&) const override { return {}; }
    const LocaleFacts& Locale() const override { return locale_; }
    ProcessList Processes() const override { return {{{1, 1, "init", {}}}, processes_}; }
    std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t, const ProcessIdentity&) override {
      return nullptr;
    }

   private:
    bool memory_, processes_;
    LocaleFacts locale_;
  };
  const struct {
    bool memory, processes;
    const char* named;
  } cases[] = {
      {false, true, "physical memory"},
      {true, false, "processes"},
  };
  for (const auto& c : cases) {
    try {
      CaptureProfile(Unreadable(c.memory, c.processes), "/");
      ADD_FAILURE() << c.named << " passed for none";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(CaptureProfile(Unreadable(true, true), "/").processes.size(), 1u);
}

// Among processes of its own, so that what the machine runs beside it (however many, whatever
// their names) cannot make the result differ from run to run.
TEST(CaptureProfile, ThisHostsFactsMakeAValidProfile) {
  const std::string result = testing::WithOwnProcesses([] {
    const auto host = MakeHostDevice({640, 240, 16}, {.modules = KV_DEVICE_MODULES});
    const Profile captured = CaptureProfile(*host, std::filesystem::temp_directory_path().string());
    const std::string json = ProfileJson(captured);
    if (!(ParseProfile(json) == captured)) return "the profile reads back otherwise:\n" + json;
    if (!captured.store) return std::string("no object store");
    if (captured.processes.empty()) return std::string("no processes");
    return std::string();
  });
  EXPECT_EQ(result, "");
}

TEST(ProfileJson, TheShippedHandheldSurvivesARewrite) {
  const auto path =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
      "profiles" / "handheld.json";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const Profile shipped = ParseProfile(text.str());
  EXPECT_EQ(ParseProfile(ProfileJson(shipped)), shipped);
}

}  // namespace
}  // namespace kv
