// Kernel objects behind HANDLEs: open files, mutexes and directory searches, each kind in its
// own handle table, and CloseHandle's dispatch to whichever table a handle belongs to.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/handles.h"
#include "base/platform.h"
#include "base/unique_fd.h"
#include "kernel/filesystem.h"
#include "windows.h"

namespace kv::kernel {

struct FileObject {
  UniqueFd fd;
  dev_t device = 0;  // which host file it is, for the sharing rules
  ino_t inode = 0;
  DWORD access = 0;  // GENERIC_READ, GENERIC_WRITE
  DWORD share = 0;   // FILE_SHARE_READ, FILE_SHARE_WRITE
};

// One mutex, shared by every handle that names it.
struct MutexState {
  std::u16string name;  // empty for an unnamed mutex
  // The guard file holding the name's lock, which tells other processes the mutex exists;
  // invalid when another process held it first (or the mutex has no name).
  UniqueFd lock;
  // The root folder, holding the name's mark for as long as the lock: it tells a later
  // process the name is held even when the guard file has since been deleted or replaced.
  UniqueFd mark;
  std::uint32_t ownership = 0;  // acquisitions not yet released
};

struct MutexObject {
  std::shared_ptr<MutexState> state;
};

// A directory search: what FindFirstFileW found, taken at once, handed out one at a time.
struct SearchObject {
  std::vector<DirectoryEntry> found;
  std::size_t next = 0;
};

class KernelObjects {
 public:
  // Closes a live handle of the closer's kind; false when the value is not one.
  using Closer = std::function<bool(std::uint64_t handle)>;

  explicit KernelObjects(Platform& platform);
  ~KernelObjects();
  KernelObjects(const KernelObjects&) = delete;
  KernelObjects& operator=(const KernelObjects&) = delete;

  HandleTable<FileObject>& files() { return files_; }
  HandleTable<MutexObject>& mutexes() { return mutexes_; }
  // Searches have no closer: only FindClose ends one, as in Win32.
  HandleTable<SearchObject>& searches() { return searches_; }

  // Whether a new open with this access and share mode may join the handles this process
  // already has open on the same host file.
  bool SharingAllows(dev_t device, ino_t inode, DWORD access, DWORD share) const;

  // The named mutex some handle of this process still holds, or null. Names are compared
  // exactly, as Win32 compares object names.
  std::shared_ptr<MutexState> FindNamedMutex(std::u16string_view name);
  void RememberNamedMutex(const std::shared_ptr<MutexState>& mutex);

  // Closes a handle of any kind that has a closer; false when it is no live handle.
  bool Close(std::uint64_t handle);
  void SetCloser(HandleKind kind, Closer closer);

 private:
  HandleTable<FileObject> files_;
  HandleTable<MutexObject> mutexes_;
  HandleTable<SearchObject> searches_;
  std::map<std::u16string, std::weak_ptr<MutexState>, std::less<>> namedMutexes_;
  std::array<Closer, kHandleKindCount> closers_;
};

}  // namespace kv::kernel
