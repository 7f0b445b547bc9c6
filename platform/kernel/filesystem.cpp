#include "kernel/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <system_error>

#include "base/text.h"
#include "kernel/kernel.h"

namespace kv::kernel {

namespace {

constexpr int kRootLayer = 0;
constexpr int kProgramLayer = 1;
constexpr std::array<int, 2> kLayers = {kRootLayer, kProgramLayer};

// Characters a CE file name cannot hold, besides control characters.
constexpr std::u16string_view kInvalidNameCharacters = u"<>:\"/|?*";

struct ErrnoError {
  int errnoValue;
  DWORD error;
};
constexpr ErrnoError kErrnoErrors[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ELOOP, ERROR_ACCESS_DENIED},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EBADF, ERROR_INVALID_HANDLE},
};

// What each creation disposition does with a missing and with an existing file.
struct DispositionRule {
  bool createWhenMissing;
  bool openWhenExisting;
  bool truncate;            // an existing file is emptied
  bool replaces;            // a new file takes the place of an existing one
  DWORD errorWhenExisting;  // the last error when the file exists, success or not
};
constexpr std::array<DispositionRule, 5> kDispositionRules = {{
    /* CREATE_NEW */ {true, false, false, false, ERROR_FILE_EXISTS},
    /* CREATE_ALWAYS */ {true, true, true, true, ERROR_ALREADY_EXISTS},
    /* OPEN_EXISTING */ {false, true, false, false, 0},
    /* OPEN_ALWAYS */ {true, true, false, false, ERROR_ALREADY_EXISTS},
    /* TRUNCATE_EXISTING */ {false, true, true, false, 0},
}};

using Parts = std::vector<std::u16string>;

enum class EntryType : std::uint8_t { Missing, Directory, File, Other };

struct Entry {
  EntryType type = EntryType::Missing;
  std::string name;  // the host name, as it is spelt on disk
};

// A path looked up in both layers.
struct Resolved {
  DWORD error = 0;  // nonzero: the folder that would hold the last component is out of reach
  std::array<UniqueFd, 2> dir;        // that folder, in each layer that has it
  std::array<std::string, 2> folder;  // its host path below the layer's top ("" for the top)
  std::array<Entry, 2> entry;         // the last component, in each layer
  int visible = -1;                   // the layer whose entry the path names, -1 for none

  EntryType Type() const { return visible < 0 ? EntryType::Missing : entry[visible].type; }
  const std::string& Name() const { return entry[visible].name; }
  int VisibleDir() const { return dir[visible].get(); }
};

using Layers = std::array<UniqueFd, 2>;

bool IsLeadSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsTrailSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// A name must also be well-formed UTF-16: two different ill-formed names would otherwise map
// to one host name.
bool IsValidName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c < 0x20 || kInvalidNameCharacters.find(c) != std::u16string_view::npos) return false;
    if (IsTrailSurrogate(c)) return false;
    if (IsLeadSurrogate(c)) {
      if (i + 1 == name.size() || !IsTrailSurrogate(name[i + 1])) return false;
      ++i;
    }
  }
  return true;
}

// Splits an absolute CE path into its names; none of them may step outside its folder.
DWORD ParsePath(std::u16string_view path, Parts& parts) {
  parts.clear();
  if (path.size() >= MAX_PATH || path.empty() || path.front() != u'\\') return ERROR_PATH_NOT_FOUND;
  path.remove_prefix(1);
  // "\Windows\" names the folder, as in Win32.
  if (path.size() > 1 && path.back() == u'\\') path.remove_suffix(1);
  while (!path.empty()) {
    std::size_t end = path.find(u'\\');
    std::u16string_view name = path.substr(0, end);
    if (!IsValidName(name)) return ERROR_INVALID_NAME;
    parts.emplace_back(name);
    if (end == std::u16string_view::npos) break;
    path.remove_prefix(end + 1);
    if (path.empty()) return ERROR_INVALID_NAME;
  }
  return 0;
}

EntryType TypeOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISREG(mode)) return EntryType::File;
  return EntryType::Other;  // links, devices, pipes: present, but not for the device to use
}

