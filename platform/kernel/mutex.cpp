// Mutexes. A named mutex is also seen by other processes on the same device: it is an
// exclusive lock on one byte of the device root's guard file, at an offset given by the name,
// taken by the first process that creates the name and held while that process keeps a handle
// open, with a mark on the same byte of the root folder for when the guard file is deleted or
// replaced while the process runs. The locks belong to the open file (OFD locks), so the
// operating system drops them when the process ends, however it ends: a crashed copy holds
// nothing. Every process that boots the
// same root folder opens the same guard file, whatever path or environment it was started
// with; devices with their own roots (tests, a second profile) do not see each other's names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"
#include "kernel/objects.h"

namespace {

using kv::UniqueFd;
using kv::kernel::MutexState;

// Offsets below 2^62 keep every lock well inside what a file offset can say. Two names share a
// byte only if their 64-bit hashes agree in these bits.
constexpr std::uint64_t kOffsetMask = (1ull << 62) - 1;

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Tries a lock of one byte; false with errno when it is not taken.
bool LockByte(int fd, short type, off_t offset) {
  struct flock byte {};
  byte.l_type = type;
  byte.l_whence = SEEK_SET;
  byte.l_start = offset;
  byte.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &byte) == 0;
}

// Whether another open file holds a lock on the byte.
bool LockedElsewhere(int fd, off_t offset) {
  struct flock byte {};
  byte.l_type = F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = offset;
  byte.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &byte) == 0 && byte.l_type != F_UNLCK;
}

bool IsHeld(int error) {
  return error == EAGAIN || error == EACCES;
}

// File systems that keep no locks on a folder (some network ones): the guard file stands alone.
bool FolderCannotLock(int error) {
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == EBADF;
}

// Guard files replaced under this process before it could hold one: past this, it gives up.
constexpr int kGuardAttempts = 8;

// Takes the name's locks for this process: a write lock on its byte of the guard file, which
// only one process can hold, and a mark (a shared lock) on the same byte of the root folder,
// which stays with the process whatever happens to the guard file. Succeeds with no lock taken
// when another process holds the name: its lock, or its mark where its guard file was deleted
// or replaced while it ran.
DWORD TakeNameLock(const kv::kernel::FileSystem& fs, std::u16string_view name, MutexState& state) {
  const auto offset = static_cast<off_t>(Fnv1a(kv::ToUtf8(name)) & kOffsetMask);
  for (int attempt = 0; attempt < kGuardAttempts; ++attempt) {
    UniqueFd guard;
    if (DWORD error = fs.OpenGuard(guard)) return error;
    if (!LockByte(guard.get(), F_WRLCK, offset))
      return IsHeld(errno) ? 0 : kv::kernel::ErrorFromErrno(errno);
    // Replaced between its opening and the lock: the lock is on a file no one else will open.
    if (!fs.IsGuard(guard.get())) continue;
    UniqueFd mark;
    if (DWORD error = fs.OpenRootFolder(mark)) return error;
    if (LockByte(mark.get(), F_RDLCK, offset)) {
      if (LockedElsewhere(mark.get(), offset)) return 0;
      state.mark = std::move(mark);
    } else if (!FolderCannotLock(errno)) {
      return kv::kernel::ErrorFromErrno(errno);
    }
    state.lock = std::move(guard);
    return 0;
  }
  return ERROR_SHARING_VIOLATION;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name) {
  kv::kernel::Kernel* kernel = kv::kernel::Current();
  if (kernel == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::u16string_view mutexName(name, kv::BoundedLength(name, MAX_PATH + 1));
  if (mutexName.size() > MAX_PATH) {
    kv::SetError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  kv::kernel::KernelObjects& objects = kernel->objects();
  std::shared_ptr<MutexState> state;
  if (!mutexName.empty()) state = objects.FindNamedMutex(mutexName);
  DWORD error = state != nullptr ? ERROR_ALREADY_EXISTS : 0;
  if (state == nullptr) {
    state = std::make_shared<MutexState>();
    state->name = mutexName;
    if (!mutexName.empty()) {
      if (DWORD lockError = TakeNameLock(kernel->fs(), mutexName, *state)) {
        kv::SetError(lockError);
        return nullptr;
      }
      if (!state->lock.valid()) error = ERROR_ALREADY_EXISTS;
      objects.RememberNamedMutex(state);
    }
    // Only the creator of a mutex can own it from the start, as in Win32.
    if (initialOwner && error == 0) state->ownership = 1;
  }
  std::uint64_t handle = objects.mutexes().Add(
      std::make_unique<kv::kernel::MutexObject>(kv::kernel::MutexObject{std::move(state)}));
  if (handle == 0) {
    kv::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  kv::SetError(error);
  return kv::ToHandle<HANDLE>(handle);
}

BOOL ReleaseMutex(HANDLE mutex) {
  kv::kernel::Kernel* kernel = kv::kernel::Current();
  kv::kernel::MutexObject* object =
      kernel != nullptr ? kernel->objects().mutexes().Get(kv::FromHandle(mutex)) : nullptr;
  if (object == nullptr) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->state->ownership == 0) {
    kv::SetError(ERROR_NOT_OWNER);
    return FALSE;
  }
  --object->state->ownership;
  return TRUE;
}
