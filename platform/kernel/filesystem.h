// The device's file system: CE paths ("\Windows\Kestrovan.cfg") resolved inside a host
// directory, the root. Beneath the root lies an optional read-only program layer, as ROM
// files lie beneath RAM in a CE object store: what the root lacks is read from there, and a
// file created in the root hides the one below.
//
// Every path is resolved one component at a time from a descriptor of the layer's top folder,
// never following a host link, so nothing a path says reaches outside the layers. Names match
// without regard to case and keep the case they were created with.
//
// The results are the Win32 error codes the API reports (0 for success).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "windows.h"

namespace kv::kernel {

struct KernelOptions;

// The Win32 error for a host errno; `otherwise` for the ones without a closer match.
DWORD ErrorFromErrno(int error, DWORD otherwise = ERROR_ACCESS_DENIED);

struct OpenedFile {
  UniqueFd fd;  // valid when the open succeeded
  // The last error the open leaves: on success 0 or ERROR_ALREADY_EXISTS (an existing file
  // was opened or replaced), otherwise why it failed.
  DWORD error = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// One entry of a folder, as a directory search reports it.
struct DirectoryEntry {
  std::u16string name;          // as spelt on disk
  DWORD attributes = 0;         // FILE_ATTRIBUTE_*, as Attributes() reports them
  std::uint64_t size = 0;       // bytes; 0 for a folder
  std::uint64_t writeTime = 0;  // the host's last modification, in FILETIME's 100-ns units

  bool operator==(const DirectoryEntry&) const = default;
};

class FileSystem {
 public:
  // Decides whether an existing file may be opened, before anything changes it (the sharing
  // rules of the open handles).
  using AdmitFn = std::function<bool(dev_t device, ino_t inode)>;

  // Creates the root (with its parents) when it is missing. Throws std::system_error, its
  // text naming the folder, when the root cannot be created, opened or written (its guard
  // file cannot be made), or the program layer cannot be opened.
  explicit FileSystem(const KernelOptions& options);
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // Opens or creates a file the way CreateFileW's access (GENERIC_READ, GENERIC_WRITE) and
  // creation disposition (CREATE_NEW ... TRUNCATE_EXISTING) ask.
  OpenedFile Open(std::u16string_view path, DWORD access, DWORD disposition, const AdmitFn& admit);
  DWORD Delete(std::u16string_view path);
  // Renames a file or folder; an existing target is replaced (atomically) only when asked,
  // and only when it could have been opened for writing (not read-only, writable by this
  // process): otherwise ERROR_ACCESS_DENIED, and the target stays as it was. The file that
  // takes its place keeps the replaced file's permission bits.
  DWORD Move(std::u16string_view from, std::u16string_view to, bool replaceExisting);
  DWORD CreateDirectory(std::u16string_view path);
  // FILE_ATTRIBUTE_* bits of an existing file or folder.
  DWORD Attributes(std::u16string_view path, DWORD& attributes) const;
  bool Exists(std::u16string_view path) const;
  // The files and folders of an existing folder, both layers merged (a root entry hides the
  // program layer's entry of the same name), in name order without regard to case. Host
  // entries a CE path cannot name (links, devices, names with a character CE refuses) are left
  // out. A folder with more than kMaxListing entries is listed in part.
  static constexpr std::size_t kMaxListing = 65536;
  DWORD List(std::u16string_view folder, std::vector<DirectoryEntry>& entries) const;
  // The host path of an existing file or folder, for the platform's own use.
  std::optional<std::string> HostPath(std::u16string_view path) const;

  // Input and output on a descriptor this file system opened. Writes count against the
  // write budget.
  DWORD Read(int fd, void* buffer, std::size_t size, std::size_t& done);
  DWORD Write(int fd, const void* data, std::size_t size, std::size_t& done);
  DWORD Flush(int fd);
  DWORD Size(int fd, std::uint64_t& size);

  // Fault injection for tests of a full or a write-protected card. After the budget's bytes
  // have been written, a write writes what still fits and fails with ERROR_DISK_FULL;
  // nullopt lifts the limit. A read-only medium refuses every change (ERROR_WRITE_PROTECT).
  void SetWriteBudget(std::optional<std::uint64_t> bytes) { writeBudget_ = bytes; }
  void SetReadOnlyMedium(bool readOnly) { readOnlyMedium_ = readOnly; }

  // The canonical host path of the root.
  const std::string& rootRealPath() const;

  // The root's guard file, opened for reading and writing: its byte-range locks are the
  // device's named mutexes, seen by every process on the same root however the root was
  // spelt, since the file is reached through the root folder itself. Its host name holds a
  // character no CE name may, so no CE path reaches it and no listing shows it. One file per
  // root, made with the root and kept: nothing is left behind per run.
  static constexpr char kGuardFileName[] = "kestrovan:mutexes";
  DWORD OpenGuard(UniqueFd& fd) const;
  // Whether the guard's name still leads to the file fd holds open.
  bool IsGuard(int fd) const;
  // A descriptor of the root folder of its own, for locks that outlive whatever happens to the
  // guard file: the folder stays while it holds the device's files.
  DWORD OpenRootFolder(UniqueFd& fd) const;

 private:
  std::array<UniqueFd, 2> layerFd_;       // the root, then the program layer (if any)
  std::array<std::string, 2> layerPath_;  // their canonical host paths
  std::optional<std::uint64_t> writeBudget_;
  bool readOnlyMedium_ = false;
};

}  // namespace kv::kernel
