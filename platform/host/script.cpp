#include "host/script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "gdi/gdi.h"
#include "host/lockstep.h"
#include "host/ui_dump.h"

namespace kv {

namespace {

bool ToInt(const std::string& s, long long min, long long max, long long& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && out >= min && out <= max;
}

struct Context {
  Driver& driver;
  Platform& platform;
  std::string error;
  long long waited = 0;  // virtual milliseconds the script's waits have passed so far
};

using Action = bool (*)(const ScriptLine&, Context&);

bool Point(const ScriptLine& line, Context& c, long long& x, long long& y) {
  if (line.words.size() != 2 || !ToInt(line.words[0], 0, 65535, x) ||
      !ToInt(line.words[1], 0, 65535, y)) {
    c.error = "expects X Y";
    return false;
  }
  return true;
}

bool Wait(const ScriptLine& line, Context& c) {
  long long ms;
  if (line.words.size() != 1 || !ToInt(line.words[0], 0, kMaxScriptVirtualMs, ms)) {
    c.error = "expects milliseconds, 0 to " + std::to_string(kMaxScriptVirtualMs);
    return false;
  }
  if (ms > kMaxScriptVirtualMs - c.waited) {
    c.error = "the script's waits come to more than " + std::to_string(kMaxScriptVirtualMs) +
              " ms (24 hours) in all";
    return false;
  }
  c.waited += ms;
  c.driver.Wait(static_cast<std::uint64_t>(ms));
  return true;
}

bool Tap(const ScriptLine& line, Context& c) {
  long long x, y;
  if (!Point(line, c, x, y)) return false;
  c.driver.Tap(static_cast<int>(x), static_cast<int>(y));
  return true;
}

bool Hold(const ScriptLine& line, Context& c) {
  long long x, y;
  if (!Point(line, c, x, y)) return false;
  c.driver.Hold(static_cast<int>(x), static_cast<int>(y));
  return true;
}

bool Move(const ScriptLine& line, Context& c) {
  long long x, y;
  if (!Point(line, c, x, y)) return false;
  c.driver.Move(static_cast<int>(x), static_cast<int>(y));
  return true;
}

bool Key(const ScriptLine& line, Context& c) {
  if (line.words.size() != 1 || !c.driver.Key(line.words[0])) {
    c.error = "unknown key";
    return false;
  }
  return true;
}

bool Type(const ScriptLine& line, Context& c) {
  c.driver.Type(ToUtf16(line.rest));
  return true;
}

bool Resize(const ScriptLine& line, Context& c) {
  long long w, h;
  if (line.words.size() != 2 || !ToInt(line.words[0], 64, 4096, w) ||
      !ToInt(line.words[1], 64, 4096, h)) {
    c.error = "expects W H, each 64 to 4096";
    return false;
  }
  c.driver.Resize(static_cast<int>(w), static_cast<int>(h));
  return true;
}

bool Screenshot(const ScriptLine& line, Context& c) {
  if (line.rest.empty() || c.platform.gdi == nullptr) {
    c.error = "expects a file name";
    return false;
  }
  return c.platform.gdi->screen().WritePng(line.rest, &c.error);
}

bool Dump(const ScriptLine& line, Context& c) {
  if (line.rest.empty()) {
    c.error = "expects a file name";
    return false;
  }
  return WriteUiDump(c.platform, line.rest, c.error);
}

bool Close(const ScriptLine&, Context& c) {
  c.driver.Close();
  return true;
}

struct Verb {
  std::string_view name;
  Action action;
};

constexpr std::array<Verb, 10> kVerbs{{
    {"wait", Wait},
    {"tap", Tap},
    {"hold", Hold},
    {"move", Move},
    {"key", Key},
    {"type", Type},
    {"resize", Resize},
    {"screenshot", Screenshot},
    {"dump", Dump},
    {"close", Close},
}};

// The line without its comment: a '#' that starts a word starts a comment, except in the
// text of "type", which is the rest of its line as written.
std::string_view WithoutComment(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos || text[first] == '#') return {};
  if (text.substr(first).starts_with("type ") || text.substr(first).starts_with("type\t"))
    return text;
  for (std::size_t i = first + 1; i < text.size(); ++i) {
    if (text[i] == '#' && (text[i - 1] == ' ' || text[i - 1] == '\t')) return text.substr(0, i);
  }
  return text;
}

ScriptLine Split(int number, std::string_view text) {
  ScriptLine line;
  line.number = number;
  std::size_t start = text.find_first_not_of(" \t");
  std::size_t verbEnd = text.find_first_of(" \t", start);
  line.verb = text.substr(
      start, verbEnd == std::string_view::npos ? std::string_view::npos : verbEnd - start);
  if (verbEnd != std::string_view::npos) {
    std::size_t restStart = text.find_first_not_of(" \t", verbEnd);
    if (restStart != std::string_view::npos) line.rest = text.substr(restStart);
    while (!line.rest.empty() && (line.rest.back() == ' ' || line.rest.back() == '\t'))
      line.rest.pop_back();
  }
  std::istringstream words(line.rest);
  for (std::string w; words >> w;)
    line.words.push_back(w);
  return line;
}

std::string LineError(int number, const std::string& what) {
  return "line " + std::to_string(number) + ": " + what;
}

const Verb* FindVerb(std::string_view name) {
  for (const Verb& v : kVerbs) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

}  // namespace

bool ReadScript(std::istream& script, std::vector<ScriptLine>& out, std::string& error) {
  out.clear();
  // Read in pieces until the end or past the bound, so that a short script costs little.
  std::string bytes;
  std::string piece(std::size_t{64} * 1024, '\0');
  while (bytes.size() <= kMaxScriptBytes) {
    script.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    bytes.append(piece.data(), static_cast<std::size_t>(script.gcount()));
    if (!script) break;
  }
  const bool unread = script.bad();
  const bool tooLarge = bytes.size() > kMaxScriptBytes;
  if (tooLarge) bytes.resize(kMaxScriptBytes);
  const std::string tooLargeText =
      "the script goes on past " + std::to_string(kMaxScriptBytes) + " bytes";
  std::string_view rest = bytes;
  int number = 1;
  for (; !rest.empty(); ++number) {
    const std::size_t end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (text.size() > kMaxScriptLineBytes) {
      error = LineError(number, "longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
      return false;
    }
    if (end == std::string_view::npos && tooLarge) {
      error = LineError(number, tooLargeText);
      return false;
    }
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (std::any_of(text.begin(), text.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) < 0x20 && ch != '\t'; })) {
      error = LineError(number, "holds a control character");
      return false;
    }
    text = WithoutComment(text);
    if (text.find_first_not_of(" \t") == std::string_view::npos) continue;
    ScriptLine line = Split(number, text);
    if (FindVerb(line.verb) == nullptr) {
      error = LineError(number, "unknown action \"" + line.verb + "\"");
      return false;
    }
    out.push_back(std::move(line));
  }
  if (tooLarge) {
    error = LineError(number, tooLargeText);
    return false;
  }
  if (unread) {
    error = LineError(number, "the script cannot be read");
    return false;
  }
  return true;
}

bool RunScript(std::istream& script, Driver& driver, Platform& platform, std::string& error) {
  std::vector<ScriptLine> lines;
  if (!ReadScript(script, lines, error)) return false;
  Context c{driver, platform, {}};
  for (const ScriptLine& line : lines) {
    if (!FindVerb(line.verb)->action(line, c)) {
      error = LineError(line.number, line.verb + ": " + c.error);
      return false;
    }
  }
  return true;
}

}  // namespace kv
