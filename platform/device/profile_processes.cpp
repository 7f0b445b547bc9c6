// The profile's "processes" section, the processes running on the device in the order it
// lists them:
//   {"id": N, "name": "device.exe", "threads": N, "refuses": true, "shell": true}
// A process the device refuses to end stays when asked to; any other ends, and is gone from
// the list for the rest of the run. The shell is the process whose windows the desktop and the
// taskbar are. threads defaults to 1, refuses and shell to false. The list may be as long as a
// busy host's, so each process is read as soon as the parser has it whole.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "device/profile_fields.h"

namespace kv {
namespace profile {
namespace {

struct ProcessFields {
  std::optional<std::uint32_t> id;
  std::optional<std::string> name;
  std::uint32_t threads = 1;
  bool refuses = false;
  bool shell = false;
};

template <bool ProcessFields::*Member>
void ReadFlag(const Json& value, const std::string& field, ProcessFields& process) {
  if (!value.is_boolean()) Fail(field, "must be true or false");
  process.*Member = value.get<bool>();
}

void WriteRefuses(const ProcessFields& process, std::string_view key, OutJson& object) {
  object[std::string(key)] = process.refuses;
}

// Only the shell says so: the other processes of a written profile read as they always have.
void WriteShell(const ProcessFields& process, std::string_view key, OutJson& object) {
  if (process.shell) object[std::string(key)] = true;
}

void ReadProcessName(const Json& value, const std::string& field, ProcessFields& process) {
  process.name = TextIn(value, field, kMaxProcessNameBytes);
}

constexpr Field<ProcessFields> kProcessFields[] = {
    IntegerField<&ProcessFields::id>("id"),
    {"name", ReadProcessName, WriteText<&ProcessFields::name>},
    IntegerField<&ProcessFields::threads>("threads"),
    {"refuses", ReadFlag<&ProcessFields::refuses>, WriteRefuses},
    {"shell", ReadFlag<&ProcessFields::shell>, WriteShell},
};

}  // namespace

void ProcessListReader::Start() {
  profile_.processes.clear();
  ids_.clear();
  shell_ = false;
}

void ProcessListReader::Add(const Json& value) {
  const std::size_t place = profile_.processes.size();
  if (place == kMaxProcesses)
    Fail("processes", "must hold at most " + std::to_string(kMaxProcesses) + " processes");
  const std::string section = "processes[" + std::to_string(place) + "]";
  ProcessFields fields;
  ReadFields(value, section, kProcessFields, fields);
  if (!fields.id || *fields.id == 0) Fail(section + ".id", "must be given and not 0");
  if (!fields.name) Fail(section + ".name", "must be given");
  if (!ids_.insert(*fields.id).second) Fail(section + ".id", "is the id of an earlier process");
  if (fields.shell && std::exchange(shell_, true))
    Fail(section + ".shell", "is true of an earlier process: a device has one shell");
  // The place in the list stands for the start time: no number is ever reused.
  profile_.processes.push_back(
      {{*fields.id, fields.threads, std::move(*fields.name), {.startTime = place}},
       fields.refuses,
       fields.shell});
}

void ParseProcesses(const Json& value, Profile&) {
  if (!value.is_array()) Fail("processes", "must be a list");
}

void WriteProcesses(const Profile& profile, OutJson& root) {
  if (profile.processes.empty()) return;
  OutJson processes = OutJson::array();
  for (const ProfileProcess& process : profile.processes) {
    const ProcessFields fields{process.info.id, process.info.name, process.info.threads,
                               process.refuses, process.shell};
    processes.push_back(WriteFields(fields, kProcessFields));
  }
  root["processes"] = std::move(processes);
}

}  // namespace profile

namespace {

class ProfileProcessHandle final : public OpenedProcess {
 public:
  ProfileProcessHandle(std::vector<ProfileProcess>& processes, std::uint32_t id)
      : processes_(processes), id_(id) {}
  bool IsCurrent() const override { return false; }
  bool Terminate() override {
    const auto it = std::find_if(processes_.begin(), processes_.end(),
                                 [this](const ProfileProcess& p) { return p.info.id == id_; });
    if (it == processes_.end()) return true;  // ended meanwhile
    if (it->refuses) return false;
    processes_.erase(it);
    return true;
  }

 private:
  std::vector<ProfileProcess>& processes_;
  std::uint32_t id_;
};

}  // namespace

namespace {

std::uint32_t ShellOf(const std::vector<ProfileProcess>& processes) {
  std::unordered_set<std::uint32_t> taken;
  for (const ProfileProcess& p : processes) {
    if (p.shell) return p.info.id;
    taken.insert(p.info.id);
  }
  std::uint32_t number = kShellWithoutProcess;
  while (taken.contains(number))
    ++number;
  return number;
}

}  // namespace

ProfileDevice::ProfileDevice(Profile profile)
    : profile_(std::move(profile)), shell_(ShellOf(profile_.processes)) {}

ProcessList ProfileDevice::Processes() const {
  ProcessList list;
  list.processes.reserve(profile_.processes.size());
  for (const ProfileProcess& p : profile_.processes)
    list.processes.push_back(p.info);
  return list;
}

std::unique_ptr<OpenedProcess> ProfileDevice::OpenProcess(std::uint32_t id,
                                                          const ProcessIdentity& identity) {
  const bool running = std::any_of(
      profile_.processes.begin(), profile_.processes.end(),
      [&](const ProfileProcess& p) { return p.info.id == id && p.info.identity == identity; });
  if (!running) return nullptr;
  return std::make_unique<ProfileProcessHandle>(profile_.processes, id);
}

}  // namespace kv
