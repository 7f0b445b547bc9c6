// Tool help and processes: process snapshots, the identity each number was first listed with,
// and open process handles. A caller keeps only a number from the list it showed, and any
// later snapshot may already list another process under it; so a number opens only while it
// still names the one process the run has ever listed under it, and ending it can never reach
// a later process that reused the number.
#pragma once

#include <array>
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

// A set of numbers at about one bit each: 32-bit words of 1,024 bits, made as numbers land in
// them. The 4,194,304 numbers a Linux host can give fit in about 600 KB.
class NumberSet {
 public:
  bool Contains(std::uint32_t n) const;
  void Insert(std::uint32_t n);
  void Erase(std::uint32_t n);

 private:
  static constexpr std::uint32_t kBitsPerPage = 1024;
  using Page = std::array<std::uint64_t, kBitsPerPage / 64>;
  std::unordered_map<std::uint32_t, Page> pages_;
};

class ProcessTable {
 public:
  // Registers CloseHandle for snapshots and processes with the kernel's objects.
  ProcessTable(Platform& platform, KernelObjects& objects);
  ProcessTable(const ProcessTable&) = delete;
  ProcessTable& operator=(const ProcessTable&) = delete;

  HandleTable<SnapshotObject>& snapshots() { return snapshots_; }
  HandleTable<ProcessObject>& processes() { return processes_; }

  // Takes a snapshot of the device's processes and remembers the identity each number was
  // first listed with; a number listed again with another identity (but for the new parent of
  // a process whose parent ended), or again after a list that no longer showed it, is marked
  // reused. Fails (null) when the device could list
  // nothing.
  std::shared_ptr<const std::vector<ProcessInfo>> Snapshot(const Device& device);
  // The identity the process to open under the number must still have: the one it was first
  // listed with. nullopt when no snapshot listed the number, it was reused during the run, or
  // its process has ended.
  std::optional<ProcessIdentity> IdentityToOpen(std::uint32_t id) const;

  // How ending the program's own process ends it: the host closes the program's windows, as
  // the program's Exit does. Without a closer the request is refused.
  void SetProgramCloser(std::function<void()> closer) { programCloser_ = std::move(closer); }
  bool CloseProgram() const;

 private:
  struct Listed {
    ProcessIdentity identity;
    bool reused = false;
    std::uint32_t pass = 0;  // the last snapshot that listed it
  };
  void Remember(const ProcessInfo& process, std::uint32_t pass,
                const std::vector<ProcessInfo>& list);
  // Whether a process listed as before now shows as now because its parent ended: the kernel
  // gives an orphan to init or a subreaper, and only then does a parent change. The list is
  // searched only for a process whose parent changed, which a refresh rarely meets.
  static bool Reparented(const ProcessIdentity& before, const ProcessIdentity& now,
                         const std::vector<ProcessInfo>& list);
  void GiveBackAfterALongList(std::size_t listed);

  HandleTable<SnapshotObject> snapshots_;
  HandleTable<ProcessObject> processes_;
  // The numbers the last snapshots listed. A number that leaves the list goes to gone_, at a
  // bit each, so that reuse after a gap is caught too: what the table keeps is bounded by the
  // processes alive and by the numbers the device has, not by how many came and went.
  std::unordered_map<std::uint32_t, Listed> listed_;
  NumberSet gone_;
  std::uint32_t pass_ = 0;
  std::size_t longest_ = 0;  // the longest list since memory was last given back
  std::function<void()> programCloser_;
};

}  // namespace kv::kernel
