// Tool help and processes: process snapshots, the start time each number was first listed
// with, and open process handles. A caller keeps only a number from the list it showed, and
// any later snapshot may already list another process under it; so a number opens only
// while it still names the one process the run has ever listed under it, and ending it can
// never reach a later process that reused the number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/handles.h"
#include "base/platform.h"
#include "device/device.h"

namespace kv::kernel {

class KernelObjects;

struct SnapshotObject {
  std::shared_ptr<const std::vector<ProcessInfo>> processes;
  std::size_t next = 0;
};

struct ProcessObject {
  std::unique_ptr<OpenedProcess> process;
};

class ProcessTable {
 public:
  // Registers CloseHandle for snapshots and processes with the kernel's objects.
  ProcessTable(Platform& platform, KernelObjects& objects);
  ProcessTable(const ProcessTable&) = delete;
  ProcessTable& operator=(const ProcessTable&) = delete;

  HandleTable<SnapshotObject>& snapshots() { return snapshots_; }
  HandleTable<ProcessObject>& processes() { return processes_; }

  // Takes a snapshot of the device's processes and remembers the start time each number was
  // first listed with; a number listed again with another start time is marked reused.
  std::shared_ptr<const std::vector<ProcessInfo>> Snapshot(const Device& device);
  // The start time the process to open under the number must still have: the one it was first
  // listed with. nullopt when no snapshot listed the number, or it was reused during the run.
  std::optional<std::uint64_t> StartTimeToOpen(std::uint32_t id) const;

  // How ending the program's own process ends it: the host closes the program's windows, as
  // the program's Exit does. Without a closer the request is refused.
  void SetProgramCloser(std::function<void()> closer) { programCloser_ = std::move(closer); }
  bool CloseProgram() const;

 private:
  void Remember(const ProcessInfo& process);

  HandleTable<SnapshotObject> snapshots_;
  HandleTable<ProcessObject> processes_;
  // Every number listed during the run, kept after it vanishes so reuse after a gap is caught
  // too: at most as many as the device has numbers (a host's pid_max, a profile's list), at
  // about 40 bytes each.
  std::unordered_map<std::uint32_t, std::uint64_t> firstStartTimes_;
  std::function<void()> programCloser_;
};

}  // namespace kv::kernel
