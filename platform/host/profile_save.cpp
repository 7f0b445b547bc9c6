#include "host/profile_save.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "device/profile_device.h"
#include "base/output_file.h"

namespace kv {
namespace {

// The root, or its nearest folder that exists: the file system the root is or would be on.
std::filesystem::path ExistingFolderOf(std::filesystem::path folder) {
  std::error_code ec;
  folder = std::filesystem::absolute(folder, ec);
  while (!std::filesystem::is_directory(folder, ec) && folder.has_relative_path())
    folder = folder.parent_path();
  return folder;
}

}  // namespace

bool SaveProfile(const Device& device, const std::string& rootDir, const std::string& path,
                 std::string& error) {
  Profile profile;
  try {
    profile = CaptureProfile(device, ExistingFolderOf(rootDir).string());
  } catch (const std::runtime_error& e) {
    error = std::string(e.what()) + "; nothing was written";
    return false;
  }
  const std::string text = ProfileJson(profile);
  if (text.size() > kMaxProfileBytes) {
    error = "the device's profile would be larger than a profile may be; nothing was written";
    return false;
  }
  // A fact this device reports that no profile can hold would make a file --device refuses.
  try {
    ParseProfile(text);
  } catch (const std::runtime_error& e) {
    error = std::string("the device reports what a profile cannot hold (") + e.what() +
            "); nothing was written";
    return false;
  }
  return WriteOutputFile(path, text, error);
}

}  // namespace kv