Entry StatEntry(int dir, std::string name) {
  struct stat st {};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return {TypeOfMode(st.st_mode), std::move(name)};
  if (errno == ENOENT || errno == ENAMETOOLONG) return {};
  return {EntryType::Other, std::move(name)};
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Calls fn(name) for each host name in the folder but "." and "..", at most `limit` of them.
template <class Fn>
void ForEachHostName(int dir, std::size_t limit, Fn&& fn) {
  int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  std::unique_ptr<DIR, DirCloser> d(fdopendir(listing));
  if (!d) {
    close(listing);
    return;
  }
  std::size_t seen = 0;
  while (const dirent* e = readdir(d.get())) {
    std::string_view host = e->d_name;
    if (host == "." || host == "..") continue;
    if (seen++ == limit) return;
    fn(host);
  }
}

// The host name in the folder that equals `name` but for case; when several do, the first in
// byte order, so the choice does not depend on the order of the listing.
std::string FindCaseVariant(int dir, std::u16string_view name) {
  std::string best;
  ForEachHostName(dir, std::numeric_limits<std::size_t>::max(), [&](std::string_view host) {
    if (EqualsNoCase(ToUtf16(host), name) && (best.empty() || host < best)) best = host;
  });
  return best;
}

Entry FindEntry(int dir, std::u16string_view name) {
  Entry exact = StatEntry(dir, ToUtf8(name));
  if (exact.type != EntryType::Missing) return exact;
  std::string variant = FindCaseVariant(dir, name);
  return variant.empty() ? Entry{} : StatEntry(dir, std::move(variant));
}

UniqueFd Duplicate(const UniqueFd& fd) {
  return fd.valid() ? UniqueFd(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)) : UniqueFd();
}

std::array<Entry, 2> FindInLayers(const Resolved& r, std::u16string_view name) {
  std::array<Entry, 2> found;
  for (int layer : kLayers) {
    if (r.dir[layer].valid()) found[layer] = FindEntry(r.dir[layer].get(), name);
  }
  return found;
}

