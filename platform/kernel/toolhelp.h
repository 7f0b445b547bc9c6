// Tool help and processes: process snapshots, the start times the last snapshot saw, and open
// process handles. A process is opened only while the number a snapshot listed still belongs
// to the same process, so ending it can never reach a later process that reused the number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

  // Takes a snapshot of the device's processes and remembers their start times.
  std::shared_ptr<const std::vector<ProcessInfo>> Snapshot(const Device& device);
  // The start time the last snapshot saw for the number, or nullopt when it did not list it.
  std::optional<std::uint64_t> StartTimeSeen(std::uint32_t id) const;

  // How ending the program's own process ends it: the host closes the program's windows, as
  // the program's Exit does. Without a closer the request is refused.
  void SetProgramCloser(std::function<void()> closer) { programCloser_ = std::move(closer); }
  bool CloseProgram() const;

 private:
  HandleTable<SnapshotObject> snapshots_;
  HandleTable<ProcessObject> processes_;
  std::shared_ptr<const std::vector<ProcessInfo>> lastSeen_;
  std::function<void()> programCloser_;
};

}  // namespace kv::kernel
