// The file API: CreateFileW and the calls on its handles, and the calls that work on paths.
#include <limits>
#include <string_view>

#include "base/text.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"
#include "kernel/objects.h"

namespace {

using kv::kernel::FileObject;
using kv::kernel::FileSystem;
using kv::kernel::Kernel;

constexpr DWORD kInvalidFileSize = 0xFFFFFFFF;

// A path argument, read no further than a valid path can reach: a longer one is cut at
// MAX_PATH characters, which the file system refuses.
std::u16string_view PathArgument(LPCWSTR path) {
  return {path, kv::BoundedLength(path, MAX_PATH)};
}

// The file system for a call with a path argument; null, with the last error set, when there
// is none or the path is null.
FileSystem* FileSystemFor(LPCWSTR path) {
  Kernel* kernel = kv::kernel::Current();
  if (kernel == nullptr) {
    kv::SetError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  if (path == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &kernel->fs();
}

FileObject* FindFile(HANDLE file) {
  Kernel* kernel = kv::kernel::Current();
  FileObject* object =
      kernel != nullptr ? kernel->objects().files().Get(kv::FromHandle(file)) : nullptr;
  if (object == nullptr) kv::SetError(ERROR_INVALID_HANDLE);
  return object;
}

HANDLE InvalidHandle() {
  return INVALID_HANDLE_VALUE;
}

HANDLE FailedOpen(DWORD error) {
  kv::SetError(error);
  return InvalidHandle();
}

BOOL Succeeded(DWORD error) {
  if (error == 0) return TRUE;
  kv::SetError(error);
  return FALSE;
}

// The checks ReadFile and WriteFile share: the handle, the access it was opened with, and
// the arguments (this platform has no overlapped input and output).
FileObject* FileForTransfer(HANDLE file, DWORD access, const void* buffer, DWORD size, LPDWORD done,
                            LPVOID overlapped) {
  if (done != nullptr) *done = 0;
  FileObject* object = FindFile(file);
  if (object == nullptr) return nullptr;
  if ((object->access & access) == 0) {
    kv::SetError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (done == nullptr || overlapped != nullptr || (buffer == nullptr && size > 0)) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return object;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
  FileSystem* fs = FileSystemFor(fileName);
  if (fs == nullptr) return InvalidHandle();
  kv::kernel::KernelObjects& objects = kv::kernel::Current()->objects();
  DWORD access = desiredAccess & (GENERIC_READ | GENERIC_WRITE);
  DWORD share = shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE);
  kv::kernel::OpenedFile opened =
      fs->Open(PathArgument(fileName), access, creationDisposition, [&](dev_t device, ino_t inode) {
        return objects.SharingAllows(device, inode, access, share);
      });
  if (!opened.fd.valid()) return FailedOpen(opened.error);
  auto object = std::make_unique<FileObject>();
  object->fd = std::move(opened.fd);
  object->device = opened.device;
  object->inode = opened.inode;
  object->access = access;
  object->share = share;
  std::uint64_t handle = objects.files().Add(std::move(object));
  if (handle == 0) return FailedOpen(ERROR_TOO_MANY_OPEN_FILES);
  kv::SetError(opened.error);
  return kv::ToHandle<HANDLE>(handle);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID overlapped) {
  FileObject* object =
      FileForTransfer(file, GENERIC_READ, buffer, bytesToRead, bytesRead, overlapped);
  if (object == nullptr) return FALSE;
  std::size_t done = 0;
  DWORD error = kv::kernel::Current()->fs().Read(object->fd.get(), buffer, bytesToRead, done);
  *bytesRead = static_cast<DWORD>(done);
  return Succeeded(error);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPVOID overlapped) {
  FileObject* object =
      FileForTransfer(file, GENERIC_WRITE, buffer, bytesToWrite, bytesWritten, overlapped);
  if (object == nullptr) return FALSE;
  std::size_t done = 0;
  DWORD error = kv::kernel::Current()->fs().Write(object->fd.get(), buffer, bytesToWrite, done);
  *bytesWritten = static_cast<DWORD>(done);
  return Succeeded(error);
}

BOOL FlushFileBuffers(HANDLE file) {
  FileObject* object = FindFile(file);
  if (object == nullptr) return FALSE;
  if ((object->access & GENERIC_WRITE) == 0) return Succeeded(ERROR_ACCESS_DENIED);
  return Succeeded(kv::kernel::Current()->fs().Flush(object->fd.get()));
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  FileObject* object = FindFile(file);
  if (object == nullptr) return kInvalidFileSize;
  std::uint64_t size = 0;
  DWORD error = kv::kernel::Current()->fs().Size(object->fd.get(), size);
  if (error != 0) {
    kv::SetError(error);
    return kInvalidFileSize;
  }
  if (fileSizeHigh != nullptr) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  // A size whose low part is 0xFFFFFFFF is told from a failure by the last error.
  kv::SetError(0);
  return static_cast<DWORD>(size & std::numeric_limits<DWORD>::max());
}

BOOL DeleteFileW(LPCWSTR fileName) {
  FileSystem* fs = FileSystemFor(fileName);
  return fs != nullptr && Succeeded(fs->Delete(PathArgument(fileName)));
}

BOOL MoveFileW(LPCWSTR existingName, LPCWSTR newName) {
  return MoveFileExW(existingName, newName, 0);
}

BOOL MoveFileExW(LPCWSTR existingName, LPCWSTR newName, DWORD flags) {
  FileSystem* fs = FileSystemFor(existingName);
  if (fs == nullptr) return FALSE;
  if (newName == nullptr) return Succeeded(ERROR_INVALID_PARAMETER);
  bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  return Succeeded(fs->Move(PathArgument(existingName), PathArgument(newName), replace));
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security) {
  FileSystem* fs = FileSystemFor(pathName);
  return fs != nullptr && Succeeded(fs->CreateDirectory(PathArgument(pathName)));
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  FileSystem* fs = FileSystemFor(fileName);
  if (fs == nullptr) return INVALID_FILE_ATTRIBUTES;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  DWORD error = fs->Attributes(PathArgument(fileName), attributes);
  if (error != 0) kv::SetError(error);
  return attributes;
}
