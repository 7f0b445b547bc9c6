#include "host/options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kv {
namespace {

constexpr long long kMinScreenSide = 64;
constexpr long long kMaxScreenSide = 4096;
constexpr long long kMaxScale = 8;
constexpr long long kMaxAfterMs = 24LL * 60 * 60 * 1000;

struct ParseState {
  HostOptions options;
  bool afterGiven = false;
};

// Each option's parser stores its value, or returns false with what is wrong with it.
using ApplyOption = bool (*)(std::string_view value, ParseState& state, std::string& problem);

struct OptionSpec {
  std::string_view name;
  std::string_view valueName;  // empty: the option takes no value
  std::string_view help;
  ApplyOption apply;
};

bool ParseWhole(std::string_view text, long long min, long long max, long long& out) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return false;
  out = value;
  return true;
}

bool StorePath(std::string_view value, std::string& target, std::string& problem) {
  if (value.empty()) {
    problem = "needs a non-empty path";
    return false;
  }
  target = value;
  return true;
}

bool ApplyDevice(std::string_view value, ParseState& state, std::string& problem) {
  if (value.empty()) {
    problem = "needs 'host', the name of a shipped profile or the path of a profile";
    return false;
  }
  state.options.device = value;
  return true;
}

bool ApplyRoot(std::string_view value, ParseState& state, std::string& problem) {
  return StorePath(value, state.options.root, problem);
}

bool ApplyModulePath(std::string_view value, ParseState& state, std::string& problem) {
  if (value.size() < 2 || value.front() != '\\' || value.back() == '\\') {
    problem = "needs a file path on the device starting with a backslash, like " +
              HostOptions{}.modulePath + ", not '" + std::string(value) + "'";
    return false;
  }
  state.options.modulePath = value;
  return true;
}

bool ApplyScreen(std::string_view value, ParseState& state, std::string& problem) {
  const std::size_t cross = value.find('x');
  long long width = 0, height = 0;
  if (cross == std::string_view::npos ||
      !ParseWhole(value.substr(0, cross), kMinScreenSide, kMaxScreenSide, width) ||
      !ParseWhole(value.substr(cross + 1), kMinScreenSide, kMaxScreenSide, height)) {
    problem = "needs WIDTHxHEIGHT, each from " + std::to_string(kMinScreenSide) + " to " +
              std::to_string(kMaxScreenSide) + ", not '" + std::string(value) + "'";
    return false;
  }
  state.options.screenWidth = static_cast<int>(width);
  state.options.screenHeight = static_cast<int>(height);
  state.options.screenGiven = true;
  return true;
}

bool ApplyScale(std::string_view value, ParseState& state, std::string& problem) {
  long long scale = 0;
  if (!ParseWhole(value, 1, kMaxScale, scale)) {
    problem = "needs a whole number from 1 to " + std::to_string(kMaxScale) + ", not '" +
              std::string(value) + "'";
    return false;
  }
  state.options.scale = static_cast<int>(scale);
  return true;
}

bool ApplyScreenshot(std::string_view value, ParseState& state, std::string& problem) {
  return StorePath(value, state.options.screenshot, problem);
}

bool ApplyAfter(std::string_view value, ParseState& state, std::string& problem) {
  long long ms = 0;
  if (!ParseWhole(value, 0, kMaxAfterMs, ms)) {
    problem = "needs milliseconds from 0 to " + std::to_string(kMaxAfterMs) + ", not '" +
              std::string(value) + "'";
    return false;
  }
  state.options.afterMs = static_cast<std::uint64_t>(ms);
  state.afterGiven = true;
  return true;
}

bool ApplyDumpUi(std::string_view value, ParseState& state, std::string& problem) {
  return StorePath(value, state.options.dumpUi, problem);
}

bool ApplyScript(std::string_view value, ParseState& state, std::string& problem) {
  return StorePath(value, state.options.script, problem);
}

bool ApplySaveProfile(std::string_view value, ParseState& state, std::string& problem) {
  return StorePath(value, state.options.saveProfile, problem);
}

bool ApplyHelp(std::string_view, ParseState& state, std::string&) {
  state.options.help = true;
  return true;
}

bool ApplyVersion(std::string_view, ParseState& state, std::string&) {
  state.options.version = true;
  return true;
}

constexpr OptionSpec kOptions[] = {
    {"--device", "host|NAME|FILE.json",
     "system facts from this Linux machine, a shipped profile or a JSON profile (default: host)",
     ApplyDevice},
    {"--root", "DIR", "host folder of the device's files (default: $XDG_DATA_HOME/kestrovan/root)",
     ApplyRoot},
    {"--module-path", "CE_PATH",
     "the program's path on the device (default: \\Windows\\kestrovan.exe)", ApplyModulePath},
    {"--screen", "WxH", "screen size in device pixels, 64 to 4096 each (default: 640x240)",
     ApplyScreen},
    {"--scale", "N",
     "window pixels per device pixel, 1 to 8 (default: the largest that fits the desktop)",
     ApplyScale},
    {"--screenshot", "FILE.png", "run without a window, write the screen to FILE.png and quit",
     ApplyScreenshot},
    {"--after", "MS", "with --screenshot: run MS milliseconds first (default: 0)", ApplyAfter},
    {"--dump-ui", "FILE.json", "with --screenshot or --script: write the window tree as JSON",
     ApplyDumpUi},
    {"--script", "FILE", "run without a window on a virtual clock, doing what FILE says",
     ApplyScript},
    {"--save-profile", "FILE.json",
     "write what the device reports as a profile for --device, and quit", ApplySaveProfile},
    {"--help", "", "show this help and quit (also -h)", ApplyHelp},
    {"--version", "", "show the version and quit", ApplyVersion},
};

