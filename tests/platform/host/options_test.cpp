#include "host/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kv {
namespace {

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("HOME", "/home/tester", 1);
  }

  // Parses "kestrovan" followed by args.
  static bool Parse(std::vector<std::string> args, HostOptions& options, std::string& error) {
    args.insert(args.begin(), "kestrovan");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(args.size()), argv.data(), options, error);
  }
};

TEST_F(OptionsTest, DefaultsWithoutOptions) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(Parse({}, options, error)) << error;
  EXPECT_EQ(options.device, "host");
  EXPECT_EQ(options.root, "/data/kestrovan/root");
  EXPECT_EQ(options.modulePath, "\\Windows\\kestrovan.exe");
  EXPECT_EQ(options.screenWidth, 640);
  EXPECT_EQ(options.screenHeight, 240);
  EXPECT_EQ(options.scale, 0);  // fit the desktop
  EXPECT_TRUE(options.screenshot.empty());
  EXPECT_EQ(options.afterMs, 0u);
  EXPECT_TRUE(options.dumpUi.empty());
  EXPECT_TRUE(options.script.empty());
  EXPECT_FALSE(options.help);
}

TEST_F(OptionsTest, RootFollowsTheXdgRules) {
  const struct {
    const char* dataHome;  // null: unset
    const char* root;
  } cases[] = {
      {"/x/share/", "/x/share/kestrovan/root"},
      {nullptr, "/home/tester/.local/share/kestrovan/root"},
      {"", "/home/tester/.local/share/kestrovan/root"},
      {"relative/share", "/home/tester/.local/share/kestrovan/root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataHome ? c.dataHome : "(unset)");
    if (c.dataHome) {
      setenv("XDG_DATA_HOME", c.dataHome, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, options, error)) << error;
    EXPECT_EQ(options.root, c.root);
  }

  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  HostOptions options;
  std::string error;
  EXPECT_FALSE(Parse({}, options, error));
  EXPECT_NE(error.find("--root"), std::string::npos) << error;
  EXPECT_TRUE(Parse({"--root", "/r"}, options, error)) << error;
}

TEST_F(OptionsTest, EachOptionInBothForms) {
  const struct {
    std::vector<std::string> args;
    std::function<bool(const HostOptions&)> holds;
  } cases[] = {
      {{"--device", "p.json"}, [](auto& o) { return o.device == "p.json"; }},
      {{"--device=host"}, [](auto& o) { return o.device == "host"; }},
      {{"--root", "/tmp/r"}, [](auto& o) { return o.root == "/tmp/r"; }},
      {{"--root=/tmp/a=b"}, [](auto& o) { return o.root == "/tmp/a=b"; }},
      {{"--module-path", "\\kestrovan.exe"},
       [](auto& o) { return o.modulePath == "\\kestrovan.exe"; }},
      {{"--module-path=\\Program Files\\k.exe"},
       [](auto& o) { return o.modulePath == "\\Program Files\\k.exe"; }},
      {{"--screen", "800x600"},
       [](auto& o) { return o.screenWidth == 800 && o.screenHeight == 600; }},
      {{"--screen=64x4096"}, [](auto& o) { return o.screenWidth == 64 && o.screenHeight == 4096; }},
      {{"--scale", "1"}, [](auto& o) { return o.scale == 1; }},
      {{"--scale=8"}, [](auto& o) { return o.scale == 8; }},
      {{"--screenshot", "s.png"}, [](auto& o) { return o.screenshot == "s.png"; }},
      {{"--screenshot=s.png", "--after", "1500"}, [](auto& o) { return o.afterMs == 1500; }},
      {{"--after=0", "--screenshot", "s.png"}, [](auto& o) { return o.afterMs == 0; }},
      {{"--screenshot", "s.png", "--dump-ui", "u.json"},
       [](auto& o) { return o.dumpUi == "u.json"; }},
      {{"--script=t.txt", "--dump-ui=u.json"},
       [](auto& o) { return o.script == "t.txt" && o.dumpUi == "u.json"; }},
      {{"--scale", "3", "--scale", "4"}, [](auto& o) { return o.scale == 4; }},
      {{"--help"}, [](auto& o) { return o.help; }},
      {{"-h"}, [](auto& o) { return o.help && !o.version; }},
      {{"--scale=3", "--help", "--bogus"}, [](auto& o) { return o.help && o.scale == 0; }},
      {{"--version"}, [](auto& o) { return o.version && !o.help; }},
      {{"--scale=3", "--version", "--bogus"}, [](auto& o) { return o.version && o.scale == 0; }},
      {{"--device", "handheld", "--save-profile", "p.json"},
       [](auto& o) { return o.device == "handheld" && o.saveProfile == "p.json"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.args, options, error)) << error;
    EXPECT_TRUE(c.holds(options));
  }
}

TEST_F(OptionsTest, BadLinesFailWithOneLineNamingTheOption) {
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--bogus=1"}, "--bogus"},
      {{"-x"}, "'-x'"},
      {{"-help"}, "'-help'"},
      {{"extra"}, "'extra'"},
      {{"--device="}, "--device"},
      {{"--root"}, "--root"},
      {{"--root", "--scale", "2"}, "--root"},
      {{"--root="}, "--root"},
      {{"--module-path", "Windows\\k.exe"}, "--module-path"},
      {{"--module-path", "\\Windows\\"}, "--module-path"},
      {{"--module-path=\\"}, "--module-path"},
      {{"--screen", "640"}, "--screen"},
      {{"--screen", "640x"}, "--screen"},
      {{"--screen", "63x240"}, "--screen"},
      {{"--screen", "640x4097"}, "--screen"},
      {{"--screen", "640x240x2"}, "--screen"},
      {{"--screen", " 640x240"}, "--screen"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "9"}, "--scale"},
      {{"--scale", "2.5"}, "--scale"},
      {{"--scale", "99999999999999999999"}, "--scale"},
      {{"--screenshot="}, "--screenshot"},
      {{"--screenshot", "s.png", "--after", "-1"}, "--after"},
      {{"--screenshot", "s.png", "--after", "soon"}, "--after"},
      {{"--after", "100"}, "--after needs --screenshot"},
      {{"--dump-ui", "u.json"}, "--dump-ui needs"},
      {{"--screenshot", "s.png", "--script", "t.txt"}, "--screenshot and --script"},
      {{"--script"}, "--script"},
      {{"--save-profile", "p.json", "--script", "t.txt"}, "--save-profile runs no program"},
      {{"--save-profile="}, "--save-profile"},
      {{"--help=yes"}, "--help"},
      {{"--version=2"}, "--version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    HostOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.args, options, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(UsageText, HasOneLinePerOption) {
  const std::string usage = UsageText();
  const char* options[] = {"--device", "--root",         "--module-path", "--screen",
                           "--scale",  "--screenshot",   "--after",       "--dump-ui",
                           "--script", "--save-profile", "--help",        "--version"};
  std::istringstream lines(usage);
  std::string line;
  std::getline(lines, line);  // the synopsis
  for (const char* option : options) {
    ASSERT_TRUE(std::getline(lines, line)) << option;
    EXPECT_EQ(line.find(std::string("  ") + option + " "), 0u) << line;
    EXPECT_GT(line.size(), 40u) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

}  // namespace
}  // namespace kv
