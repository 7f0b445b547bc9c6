#include "kernel/objects.h"

#include "kernel/kernel.h"

namespace kv::kernel {

namespace {

// Whether handles opened with `access` are compatible with handles that share `share`.
bool Permits(DWORD share, DWORD access) {
  bool readOk = (access & GENERIC_READ) == 0 || (share & FILE_SHARE_READ) != 0;
  bool writeOk = (access & GENERIC_WRITE) == 0 || (share & FILE_SHARE_WRITE) != 0;
  return readOk && writeOk;
}

}  // namespace

KernelObjects::KernelObjects(Platform& platform)
    : files_(HandleKind::File, &platform.handles),
      mutexes_(HandleKind::Mutex, &platform.handles),
      searches_(HandleKind::Search, &platform.handles) {
  SetCloser(HandleKind::File, [this](std::uint64_t h) { return files_.Remove(h) != nullptr; });
  SetCloser(HandleKind::Mutex, [this](std::uint64_t h) { return mutexes_.Remove(h) != nullptr; });
}

KernelObjects::~KernelObjects() = default;

bool KernelObjects::SharingAllows(dev_t device, ino_t inode, DWORD access, DWORD share) const {
  // A handle that reads and writes nothing (for the size or attributes) takes no part.
  if (access == 0) return true;
  bool allowed = true;
  files_.ForEach([&](std::uint64_t, const FileObject& open) {
    if (open.access == 0 || open.device != device || open.inode != inode) return;
    allowed = allowed && Permits(open.share, access) && Permits(share, open.access);
  });
  return allowed;
}

std::shared_ptr<MutexState> KernelObjects::FindNamedMutex(std::u16string_view name) {
  auto it = namedMutexes_.find(name);
  return it != namedMutexes_.end() ? it->second.lock() : nullptr;
}

void KernelObjects::RememberNamedMutex(const std::shared_ptr<MutexState>& mutex) {
  std::erase_if(namedMutexes_, [](const auto& entry) { return entry.second.expired(); });
  namedMutexes_[mutex->name] = mutex;
}

bool KernelObjects::Close(std::uint64_t handle) {
  const Closer& closer = closers_[static_cast<std::size_t>(HandleValue::Kind(handle))];
  return closer && closer(handle);
}

void KernelObjects::SetCloser(HandleKind kind, Closer closer) {
  closers_[static_cast<std::size_t>(kind)] = std::move(closer);
}

}  // namespace kv::kernel

BOOL CloseHandle(HANDLE object) {
  kv::kernel::Kernel* kernel = kv::kernel::Current();
  if (kernel == nullptr || !kernel->objects().Close(kv::FromHandle(object))) {
    kv::SetError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
