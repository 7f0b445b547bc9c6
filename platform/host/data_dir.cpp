#include "host/data_dir.h"

#include <string_view>
#include <system_error>

namespace kv {

namespace {

constexpr std::string_view kDataSubdir = "share/kestrovan";

}  // namespace

std::filesystem::path DataDirFor(const std::filesystem::path& exePath) {
  const std::filesystem::path bin = exePath.parent_path();
  std::filesystem::path beside = bin / kDataSubdir;
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec)) return beside;
  return (bin.parent_path() / kDataSubdir).lexically_normal();
}

std::filesystem::path DataDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc the executable cannot be located; the installed default is all that is left.
  if (ec) return std::filesystem::path("/usr") / kDataSubdir;
  return DataDirFor(exe);
}

}  // namespace kv
