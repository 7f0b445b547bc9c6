// Mutexes. A named mutex is also seen by other processes on the same device: it is an
// exclusive lock on a file in the user's runtime folder, taken by the first process that
// creates the name and held while that process keeps a handle open. The operating system drops
// the lock when the process ends, however it ends, so a crashed copy holds nothing. The file
// is keyed by the device root as well as the name, so devices with their own roots (tests, a
// second profile) do not see each other's mutexes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"
#include "kernel/filesystem.h"
#include "kernel/kernel.h"
#include "kernel/objects.h"

namespace {

using kv::kernel::MutexState;
using kv::UniqueFd;

// The longest name part of a lock file name written out in hex; a longer name is hashed, so
// the file name stays within the host's limit.
constexpr std::size_t kMaxHexNameBytes = 100;

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

std::string Hex64(std::uint64_t value) {
  std::string big(8, '\0');
  for (int i = 7; i >= 0; --i, value >>= 8)
    big[i] = static_cast<char>(value & 0xFF);
  return Hex(big);
}

std::string LockFileName(const std::string& deviceRoot, std::u16string_view name) {
  std::string utf8 = kv::ToUtf8(name);
  // Hashed names start with 'x', which no hex spelling does.
  std::string namePart = utf8.size() <= kMaxHexNameBytes ? Hex(utf8) : "x" + Hex64(Fnv1a(utf8));
  return "mutex-" + Hex64(Fnv1a(deviceRoot)) + "-" + namePart + ".lock";
}

// $XDG_RUNTIME_DIR, or else a private folder of ours in /tmp. The fallback must be a real
// folder owned by this user and closed to everyone else: otherwise another user could hold
// our locks or watch our names.
UniqueFd OpenRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return UniqueFd(open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  std::string fallback = "/tmp/kestrovan-" + std::to_string(getuid());
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return {};
  UniqueFd folder(open(fallback.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!folder.valid() || fstat(folder.get(), &st) != 0 || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

// Takes the name's lock for this process. Succeeds with an invalid descriptor when another
// process holds it.
DWORD TakeNameLock(const std::string& deviceRoot, std::u16string_view name, UniqueFd& lock) {
  UniqueFd folder = OpenRuntimeFolder();
  if (!folder.valid()) return ERROR_ACCESS_DENIED;
  std::string file = LockFileName(deviceRoot, name);
  UniqueFd fd(openat(folder.get(), file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return kv::kernel::ErrorFromErrno(errno);
  if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
    lock = std::move(fd);
    return 0;
  }
  return errno == EWOULDBLOCK ? 0 : kv::kernel::ErrorFromErrno(errno);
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
      if (DWORD lockError = TakeNameLock(kernel->fs().rootRealPath(), mutexName, state->lock)) {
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
