#include "gdi/font_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/module_entry.h"
#include "gdi/font_matcher.h"

namespace kv::gdi {

namespace {

// Where Debian puts DejaVu, for a fontconfig that finds nothing suitable.
constexpr const char* kDejaVuFiles[kFaceRoles] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
};

constexpr const char* kRoleNames[kFaceRoles] = {"regular", "bold", "narrow", "narrow-bold"};

constexpr std::string_view kMemoryHeader = "kestrovan font choice 1";
// A memory is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMemoryLimit = std::size_t{16} * 1024;
constexpr int kMaxFaceIndex = 0xFFFF;

// --- the search ------------------------------------------------------------------------

class Search {
 public:
  Search(const FontSources& sources, const FaceCheck& usable)
      : sources_(sources), usable_(usable) {}

  FaceFiles Run() {
    FaceFiles files;
    if (FindMetricFaces(files)) return files;
    files = {};
    FindSansFaces(files);
    return files;
  }

 private:
  bool Usable(const std::optional<FontFile>& file) const {
    return file && !file->path.empty() && usable_(*file);
  }

  // The Tahoma-metric face at its known file, else by its family through fontconfig.
  std::optional<FontFile> Metric(const std::string& file, FaceRole role) {
    if (std::optional<FontFile> known = FontFile{file}; Usable(known)) return known;
    if (sources_.metricFamily.empty()) return std::nullopt;
    std::optional<FontFile> named = Match(sources_.metricFamily, true, role);
    return Usable(named) ? named : std::nullopt;
  }

  // fontconfig's sans for the role, else DejaVu's file.
  std::optional<FontFile> Sans(FaceRole role) {
    if (std::optional<FontFile> matched = Match("sans-serif", false, role); Usable(matched))
      return matched;
    std::optional<FontFile> known = FontFile{kDejaVuFiles[role]};
    return Usable(known) ? known : std::nullopt;
  }

  // The narrow roles stay empty: the face is narrow enough for them.
  bool FindMetricFaces(FaceFiles& files) {
    std::optional<FontFile> regular = Metric(sources_.metricRegular, kRegularFace);
    if (!regular) return false;
    files[kRegularFace] = *regular;
    if (auto bold = Metric(sources_.metricBold, kBoldFace)) files[kBoldFace] = *bold;
    return true;
  }

  void FindSansFaces(FaceFiles& files) {
    for (FaceRole upright : {kRegularFace, kNarrowFace}) {
      std::optional<FontFile> face = Sans(upright);
      if (!face) continue;
      files[upright] = *face;
      const FaceRole bold = upright == kRegularFace ? kBoldFace : kNarrowBoldFace;
      if (auto boldFace = Sans(bold)) files[bold] = *boldFace;
    }
  }

  // fontconfig's answer, from the matcher module loaded at the first question; none without
  // the module.
  std::optional<FontFile> Match(const std::string& family, bool exact, FaceRole role) {
    if (!matcher_) matcher_ = OpenMatcher();
    return *matcher_ ? (*matcher_)->Match(family, exact, role) : std::nullopt;
  }

  std::unique_ptr<FontMatcher> OpenMatcher() const {
    if (sources_.modules.empty()) return nullptr;
    std::string error;
    auto* open = reinterpret_cast<OpenFontMatcherFunction*>(
        ModuleEntry(std::filesystem::path(sources_.modules) / kFontMatcherModuleFile,
                    kOpenFontMatcherSymbol, error));
    return std::unique_ptr<FontMatcher>(open != nullptr ? open() : nullptr);
  }

  const FontSources& sources_;
  const FaceCheck& usable_;
  std::optional<std::unique_ptr<FontMatcher>> matcher_;
};

// --- the memory ------------------------------------------------------------------------

std::optional<std::filesystem::path> AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

// An XDG base folder: the variable when it holds an absolute path, else the default under HOME.
std::optional<std::filesystem::path> BaseFolder(const char* variable, const char* underHome) {
  if (auto set = AbsoluteEnv(variable)) return set;
  if (auto home = AbsoluteEnv("HOME")) return *home / underHome;
  return std::nullopt;
}

// What fontconfig reads its configuration, caches and fonts from: a change in any of them
// (a font package installed, fc-cache run, a user's configuration edited) may change its
// answer. Mostly fontconfig's own defaults on Debian.
std::vector<std::filesystem::path> FontconfigPaths() {
  std::vector<std::filesystem::path> paths = {"/etc/fonts/fonts.conf", "/etc/fonts/conf.d",
                                              "/usr/share/fonts", "/usr/local/share/fonts",
                                              "/var/cache/fontconfig"};
  if (auto file = AbsoluteEnv("FONTCONFIG_FILE")) paths.push_back(*file);
  if (auto config = BaseFolder("XDG_CONFIG_HOME", ".config")) {
    paths.push_back(*config / "fontconfig" / "fonts.conf");
    paths.push_back(*config / "fontconfig" / "conf.d");
  }
  if (auto data = BaseFolder("XDG_DATA_HOME", ".local/share")) paths.push_back(*data / "fonts");
  if (auto cache = BaseFolder("XDG_CACHE_HOME", ".cache")) paths.push_back(*cache / "fontconfig");
  if (auto home = AbsoluteEnv("HOME")) {
    paths.push_back(*home / ".fonts");
    paths.push_back(*home / ".fonts.conf");
    paths.push_back(*home / ".fonts.conf.d");
  }
  return paths;
}

std::string StampOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "stamp - " + path.string();
  return "stamp " + std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec) +
         " " + std::to_string(st.st_size) + " " + path.string();
}