// The one-letter spellings GNU programs have.
struct ShortOption {
  std::string_view letter;
  std::string_view name;
};
constexpr ShortOption kShortOptions[] = {{"-h", "--help"}};

const OptionSpec* FindOption(std::string_view name) {
  const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                               [name](const OptionSpec& spec) { return spec.name == name; });
  return it == std::end(kOptions) ? nullptr : it;
}

struct Conflict {
  bool (*applies)(const ParseState& state);
  std::string_view message;
};
constexpr Conflict kConflicts[] = {
    {[](const ParseState& s) { return !s.options.screenshot.empty() && !s.options.script.empty(); },
     "--screenshot and --script cannot be used together"},
    {[](const ParseState& s) { return s.afterGiven && s.options.screenshot.empty(); },
     "--after needs --screenshot"},
    {[](const ParseState& s) {
       return !s.options.dumpUi.empty() && s.options.screenshot.empty() && s.options.script.empty();
     },
     "--dump-ui needs --screenshot or --script"},
    {[](const ParseState& s) {
       return !s.options.saveProfile.empty() &&
              (!s.options.screenshot.empty() || !s.options.script.empty());
     },
     "--save-profile runs no program: it cannot be used with --screenshot or --script"},
};

// An XDG base folder: the variable, ignoring a relative path as the XDG rules ask, else its
// default under HOME.
std::optional<std::filesystem::path> XdgFolder(const char* variable, const char* underHome) {
  const char* set = std::getenv(variable);
  if (set && set[0] == '/') return std::filesystem::path(set);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / underHome;
  return std::nullopt;
}

// Splits "--name=value" or takes the value from the next argument.
bool ReadOption(int argc, char** argv, int& i, const OptionSpec*& spec,
                std::optional<std::string_view>& value, std::string& error) {
  std::string_view arg = argv[i];
  for (const ShortOption& option : kShortOptions) {
    if (arg == option.letter) arg = option.name;
  }
  if (!arg.starts_with("--")) {
    error = "unexpected argument '" + std::string(arg) + "' (see --help)";
    return false;
  }
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  spec = FindOption(name);
  if (!spec) {
    error = "unknown option " + std::string(name) + " (see --help)";
    return false;
  }
  value.reset();
  if (equals != std::string_view::npos) value = arg.substr(equals + 1);
  if (spec->valueName.empty()) {
    if (!value) return true;
    error = std::string(spec->name) + " takes no value";
    return false;
  }
  // An option in place of the value is a forgotten value, not a strange file name.
  if (!value && i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) value = argv[++i];
  if (value) return true;
  error = std::string(spec->name) + " needs a value: " + std::string(spec->name) + " " +
          std::string(spec->valueName);
  return false;
}

}  // namespace

bool ParseOptions(int argc, char** argv, HostOptions& out, std::string& error) {
  ParseState state;
  for (int i = 1; i < argc; ++i) {
    const OptionSpec* spec = nullptr;
    std::optional<std::string_view> value;
    if (!ReadOption(argc, argv, i, spec, value, error)) return false;
    std::string problem;
    if (!spec->apply(value.value_or(""), state, problem)) {
      error = std::string(spec->name) + " " + problem;
      return false;
    }
    if (state.options.help || state.options.version) {
      out = HostOptions{};
      out.help = state.options.help;
      out.version = state.options.version;
      return true;
    }
  }
  for (const Conflict& conflict : kConflicts) {
    if (conflict.applies(state)) {
      error = conflict.message;
      return false;
    }
  }
  if (state.options.root.empty()) {
    const auto dataHome = XdgFolder("XDG_DATA_HOME", ".local/share");
    if (!dataHome) {
      error = "--root is needed: neither XDG_DATA_HOME nor HOME names a folder";
      return false;
    }
    state.options.root = (*dataHome / "kestrovan" / "root").string();
  }
  if (const auto cacheHome = XdgFolder("XDG_CACHE_HOME", ".cache"))
    state.options.fontMemory = (*cacheHome / "kestrovan" / "fonts").string();
  out = state.options;
  return true;
}

std::string UsageText() {
  std::size_t column = 0;
  for (const OptionSpec& spec : kOptions)
    column = std::max(column, spec.name.size() + 1 + spec.valueName.size());
  std::string text = "Usage: kestrovan [options]\n";
  for (const OptionSpec& spec : kOptions) {
    std::string left = std::string(spec.name);
    if (!spec.valueName.empty()) left += " " + std::string(spec.valueName);
    left.resize(column, ' ');
    text += "  " + left + "  " + std::string(spec.help) + "\n";
  }
  return text;
}

std::string VersionText() {
  return "kestrovan (Velquor Kestrovan) " KV_VERSION
         "\nCopyright The Velquor Kestrovan authors, under the MIT licence.\n";
}

}  // namespace kv
