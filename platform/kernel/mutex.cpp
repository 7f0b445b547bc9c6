// Mutexes. A named mutex is also seen by other processes on the same device: it is an
// exclusive lock on one byte of the device root's guard file, at an offset given by the name,
// taken by the first process that creates the name and held while that process keeps a handle
// open. The lock belongs to the open file (an OFD lock), so the operating system drops it when
// the process ends, however it ends: a crashed copy holds nothing. Every process that boots the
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

// Takes the name's lock for this process. Succeeds with an invalid descriptor when another
// process holds it.
DWORD TakeNameLock(const kv::kernel::FileSystem& fs, std::u16string_view name, UniqueFd& lock) {
  UniqueFd fd;
  if (DWORD error = fs.OpenGuard(fd)) return error;
  struct flock byte {};
  byte.l_type = F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = static_cast<off_t>(Fnv1a(kv::ToUtf8(name)) & kOffsetMask);
  byte.l_len = 1;
  if (fcntl(fd.get(), F_OFD_SETLK, &byte) == 0) {
    lock = std::move(fd);
    return 0;
  }
  return errno == EAGAIN || errno == EACCES ? 0 : kv::kernel::ErrorFromErrno(errno);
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
      if (DWORD lockError = TakeNameLock(kernel->fs(), mutexName, state->lock)) {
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
