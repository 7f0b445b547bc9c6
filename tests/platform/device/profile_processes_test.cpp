// A profile's processes: listed in the profile's order; ending one removes it for the rest of
// the run unless the device refuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "device/profile_device.h"
#include "platform/device/rejected_profiles.h"

namespace kv {
namespace {

std::vector<std::uint32_t> Ids(const Device& device) {
  std::vector<std::uint32_t> ids;
  for (const ProcessInfo& p : device.Processes().processes)
    ids.push_back(p.id);
  return ids;
}

TEST(ProfileProcesses, EndingOneRemovesItUnlessTheDeviceRefuses) {
  ProfileDevice device(ParseProfile(R"({"processes": [
      {"id": 4026531842, "name": "NK.EXE", "threads": 3, "refuses": true},
      {"id": 17, "name": "pword.exe"},
      {"id": 9, "name": "Kalkulačka.exe", "threads": 12, "refuses": false}]})"));
  const std::vector<ProcessInfo> processes = device.Processes().processes;
  ASSERT_EQ(processes.size(), 3u);
  EXPECT_EQ(processes[0].name, "NK.EXE");
  EXPECT_EQ(processes[0].threads, 3u);
  EXPECT_EQ(processes[1].threads, 1u);  // the default
  EXPECT_EQ(processes[2].name, "Kalkulačka.exe");

  auto kernel = device.OpenProcess(processes[0].id, processes[0].identity);
  ASSERT_NE(kernel, nullptr);
  EXPECT_FALSE(kernel->IsCurrent());
  EXPECT_FALSE(kernel->Terminate());
  EXPECT_EQ(Ids(device), (std::vector<std::uint32_t>{4026531842u, 17, 9}));

  auto word = device.OpenProcess(17, processes[1].identity);
  ASSERT_NE(word, nullptr);
  EXPECT_TRUE(word->Terminate());
  EXPECT_EQ(Ids(device), (std::vector<std::uint32_t>{4026531842u, 9}));
  // Gone: the number opens nothing, and a start time of another process does not match.
  EXPECT_EQ(device.OpenProcess(17, processes[1].identity), nullptr);
  EXPECT_EQ(device.OpenProcess(9, processes[0].identity), nullptr);
}

TEST(ProfileProcesses, AListGivenTwiceIsTheLastOne) {
  const ProfileDevice device(ParseProfile(R"({"processes": [{"id": 1, "name": "a.exe"}],
      "processes": [{"id": 2, "name": "b.exe"}, {"id": 1, "name": "c.exe"}]})"));
  EXPECT_EQ(Ids(device), (std::vector<std::uint32_t>{2, 1}));
}

// The shell's windows are of the process the profile marks; without one, of a number that no
// process of the profile has.
TEST(ProfileProcesses, TheShellIsTheMarkedProcessElseANumberNoneHas) {
  const struct {
    const char* processes;
    std::uint32_t shell;
  } cases[] = {
      {R"([{"id": 5, "name": "gwes.exe"}, {"id": 6, "name": "explorer.exe", "shell": true}])", 6},
      {R"([{"id": 5, "name": "gwes.exe", "shell": false}])", kShellWithoutProcess},
      {"[]", kShellWithoutProcess},
      {R"([{"id": 4194305, "name": "b"}, {"id": 4194304, "name": "a"}])", 4194306},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processes);
    const ProfileDevice device(ParseProfile(std::string(R"({"processes": )") + c.processes + "}"));
    EXPECT_EQ(device.ShellProcess(), c.shell);
  }
}

TEST(ProfileProcesses, RefusesBadEntriesNamingTheField) {
  const RejectedProfile cases[] = {
      {R"({"processes": {}})", "'processes'"},
      {R"({"processes": [{"name": "a.exe"}]})", "'processes[0].id'"},
      {R"({"processes": [{"id": 0, "name": "a.exe"}]})", "'processes[0].id'"},
      {R"({"processes": [{"id": 4294967296, "name": "a.exe"}]})", "'processes[0].id'"},
      {R"({"processes": [{"id": 1}]})", "'processes[0].name'"},
      {R"({"processes": [{"id": 1, "name": ""}]})", "'processes[0].name'"},
      {R"({"processes": [{"id": 1, "name": "a\nb"}]})", "'processes[0].name'"},
      {R"({"processes": [{"id": 1, "name": "a", "threads": -1}]})", "'processes[0].threads'"},
      {R"({"processes": [{"id": 1, "name": "a", "refuses": 1}]})", "'processes[0].refuses'"},
      {R"({"processes": [{"id": 1, "name": "a", "shell": "yes"}]})", "'processes[0].shell'"},
      {R"({"processes": [{"id": 1, "name": "a", "shell": true},
                         {"id": 2, "name": "b", "shell": true}]})",
       "'processes[1].shell'"},
      {R"({"processes": [{"id": 1, "name": "a", "pid": 1}]})", "'processes[0].pid'"},
      {R"({"processes": [{"id": 1, "name": "a"}, {"id": 1, "name": "b"}]})", "'processes[1].id'"},
      {R"({"processes": [{"id": 1, "name": "a"}, 5]})", "'processes[1]'"},
      {R"({"processes": [[1]]})", "'processes[0]'"},
      {R"({"processes": [{"id": 1, "name": "a", "threads": [[1]]}]})", "nested too deeply"},
      {R"({"power": {"acLineStatus": [[[1]]]}})", "nested too deeply"},
  };
  ExpectEachRejected(cases);
}

}  // namespace
}  // namespace kv