// Moves one layer's walk into the entry when it is a folder; otherwise that layer has no
// folder there.
void Descend(Resolved& r, int layer, const Entry& entry) {
  if (entry.type != EntryType::Directory) {
    r.dir[layer].Reset();
    return;
  }
  r.dir[layer].Reset(openat(r.dir[layer].get(), entry.name.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  r.folder[layer] += r.folder[layer].empty() ? entry.name : "/" + entry.name;
}

// Walks the path through both layers. A folder of the root hides nothing of the program
// layer's folder of the same name (the two merge); a file of the root hides everything below
// its name. With copyUp, folders that only the program layer has are made in the root, so
// something can be created in them.
Resolved Resolve(const Layers& layers, const Parts& parts, bool copyUp) {
  Resolved r;
  for (int layer : kLayers)
    r.dir[layer] = Duplicate(layers[layer]);
  if (parts.empty()) {
    r.entry[kRootLayer] = {EntryType::Directory, "."};
    r.visible = kRootLayer;
    return r;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::array<Entry, 2> step = FindInLayers(r, parts[i]);
    Entry& upper = step[kRootLayer];
    const Entry& lower = step[kProgramLayer];
    if (copyUp && r.dir[kRootLayer].valid() && upper.type == EntryType::Missing &&
        lower.type == EntryType::Directory) {
      if (mkdirat(r.dir[kRootLayer].get(), lower.name.c_str(), 0777) != 0 && errno != EEXIST) {
        r.error = ErrorFromErrno(errno);
        return r;
      }
      upper = StatEntry(r.dir[kRootLayer].get(), lower.name);
    }
    if (upper.type == EntryType::File || upper.type == EntryType::Other) {
      r.error = upper.type == EntryType::File ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
      return r;
    }
    for (int layer : kLayers)
      Descend(r, layer, step[layer]);
    if (!r.dir[kRootLayer].valid() && !r.dir[kProgramLayer].valid()) {
      r.error = ERROR_PATH_NOT_FOUND;
      return r;
    }
  }
  r.entry = FindInLayers(r, parts.back());
  if (r.entry[kRootLayer].type != EntryType::Missing) {
    r.visible = kRootLayer;
  } else if (r.entry[kProgramLayer].type != EntryType::Missing) {
    r.visible = kProgramLayer;
  }
  return r;
}

// The attributes of a host file or folder of a layer. A program-layer folder is not read-only:
// what is created in it lands in the root. Every file is marked for archiving, as a CE object
// store marks the files it holds.
DWORD AttributesOf(const struct stat& st, int layer) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  bool readOnly = layer == kProgramLayer || (st.st_mode & S_IWUSR) == 0;
  return FILE_ATTRIBUTE_ARCHIVE | (readOnly ? FILE_ATTRIBUTE_READONLY : 0);
}

// A host time as a FILETIME count: 100-ns units since 1601, held within what the count can
// say (a file system can hold any time at all).
std::uint64_t FileTimeOf(const timespec& time) {
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  // The last whole second whose ticks, with a fraction added, still fit.
  constexpr auto kLastSecond =
      static_cast<std::int64_t>(std::numeric_limits<std::uint64_t>::max() / kTicksPerSecond) - 1;
  const std::int64_t seconds = std::clamp<std::int64_t>(time.tv_sec, -kSecondsFrom1601To1970,
                                                        kLastSecond - kSecondsFrom1601To1970) +
                               kSecondsFrom1601To1970;
  const auto fraction = static_cast<std::uint64_t>(std::clamp<long>(time.tv_nsec, 0, 999999999));
  return static_cast<std::uint64_t>(seconds) * kTicksPerSecond + fraction / 100;
}

// A host name as a CE name, or nothing when no CE path could name it again: a character CE
// refuses (a backslash, a colon), or bytes that are not UTF-8.
std::optional<std::u16string> CeName(std::string_view host) {
  std::u16string name = ToUtf16(host);
  if (!IsValidName(name) || name.find(u'\\') != std::u16string::npos || ToUtf8(name) != host)
    return std::nullopt;
  return name;
}

// A folder's entries by their names folded for case; an empty slot is a name the device cannot
// use, which still hides the program layer's entry of that name, as it does for a path.
using Listing = std::map<std::u16string, std::optional<DirectoryEntry>>;

// Adds one layer's entries of a folder to the listing, but for the names already in it.
void ListLayer(int dir, int layer, Listing& listing) {
  std::vector<std::string> hosts;
  ForEachHostName(dir, FileSystem::kMaxListing,
                  [&](std::string_view host) { hosts.emplace_back(host); });
  // Of names equal but for case, the first in byte order is the one a path finds.
  std::sort(hosts.begin(), hosts.end());
  for (const std::string& host : hosts) {
    std::optional<std::u16string> name = CeName(host);
    struct stat st {};
    if (!name || fstatat(dir, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::optional<DirectoryEntry> entry;
    if (TypeOfMode(st.st_mode) != EntryType::Other) {
      const bool folder = S_ISDIR(st.st_mode);
      entry = DirectoryEntry{*name, AttributesOf(st, layer),
                             folder ? 0 : static_cast<std::uint64_t>(st.st_size),
                             FileTimeOf(st.st_mtim)};
    }
    listing.try_emplace(FoldCase(*name), std::move(entry));
  }
}

// The last error for a path that names something other than a plain existing file.
DWORD ErrorForNonFile(EntryType type) {
  return type == EntryType::Missing ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
}

int HostOpenFlags(bool read, bool write) {
  if (read && write) return O_RDWR;
  return write ? O_WRONLY : O_RDONLY;
}

bool SameHostFile(const Resolved& a, const Resolved& b) {
  struct stat sa {
  }, sb{};
  return fstatat(a.VisibleDir(), a.Name().c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstatat(b.VisibleDir(), b.Name().c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void SetIdentity(OpenedFile& out) {
  struct stat st {};
  if (fstat(out.fd.get(), &st) == 0) {
    out.device = st.st_dev;
    out.inode = st.st_ino;
  }
}

OpenedFile Failed(DWORD error) {
  OpenedFile out;
  out.error = error;
  return out;
}

// Opens an existing file of a layer. Nothing changes until the admission check has passed.
OpenedFile OpenExisting(const Resolved& found, DWORD access, bool truncate,
                        const FileSystem::AdmitFn& admit) {
  bool write = (access & GENERIC_WRITE) != 0 || truncate;
  // Non-blocking, so that a pipe swapped in for the file cannot stall the open.
  int flags = HostOpenFlags((access & GENERIC_READ) != 0, write) | O_NOFOLLOW | O_CLOEXEC |
              O_NOCTTY | O_NONBLOCK;
  OpenedFile out;
  out.fd.Reset(openat(found.VisibleDir(), found.Name().c_str(), flags));
  if (!out.fd.valid()) return Failed(ErrorFromErrno(errno));
  struct stat st {};
  if (fstat(out.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Failed(ERROR_ACCESS_DENIED);
  // A read-only file is not written, even by a process the host would let write it.
  if (write && (AttributesOf(st, kRootLayer) & FILE_ATTRIBUTE_READONLY) != 0)
    return Failed(ERROR_ACCESS_DENIED);
  if (admit && !admit(st.st_dev, st.st_ino)) return Failed(ERROR_SHARING_VIOLATION);
  if (truncate && ftruncate(out.fd.get(), 0) != 0) return Failed(ErrorFromErrno(errno));
  fcntl(out.fd.get(), F_SETFL, fcntl(out.fd.get(), F_GETFL) & ~O_NONBLOCK);
  out.device = st.st_dev;
  out.inode = st.st_ino;
  return out;
}

// Whether the file a move would replace could have been opened for writing: a read-only file
// (as its attributes say, whoever asks) or one the host would not let this process write is
// kept, as a direct write would have been refused. st receives the file's status.
DWORD CheckReplaceable(const Resolved& target, struct stat& st) {
  st = {};
  // A program file is not changed by a move onto it: the new file lands in the root, over it.
  if (target.visible != kRootLayer) return 0;
  if (fstatat(target.VisibleDir(), target.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return ErrorFromErrno(errno);
  if ((AttributesOf(st, kRootLayer) & FILE_ATTRIBUTE_READONLY) != 0) return ERROR_ACCESS_DENIED;
  if (faccessat(target.VisibleDir(), target.Name().c_str(), W_OK, AT_EACCESS) != 0)
    return ErrorFromErrno(errno);
  return 0;
}

// Creates a file in the root, making the folders on its way that only the program layer has.
OpenedFile CreateInRoot(const Layers& layers, const Parts& parts, Resolved& found,
                        const std::string& name, DWORD access) {
  if (!found.dir[kRootLayer].valid()) {
    found = Resolve(layers, parts, true);
    if (found.error != 0) return Failed(found.error);
  }
  int flags = HostOpenFlags((access & GENERIC_READ) != 0, (access & GENERIC_WRITE) != 0) | O_CREAT |
              O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  OpenedFile out;
  out.fd.Reset(openat(found.dir[kRootLayer].get(), name.c_str(), flags, 0666));
  if (!out.fd.valid()) return Failed(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
  SetIdentity(out);
  return out;
}

// Opens a layer's top folder and returns its canonical host path.
std::string OpenLayer(const std::string& path, const char* what, UniqueFd& fd) {
  fd.Reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    throw std::system_error(errno, std::generic_category(),
                            std::string("cannot open the ") + what + " " + path);
  }
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  if (ec) throw std::system_error(ec, std::string("cannot resolve the ") + what + " " + path);
  return canonical.string();
}

}  // namespace

DWORD ErrorFromErrno(int error, DWORD otherwise) {
  for (const ErrnoError& e : kErrnoErrors) {
    if (e.errnoValue == error) return e.error;
  }
  return otherwise;
}

FileSystem::FileSystem(const KernelOptions& options) {
  if (options.rootDir.empty()) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "the device root folder is not set");
  }
  std::error_code ec;
  std::filesystem::create_directories(options.rootDir, ec);
  if (ec) throw std::system_error(ec, "cannot create the device root " + options.rootDir);
  layerPath_[kRootLayer] = OpenLayer(options.rootDir, "device root", layerFd_[kRootLayer]);
  // Made now, so that a root the device cannot write is refused at boot rather than found
  // out by a single-instance check that would have to let a second copy run.
  UniqueFd guard;
  if (OpenGuard(guard) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot write in the device root " + options.rootDir);
  }
  if (!options.programLayerDir.empty()) {
    layerPath_[kProgramLayer] =
        OpenLayer(options.programLayerDir, "program folder", layerFd_[kProgramLayer]);
  }
}

FileSystem::~FileSystem() = default;

DWORD FileSystem::OpenGuard(UniqueFd& fd) const {
  // Non-blocking and checked, so that a pipe or device put in its place is refused.
  fd.Reset(openat(layerFd_[kRootLayer].get(), kGuardFileName,
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  if (!fd.valid()) return ErrorFromErrno(errno);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    fd.Reset();
    errno = EINVAL;
    return ERROR_ACCESS_DENIED;
  }
  return 0;
}

bool FileSystem::IsGuard(int fd) const {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 &&
         fstatat(layerFd_[kRootLayer].get(), kGuardFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

DWORD FileSystem::OpenRootFolder(UniqueFd& fd) const {
  fd.Reset(openat(layerFd_[kRootLayer].get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() ? 0 : ErrorFromErrno(errno);
}

const std::string& FileSystem::rootRealPath() const {
  return layerPath_[kRootLayer];
}

OpenedFile FileSystem::Open(std::u16string_view path, DWORD access, DWORD disposition,
                            const AdmitFn& admit) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
    return Failed(ERROR_INVALID_PARAMETER);
  const DispositionRule& rule = kDispositionRules[disposition - CREATE_NEW];
  bool writing = (access & GENERIC_WRITE) != 0;
  if (rule.truncate && !rule.replaces && !writing) return Failed(ERROR_INVALID_PARAMETER);
  Parts parts;
  if (DWORD error = ParsePath(path, parts)) return Failed(error);
  Resolved found = Resolve(layerFd_, parts, false);
  if (found.error != 0) return Failed(found.error);

  EntryType type = found.Type();
  if (type == EntryType::Missing) {
    if (!rule.createWhenMissing) return Failed(ERROR_FILE_NOT_FOUND);
    if (readOnlyMedium_) return Failed(ERROR_WRITE_PROTECT);
    return CreateInRoot(layerFd_, parts, found, ToUtf8(parts.back()), access);
  }
  if (type != EntryType::File) return Failed(ERROR_ACCESS_DENIED);
  if (!rule.openWhenExisting) return Failed(rule.errorWhenExisting);
  bool changes = writing || rule.truncate;
  if (changes && readOnlyMedium_) return Failed(ERROR_WRITE_PROTECT);

  OpenedFile out;
  if (found.visible == kProgramLayer && changes) {
    // A program file cannot change; replacing it puts a new file in the root, over it.
    if (!rule.replaces) return Failed(ERROR_ACCESS_DENIED);
    out = CreateInRoot(layerFd_, parts, found, found.Name(), access);
  } else {
    out = OpenExisting(found, access, rule.truncate, admit);
  }
  if (out.fd.valid()) out.error = rule.errorWhenExisting;
  return out;
}

DWORD FileSystem::Delete(std::u16string_view path) {
  Parts parts;
  if (DWORD error = ParsePath(path, parts)) return error;
  Resolved found = Resolve(layerFd_, parts, false);
  if (found.error != 0) return found.error;
  if (found.Type() != EntryType::File) return ErrorForNonFile(found.Type());
  if (found.visible == kProgramLayer) return ERROR_ACCESS_DENIED;
  if (readOnlyMedium_) return ERROR_WRITE_PROTECT;
  if (unlinkat(found.VisibleDir(), found.Name().c_str(), 0) != 0) return ErrorFromErrno(errno);
  return 0;
}

DWORD FileSystem::Move(std::u16string_view from, std::u16string_view to, bool replaceExisting) {
  Parts source, target;
  if (DWORD error = ParsePath(from, source)) return error;
  if (DWORD error = ParsePath(to, target)) return error;
  // The root folder itself never moves, and nothing moves onto it.
  if (source.empty() || target.empty()) return ERROR_ACCESS_DENIED;
  Resolved src = Resolve(layerFd_, source, false);
  if (src.error != 0) return src.error;
  if (src.Type() == EntryType::Missing || src.Type() == EntryType::Other)
    return ErrorForNonFile(src.Type());
  if (src.visible == kProgramLayer) return ERROR_ACCESS_DENIED;
  Resolved dst = Resolve(layerFd_, target, false);
  if (dst.error != 0) return dst.error;

  // A new spelling of the same name renames the entry in place.
  bool sameEntry = dst.visible == kRootLayer && SameHostFile(src, dst);
  bool targetExists = dst.visible >= 0 && !sameEntry;
  struct stat replaced {};
  if (targetExists) {
    if (!replaceExisting) return ERROR_ALREADY_EXISTS;
    // Only a file replaces a file; folders are never replaced.
    if (dst.Type() != EntryType::File || src.Type() != EntryType::File) return ERROR_ACCESS_DENIED;
    if (DWORD error = CheckReplaceable(dst, replaced)) return error;
  }
  if (readOnlyMedium_) return ERROR_WRITE_PROTECT;
  if (!dst.dir[kRootLayer].valid()) {
    dst = Resolve(layerFd_, target, true);
    if (dst.error != 0) return dst.error;
  }
  std::string name = targetExists ? dst.Name() : ToUtf8(target.back());
  unsigned flags = targetExists ? 0 : RENAME_NOREPLACE;
  if (targetExists && dst.visible == kRootLayer &&
      fchmodat(src.VisibleDir(), src.Name().c_str(), replaced.st_mode & 07777, 0) != 0)
    return ErrorFromErrno(errno);
  if (renameat2(src.VisibleDir(), src.Name().c_str(), dst.dir[kRootLayer].get(), name.c_str(),
                flags) != 0) {
    return ErrorFromErrno(errno);
  }
  return 0;
}

DWORD FileSystem::CreateDirectory(std::u16string_view path) {
  Parts parts;
  if (DWORD error = ParsePath(path, parts)) return error;
  Resolved found = Resolve(layerFd_, parts, false);
  if (found.error != 0) return found.error;
  if (found.visible >= 0) return ERROR_ALREADY_EXISTS;
  if (readOnlyMedium_) return ERROR_WRITE_PROTECT;
  if (!found.dir[kRootLayer].valid()) {
    found = Resolve(layerFd_, parts, true);
    if (found.error != 0) return found.error;
  }
  if (mkdirat(found.dir[kRootLayer].get(), ToUtf8(parts.back()).c_str(), 0777) != 0)
    return ErrorFromErrno(errno);
  return 0;
}

DWORD FileSystem::Attributes(std::u16string_view path, DWORD& attributes) const {
  attributes = INVALID_FILE_ATTRIBUTES;
  Parts parts;
  if (DWORD error = ParsePath(path, parts)) return error;
  Resolved found = Resolve(layerFd_, parts, false);
  if (found.error != 0) return found.error;
  if (found.Type() == EntryType::Missing || found.Type() == EntryType::Other)
    return ErrorForNonFile(found.Type());
  struct stat st {};
  if (fstatat(found.VisibleDir(), found.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return ErrorFromErrno(errno);
  attributes = AttributesOf(st, found.visible);
  return 0;
}

bool FileSystem::Exists(std::u16string_view path) const {
  DWORD attributes = 0;
  return Attributes(path, attributes) == 0;
}

DWORD FileSystem::List(std::u16string_view folder, std::vector<DirectoryEntry>& entries) const {
  entries.clear();
  Parts parts;
  if (DWORD error = ParsePath(folder, parts)) return error;
  Resolved found = Resolve(layerFd_, parts, false);
  if (found.error != 0) return found.error;
  if (found.Type() == EntryType::Other) return ERROR_ACCESS_DENIED;
  if (found.Type() != EntryType::Directory) return ERROR_PATH_NOT_FOUND;
  if (!parts.empty()) {
    for (int layer : kLayers)
      Descend(found, layer, found.entry[layer]);
  }
  Listing listing;
  for (int layer : kLayers) {
    if (found.dir[layer].valid()) ListLayer(found.dir[layer].get(), layer, listing);
  }
  for (auto& [folded, entry] : listing) {
    if (entry && entries.size() < kMaxListing) entries.push_back(std::move(*entry));
  }
  return 0;
}

std::optional<std::string> FileSystem::HostPath(std::u16string_view path) const {
  Parts parts;
  if (ParsePath(path, parts) != 0) return std::nullopt;
  Resolved found = Resolve(layerFd_, parts, false);
  if (found.error != 0 || found.Type() == EntryType::Missing || found.Type() == EntryType::Other)
    return std::nullopt;
  std::string host = layerPath_[found.visible];
  if (!found.folder[found.visible].empty()) host += "/" + found.folder[found.visible];
  if (!parts.empty()) host += "/" + found.Name();
  return host;
}

DWORD FileSystem::Read(int fd, void* buffer, std::size_t size, std::size_t& done) {
  done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno, ERROR_READ_FAULT);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

DWORD FileSystem::Write(int fd, const void* data, std::size_t size, std::size_t& done) {
  done = 0;
  std::size_t allowed = size;
  if (writeBudget_)
    allowed = static_cast<std::size_t>(std::min<std::uint64_t>(size, *writeBudget_));
  DWORD error = 0;
  while (done < allowed) {
    ssize_t n = ::write(fd, static_cast<const char*>(data) + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrorFromErrno(errno, ERROR_WRITE_FAULT);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (writeBudget_) *writeBudget_ -= done;
  if (error == 0 && done < size) error = ERROR_DISK_FULL;
  return error;
}

DWORD FileSystem::Flush(int fd) {
  return fsync(fd) == 0 ? 0 : ErrorFromErrno(errno, ERROR_WRITE_FAULT);
}

DWORD FileSystem::Size(int fd, std::uint64_t& size) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return ErrorFromErrno(errno);
  size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

}  // namespace kv::kernel
