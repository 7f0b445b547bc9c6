#include "host/data_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kv {

namespace {

constexpr std::string_view kDataSubdir = "share/kestrovan";
constexpr std::string_view kPresenterSubdir = "lib/kestrovan/presenters";
constexpr std::string_view kAccessBridgeSubdir = "lib/kestrovan/accessibility";
constexpr std::string_view kDeviceModuleSubdir = "lib/kestrovan/device";
constexpr std::string_view kFontModuleSubdir = "lib/kestrovan/fonts";
constexpr std::size_t kMaxProfileName = 64;

// A folder of data to be trusted, with its parent (which could swap it for another): each
// belongs to root or to the owner of the executable, and no one else may write in it. A
// folder anyone may plant (beside a copy in /tmp, say) is passed over.
bool IsTrusted(const std::filesystem::path& folder, std::optional<uid_t> exeOwner) {
  for (const std::filesystem::path& f : {folder, folder.parent_path()}) {
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const bool owner = st.st_uid == 0 || (exeOwner && st.st_uid == *exeOwner);
    if (!owner || (st.st_mode & S_IWOTH) != 0) return false;
  }
  return true;
}

bool IsProfileNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// subdir beside the executable (the build tree), else beside its bin/ folder (installed).
std::filesystem::path OwnFolderFor(const std::filesystem::path& exePath, std::string_view subdir) {
  const std::filesystem::path bin = exePath.parent_path();
  const std::filesystem::path beside = bin / subdir;
  const std::filesystem::path above = (bin.parent_path() / subdir).lexically_normal();
  struct stat exe {};
  const bool exeKnown = ::stat(exePath.c_str(), &exe) == 0;
  for (const std::filesystem::path& folder : {beside, above}) {
    if (IsTrusted(folder, exeKnown ? std::optional(exe.st_uid) : std::nullopt)) return folder;
  }
  return above;
}

std::filesystem::path OwnFolder(std::string_view subdir) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc the executable cannot be located; the installed default is all that is left.
  if (ec) return std::filesystem::path("/usr") / subdir;
  return OwnFolderFor(exe, subdir);
}

}  // namespace

std::filesystem::path DataDirFor(const std::filesystem::path& exePath) {
  return OwnFolderFor(exePath, kDataSubdir);
}

std::filesystem::path DataDir() {
  return OwnFolder(kDataSubdir);
}

std::filesystem::path PresenterDir() {
  return OwnFolder(kPresenterSubdir);
}

std::filesystem::path DeviceModuleDir() {
  return OwnFolder(kDeviceModuleSubdir);
}

std::filesystem::path FontModuleDir() {
  return OwnFolder(kFontModuleSubdir);
}

std::filesystem::path AccessBridgeDir() {
  return OwnFolder(kAccessBridgeSubdir);
}

std::filesystem::path AccessBridgeDirFor(const std::filesystem::path& exePath) {
  return OwnFolderFor(exePath, kAccessBridgeSubdir);
}

std::filesystem::path ProfilePath(std::string_view device) {
  if (device.find('/') != std::string_view::npos || device.ends_with(".json"))
    return std::filesystem::path(device);
  const std::filesystem::path folder = DataDir() / "profiles";
  const std::string name(device);
  std::error_code ec;
  const bool wellFormed = !name.empty() && name.size() <= kMaxProfileName &&
                          std::all_of(name.begin(), name.end(), IsProfileNameCharacter);
  if (wellFormed && std::filesystem::is_regular_file(folder / (name + ".json"), ec))
    return folder / (name + ".json");
  throw std::runtime_error("no device profile named '" + name + "' in " + folder.string() +
                           " (a profile file is named by a path with a '/' or ending in .json)");
}

std::string ShippedProfilesText() {
  const std::filesystem::path folder = DataDir() / "profiles";
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() == ".json") names.push_back(it->path().stem().string());
  }
  std::sort(names.begin(), names.end());
  std::string text = "Shipped device profiles (--device NAME) in " + folder.string() + ":";
  for (const std::string& name : names)
    text += " " + name;
  return text + (names.empty() ? " none\n" : "\n");
}

}  // namespace kv
