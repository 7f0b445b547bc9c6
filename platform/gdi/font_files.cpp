#include "gdi/font_files.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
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

// fontconfig sorts every installed font; the right one is near the top when it exists at all.
constexpr int kCandidates = 24;

constexpr std::string_view kMemoryHeader = "kestrovan font choice 1";
// A memory is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMemoryLimit = std::size_t{16} * 1024;
constexpr int kMaxFaceIndex = 0xFFFF;

bool IsBold(FaceRole role) {
  return role == kBoldFace || role == kNarrowBoldFace;
}
bool IsNarrow(FaceRole role) {
  return role == kNarrowFace || role == kNarrowBoldFace;
}

// --- fontconfig ------------------------------------------------------------------------

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, FcPatternDeleter>;

const FcChar8* Fc(const char* text) {
  return reinterpret_cast<const FcChar8*>(text);
}

int IntegerOf(const FcPattern* font, const char* property, int otherwise) {
  int value = otherwise;
  FcPatternGetInteger(font, property, 0, &value);
  return value;
}

bool CharsetCoversCzech(const FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  return std::all_of(kCzechLetters.begin(), kCzechLetters.end(),
                     [&](char32_t c) { return FcCharSetHasChar(charset, c) == FcTrue; });
}

// DejaVu Sans Condensed is semi-condensed in fontconfig's scale; asking for that keeps it
// ahead of narrower cuts (Liberation Sans Narrow) whose cell differs.
int WidthOf(FaceRole role) {
  return IsNarrow(role) ? FC_WIDTH_SEMICONDENSED : FC_WIDTH_NORMAL;
}

bool WidthFits(int width, FaceRole role) {
  return IsNarrow(role) ? width >= FC_WIDTH_CONDENSED && width <= FC_WIDTH_SEMICONDENSED
                        : width == FC_WIDTH_NORMAL;
}

bool HasWantedStyle(const FcPattern* font, FaceRole role) {
  int weight = IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
  bool weightFits = IsBold(role) ? weight >= FC_WEIGHT_DEMIBOLD
                                 : weight >= FC_WEIGHT_BOOK && weight <= FC_WEIGHT_MEDIUM;
  FcBool scalable = FcFalse;
  FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
  return weightFits && scalable == FcTrue &&
         IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN &&
         WidthFits(IntegerOf(font, FC_WIDTH, FC_WIDTH_NORMAL), role);
}

// fontconfig answers a family it lacks with a substitute; a named face must be that face.
bool IsOfFamily(const FcPattern* font, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, Fc(family.c_str())) == 0) return true;
  }
  return false;
}

// fontconfig's configuration, loaded at the first question (loading it reads every font's
// entry in the caches) and only then.
class Fontconfig {
 public:
  Fontconfig() = default;
  ~Fontconfig() {
    if (config_ != nullptr) FcConfigDestroy(config_);
  }
  Fontconfig(const Fontconfig&) = delete;
  Fontconfig& operator=(const Fontconfig&) = delete;

  // The best face of the family for the role; exact: only that family will do.
  std::optional<FontFile> Match(const std::string& family, bool exact, FaceRole role) {
    FcConfig* config = Config();
    if (config == nullptr) return std::nullopt;
    Pattern pattern = Request(config, family, role);
    if (!pattern) return std::nullopt;
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FcFontSetDeleter> sorted(
        FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) return std::nullopt;
    int count = std::min(sorted->nfont, kCandidates);
    for (int i = 0; i < count; ++i) {
      const FcPattern* font = sorted->fonts[i];
      FcChar8* file = nullptr;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      if (!HasWantedStyle(font, role) || !CharsetCoversCzech(font)) continue;
      if (exact && !IsOfFamily(font, family)) continue;
      return FontFile{reinterpret_cast<const char*>(file), IntegerOf(font, FC_INDEX, 0)};
    }
    return std::nullopt;
  }

 private:
  FcConfig* Config() {
    if (!loaded_) config_ = FcInitLoadConfigAndFonts();
    loaded_ = true;
    return config_;
  }

  static Pattern Request(FcConfig* config, const std::string& family, FaceRole role) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return pattern;
    FcPatternAddString(pattern.get(), FC_FAMILY, Fc(family.c_str()));
    if (FcLangSet* langs = FcLangSetCreate()) {
      FcLangSetAdd(langs, Fc("cs"));
      FcPatternAddLangSet(pattern.get(), FC_LANG, langs);
      FcLangSetDestroy(langs);
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        IsBold(role) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, WidthOf(role));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
  }

  bool loaded_ = false;
  FcConfig* config_ = nullptr;
};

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
    std::optional<FontFile> named = fontconfig_.Match(sources_.metricFamily, true, role);
    return Usable(named) ? named : std::nullopt;
  }

  // fontconfig's sans for the role, else DejaVu's file.
  std::optional<FontFile> Sans(FaceRole role) {
    if (std::optional<FontFile> matched = fontconfig_.Match("sans-serif", false, role);
        Usable(matched))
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

  const FontSources& sources_;
  const FaceCheck& usable_;
  Fontconfig fontconfig_;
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