std::string EnvLine(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string("env ") + name : std::string("env ") + name + "=" + value;
}

// Everything the choice was made from, one line each, in a fixed order.
std::vector<std::string> StampsOf(const FontSources& sources, const FaceFiles& files) {
  std::vector<std::filesystem::path> paths;
  const auto watch = [&](const std::filesystem::path& path) {
    if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(path);
  };
  for (const FontFile& file : files)
    watch(file.path);
  watch(sources.metricRegular);
  watch(sources.metricBold);
  for (const char* known : kDejaVuFiles)
    watch(known);
  for (const auto& path : FontconfigPaths())
    watch(path);
  std::vector<std::string> stamps;
  stamps.reserve(paths.size() + 4);
  for (const auto& path : paths)
    stamps.push_back(StampOf(path));
  stamps.push_back("family " + sources.metricFamily);
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
    stamps.push_back(EnvLine(name));
  return stamps;
}

bool OneLine(std::string_view text) {
  return text.find('\n') == std::string_view::npos;
}

std::optional<std::string> ReadRegularFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string text(kMemoryLimit + 1, '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > kMemoryLimit) return std::nullopt;
  text.resize(done);
  return text;
}

// The memory's text; nullopt for anything but a small regular file (a FIFO or a device put in
// its place must not hold the start up).
std::optional<std::string> ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text = ReadRegularFile(fd);
  ::close(fd);
  return text;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::optional<int> FaceIndex(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int value = 0;
  for (char c : digits)
    value = value * 10 + (c - '0');
  if (value > kMaxFaceIndex) return std::nullopt;
  return value;
}

// "face ROLE INDEX PATH": fills the role's slot once; false for anything else.
bool ReadFaceLine(std::string_view line, FaceFiles& files, std::array<bool, kFaceRoles>& seen) {
  constexpr std::string_view kFace = "face ";
  if (!line.starts_with(kFace)) return false;
  line.remove_prefix(kFace.size());
  const std::size_t roleEnd = line.find(' ');
  if (roleEnd == std::string_view::npos) return false;
  const auto role =
      std::find(std::begin(kRoleNames), std::end(kRoleNames), line.substr(0, roleEnd));
  if (role == std::end(kRoleNames)) return false;
  const auto slot = static_cast<std::size_t>(role - std::begin(kRoleNames));
  line.remove_prefix(roleEnd + 1);
  const std::size_t indexEnd = line.find(' ');
  if (indexEnd == std::string_view::npos || seen[slot]) return false;
  const std::optional<int> index = FaceIndex(line.substr(0, indexEnd));
  const std::string_view path = line.substr(indexEnd + 1);
  if (!index || !path.starts_with('/')) return false;
  seen[slot] = true;
  files[slot] = FontFile{std::string(path), *index};
  return true;
}

void Remember(const FontSources& sources, const FaceFiles& files) {
  std::string text = std::string(kMemoryHeader) + "\n";
  for (int role = 0; role < kFaceRoles; ++role) {
    if (files[role].path.empty()) continue;
    text += std::string("face ") + kRoleNames[role] + " " + std::to_string(files[role].index) +
            " " + files[role].path + "\n";
  }
  for (const std::string& stamp : StampsOf(sources, files)) {
    if (!OneLine(stamp)) return;  // a name with a line break in it cannot be read back
    text += stamp + "\n";
  }
  for (const FontFile& file : files) {
    if (!OneLine(file.path)) return;
  }
  const std::filesystem::path target(sources.memory);
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  // Written aside and moved into place, so a reader never sees half a memory.
  std::string temporary = sources.memory + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  bool written = true;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  written = ::close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), sources.memory.c_str()) != 0)
    ::unlink(temporary.c_str());
}

}  // namespace

std::optional<FaceFiles> RecallFaceFiles(const FontSources& sources) {
  if (sources.memory.empty()) return std::nullopt;
  const std::optional<std::string> text = ReadSmallFile(sources.memory);
  if (!text) return std::nullopt;
  const std::vector<std::string_view> lines = Lines(*text);
  if (lines.empty() || lines.front() != kMemoryHeader) return std::nullopt;
  FaceFiles files;
  std::array<bool, kFaceRoles> seen{};
  std::size_t next = 1;
  while (next < lines.size() && lines[next].starts_with("face ")) {
    if (!ReadFaceLine(lines[next], files, seen)) return std::nullopt;
    ++next;
  }
  if (files[kRegularFace].path.empty()) return std::nullopt;
  const std::vector<std::string> stamps = StampsOf(sources, files);
  if (!std::equal(stamps.begin(), stamps.end(), lines.begin() + static_cast<std::ptrdiff_t>(next),
                  lines.end()))
    return std::nullopt;
  return files;
}

FaceFiles SearchFaceFiles(const FontSources& sources, const FaceCheck& usable) {
  FaceFiles files = Search(sources, usable).Run();
  if (!sources.memory.empty() && !files[kRegularFace].path.empty()) Remember(sources, files);
  return files;
}

}  // namespace kv::gdi
