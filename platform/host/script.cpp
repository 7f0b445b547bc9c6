#include "host/script.h"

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

struct Line {
  std::string verb;
  std::string rest;
  std::vector<std::string> words;
};

bool ToInt(const std::string& s, long long min, long long max, long long& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && out >= min && out <= max;
}

struct Context {
  Driver& driver;
  Platform& platform;
  std::string error;
};

using Action = bool (*)(const Line&, Context&);

bool Point(const Line& line, Context& c, long long& x, long long& y) {
  if (line.words.size() != 2 || !ToInt(line.words[0], 0, 65535, x) ||
      !ToInt(line.words[1], 0, 65535, y)) {
    c.error = "expects X Y";
    return false;
  }
  return true;
}

bool Wait(const Line& line, Context& c) {
  long long ms;
  if (line.words.size() != 1 || !ToInt(line.words[0], 0, 1LL << 40, ms)) {
    c.error = "expects milliseconds";
    return false;
  }
  c.driver.Wait(static_cast<std::uint64_t>(ms));
  return true;
}

bool Tap(const Line& line, Context& c) {
  long long x, y;
  if (!Point(line, c, x, y)) return false;
  c.driver.Tap(static_cast<int>(x), static_cast<int>(y));
  return true;
}

bool Hold(const Line& line, Context& c) {
  long long x, y;
  if (!Point(line, c, x, y)) return false;
  c.driver.Hold(static_cast<int>(x), static_cast<int>(y));
  return true;
}

bool Key(const Line& line, Context& c) {
  if (line.words.size() != 1 || !c.driver.Key(line.words[0])) {
    c.error = "unknown key";
    return false;
  }
  return true;
}

bool Type(const Line& line, Context& c) {
  c.driver.Type(ToUtf16(line.rest));
  return true;
}

bool Resize(const Line& line, Context& c) {
  long long w, h;
  if (line.words.size() != 2 || !ToInt(line.words[0], 64, 4096, w) ||
      !ToInt(line.words[1], 64, 4096, h)) {
    c.error = "expects W H, each 64 to 4096";
    return false;
  }
  c.driver.Resize(static_cast<int>(w), static_cast<int>(h));
  return true;
}

bool Screenshot(const Line& line, Context& c) {
  if (line.rest.empty() || c.platform.gdi == nullptr) {
    c.error = "expects a file name";
    return false;
  }
  return c.platform.gdi->screen().WritePng(line.rest, &c.error);
}

bool Dump(const Line& line, Context& c) {
  if (line.rest.empty()) {
    c.error = "expects a file name";
    return false;
  }
  return WriteUiDump(c.platform, line.rest, c.error);
}

bool Close(const Line&, Context& c) {
  c.driver.Close();
  return true;
}

struct Verb {
  std::string_view name;
  Action action;
};

constexpr std::array<Verb, 9> kVerbs{{
    {"wait", Wait},
    {"tap", Tap},
    {"hold", Hold},
    {"key", Key},
    {"type", Type},
    {"resize", Resize},
    {"screenshot", Screenshot},
    {"dump", Dump},
    {"close", Close},
}};

Line Split(const std::string& text) {
  Line line;
  std::size_t start = text.find_first_not_of(" \t");
  std::size_t verbEnd = text.find_first_of(" \t", start);
  line.verb =
      text.substr(start, verbEnd == std::string::npos ? std::string::npos : verbEnd - start);
  if (verbEnd != std::string::npos) {
    std::size_t restStart = text.find_first_not_of(" \t", verbEnd);
    if (restStart != std::string::npos) line.rest = text.substr(restStart);
    while (!line.rest.empty() &&
           (line.rest.back() == ' ' || line.rest.back() == '\t' || line.rest.back() == '\r'))
      line.rest.pop_back();
  }
  std::istringstream words(line.rest);
  for (std::string w; words >> w;)
    line.words.push_back(w);
  return line;
}

}  // namespace

bool RunScript(std::istream& script, Driver& driver, Platform& platform, std::string& error) {
  Context c{driver, platform, {}};
  std::string text;
  for (int number = 1; std::getline(script, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text[first] == '#') continue;
    Line line = Split(text);
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs) {
      if (v.name == line.verb) verb = &v;
    }
    if (verb == nullptr) {
      error = "line " + std::to_string(number) + ": unknown action \"" + line.verb + "\"";
      return false;
    }
    if (!verb->action(line, c)) {
      error = "line " + std::to_string(number) + ": " + line.verb + ": " + c.error;
      return false;
    }
  }
  return true;
}

}  // namespace kv
