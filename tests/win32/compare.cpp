// The comparison: the walk's readings on our platform against those under Wine, reading by
// reading. Each difference is named by a path (reading/window/.../what) and must match an entry
// of the list of known differences, which says why it is one: a difference between CE and the
// desktop, a quirk of Wine, or what a device shows differently by nature (its own facts).
// Anything else fails the comparison, and so does a reading one side lacks.
//   kv_compare_walks OURS WINE KNOWN
// KNOWN holds one entry a line, "PATTERN | KIND | REASON", PATTERN an fnmatch(3) pattern of
// difference paths; # starts a comment.
#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The path is what the list of known differences is matched against; the other text is only
// printed.
struct Difference {
  std::string path;
  std::string what;
};

// An entry takes a difference only when no earlier entry matches it, so `seen` counts the
// differences it was the first to match.
struct Known {
  std::string pattern;
  std::string kind;
  std::string reason;
  int seen = 0;
};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char gives for the bytes of non-ASCII UTF-8.
std::string Fold(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The trailing set also holds \r, so a list saved with CRLF line ends reads like one with LF. " a
// b \r" gives b = 1 and e = 3, hence substr(1, 3), "a b".
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Collects differences while descending both readings in step: Children pairs windows and calls
// Window for each pair, and Window calls Children again for what lies below. Nothing here consults
// the known list; Compare does that once all readings are through.
class Comparison {
 public:
  std::vector<Difference> differences;

  void Note(const std::string& path, const std::string& what) {
    differences.push_back({path, what});
  }

  // A value both sides have under one key; a key on one side only counts as a difference.
  void Same(const std::string& path, const json& a, const json& b, const char* key) {
    // A key absent on both sides is no difference, so callers can ask for keys that only some
    // windows or items carry.
    const bool inA = a.contains(key), inB = b.contains(key);
    if (!inA && !inB) return;
    // A missing key is compared as null, so it differs from any value but null. The check before
    // a[key] matters: indexing a const json object with an absent key is undefined.
    const json va = inA ? a[key] : json(), vb = inB ? b[key] : json();
    if (va != vb) Note(path + "/" + key, "ours " + va.dump() + ", Wine's " + vb.dump());
  }

  // Dialog units come back from pixels rounded by each side's base units: one unit apart is
  // the same place.
  void SameUnits(const std::string& path, const json& a, const json& b) {
    // With the key on one side only there is nothing to measure, so the plain comparison reports
    // it.
    if (!a.contains("dialogUnits") || !b.contains("dialogUnits"))
      return Same(path, a, b, "dialogUnits");
    const json& ua = a["dialogUnits"];
    const json& ub = b["dialogUnits"];
    // The probe writes null when it has no base units to divide by; such a value has no edges to
    // compare and is passed over.
    if (!ua.is_array() || !ub.is_array() || ua.size() != 4 || ub.size() != 4) return;
    for (std::size_t i = 0; i < 4; ++i) {
      // An edge at 10 against 11 passes, 10 against 12 does not. The first edge too far off
      // reports the whole rectangle once, so a moved control gives one difference and not four.
      if (std::abs(ua[i].get<int>() - ub[i].get<int>()) > 1) {
        Note(path + "/dialogUnits", "ours " + ua.dump() + ", Wine's " + ub.dump());
        return;
      }
    }
  }

  // Columns are paired by position, so one inserted at the front shows as a change in each column
  // after it whose text or format differs, plus one unpaired at the end. Widths are in the reading
  // but are not compared.
  void Columns(const std::string& path, const json& a, const json& b) {
    const json& ca = a["columns"];
    const json& cb = b["columns"];
    for (std::size_t i = 0; i < std::max(ca.size(), cb.size()); ++i) {
      const std::string at = path + "/column " + std::to_string(i);
      if (i >= ca.size() || i >= cb.size()) {
        Note(at, i >= ca.size() ? "only Wine's" : "only ours");
        continue;
      }
      Same(at, ca[i], cb[i], "text");
      Same(at, ca[i], cb[i], "format");
    }
  }

  // A header's titles, each over its list's column.
  void Titles(const std::string& path, const json& a, const json& b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      const std::string at = path + "/title " + std::to_string(i);
      if (i >= a.size() || i >= b.size()) {
        Note(at, i >= a.size() ? "only Wine's" : "only ours");
        continue;
      }
      Same(at, a[i], b[i], "text");
      Same(at, a[i], b[i], "format");
    }
  }

  // Expects "rows" on both sides: Window checks only for "columns", and the probe's list reader
  // writes the two keys together.
  void Rows(const std::string& path, const json& a, const json& b) {
    const json& ra = a["rows"];
    const json& rb = b["rows"];
    // With unequal counts the rows can't be matched by index: one extra row at the top would make
    // every later one look different. The count alone is reported.
    if (ra.size() != rb.size()) {
      Note(path + "/rows",
           "ours " + std::to_string(ra.size()) + ", Wine's " + std::to_string(rb.size()));
      return;
    }
    for (std::size_t r = 0; r < ra.size(); ++r) {
      const std::string at = path + "/row " + std::to_string(r);
      Same(at, ra[r], rb[r], "selected");
      const json& cellsA = ra[r]["cells"];
      const json& cellsB = rb[r]["cells"];
      // The shorter row sets the limit. The probe gives each row one cell per column, so a
      // differing number of cells already shows as an unpaired column in Columns.
      for (std::size_t c = 0; c < std::min(cellsA.size(), cellsB.size()); ++c) {
        if (cellsA[c] != cellsB[c])
          Note(at + "/cell " + std::to_string(c),
               "ours " + cellsA[c].dump() + ", Wine's " + cellsB[c].dump());
      }
    }
  }

  // Siblings are paired by position and the path grows with the depth, as in "/node 0/node 2". The
  // recursion relies on "children" being in each node, which the probe writes even when empty.
  void Nodes(const std::string& path, const json& a, const json& b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      const std::string at = path + "/node " + std::to_string(i);
      if (i >= a.size() || i >= b.size()) {
        Note(at, i >= a.size() ? "only Wine's" : "only ours");
        continue;
      }
      for (const char* key : {"text", "image", "expanded", "selected"})
        Same(at, a[i], b[i], key);
      Nodes(at, a[i]["children"], b[i]["children"]);
    }
  }

  void MenuItems(const std::string& path, const json& a, const json& b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      const std::string at = path + "/item " + std::to_string(i);
      if (i >= a.size() || i >= b.size()) {
        Note(at, i >= a.size() ? "only Wine's" : "only ours");
        continue;
      }
      for (const char* key : {"text", "command", "checked", "greyed", "highlighted", "separator"})
        Same(at, a[i], b[i], key);
      // A submenu on one side only is compared with an empty array, so each of its items is
      // reported as that side's own.
      if (a[i].contains("items") || b[i].contains("items"))
        MenuItems(at, a[i].value("items", json::array()), b[i].value("items", json::array()));
    }
  }

  // The items' screen rectangles are in the reading but take no part in the comparison.
  void BarItems(const std::string& path, const json& a, const json& b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      const std::string at = path + "/item " + std::to_string(i);
      if (i >= a.size() || i >= b.size()) {
        Note(at, i >= a.size() ? "only Wine's" : "only ours");
        continue;
      }
      for (const char* key : {"kind", "command", "image", "enabled"})
        Same(at, a[i], b[i], key);
      if (a[i].contains("menus") || b[i].contains("menus"))
        MenuItems(at + "/menus", a[i].value("menus", json::array()),
                  b[i].value("menus", json::array()));
    }
  }

  // The class isn't compared here, since Children has already paired the two windows by it. The
  // window's pixel rectangle isn't either; the place of a dialog's control is compared in dialog
  // units.
  void Window(const std::string& path, const json& a, const json& b) {
    for (const char* key : {"text", "id", "visible", "enabled", "checked", "buttonType"})
      Same(path, a, b, key);
    SameUnits(path, a, b);
    if (a.contains("columns") && b.contains("columns")) {
      Columns(path, a, b);
      Rows(path, a, b);
    }
    if (a.contains("titles") && b.contains("titles")) Titles(path, a["titles"], b["titles"]);
    if (a.contains("nodes") && b.contains("nodes")) Nodes(path, a["nodes"], b["nodes"]);
    if (a.contains("items") && b.contains("items")) BarItems(path, a["items"], b["items"]);
    // One side is enough here, unlike the sections above: a menu that only one side could read
    // then shows up item by item.
    if (a.contains("menu") || b.contains("menu"))
      MenuItems(path + "/menu", a.value("menu", json::array()), b.value("menu", json::array()));
    Children(path, a.value("children", json::array()), b.value("children", json::array()));
  }

  // Children are paired by class and id, then by text among equals; what is left unpaired is
  // on one side only.
  void Children(const std::string& path, const json& a, const json& b) {
    // Marks Wine's children already paired. pairOf only reads it; the loop below sets it, so no
    // child is given to two of ours.
    std::vector<bool> taken(b.size(), false);
    const auto pairOf = [&](const json& child, bool byText) -> int {
      for (std::size_t j = 0; j < b.size(); ++j) {
        if (taken[j] || Fold(b[j]["class"]) != Fold(child["class"]) || b[j]["id"] != child["id"])
          continue;
        if (byText && b[j]["text"] != child["text"]) continue;
        return static_cast<int>(j);
      }
      return -1;
    };
    std::vector<int> pairs(a.size(), -1);
    // The first pass pairs equal texts, the second whatever class and id allow. With ours "A", "B"
    // and Wine's "B", "C", all of one class and id, B finds B first and A is left with C: one text
    // difference. A single pass without text would pair A with B and B with C, two differences.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (pairs[i] >= 0) continue;
        pairs[i] = pairOf(a[i], pass == 0);
        if (pairs[i] >= 0) taken[static_cast<std::size_t>(pairs[i])] = true;
      }
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::string at = path + "/" + Name(a[i]);
      if (pairs[i] < 0) {
        Note(at, "only ours");
      } else {
        Window(at, a[i], b[static_cast<std::size_t>(pairs[i])]);
      }
    }
    Order(path, a, b, pairs);
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (!taken[j]) Note(path + "/" + Name(b[j]), "only Wine's");
    }
  }

  // The children both sides have, in the order a walk from GW_CHILD meets them: the Z order,
  // which is also the order of a dialog's controls in its template.
  void Order(const std::string& path, const json& a, const json& b, const std::vector<int>& pairs) {
    // Wine's indices in the order of our children; if they ascend, both sides agree. Pairs {1, -1,
    // 0} give {1, 0}, which is reported, while the unpaired child is left to Children.
    std::vector<int> met;
    for (int j : pairs) {
      if (j >= 0) met.push_back(j);
    }
    if (std::is_sorted(met.begin(), met.end())) return;
    std::string ours, wines;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (pairs[i] >= 0) ours += " " + Name(a[i]);
    }
    // Sorted indices are Wine's own order, which is what the message lists for its side.
    std::sort(met.begin(), met.end());
    for (int j : met)
      wines += " " + Name(b[static_cast<std::size_t>(j)]);
    Note(path + "/order", "ours" + ours + ", Wine's" + wines);
  }

  // Gives path parts such as "button#1", or "button" when the id is 0. Siblings of one class and
  // id share a name, so their differences share a path and one pattern covers them all.
  static std::string Name(const json& w) {
    std::string name = Fold(w["class"].get<std::string>());
    if (w["id"].get<int>() != 0) name += "#" + std::to_string(w["id"].get<int>());
    return name;
  }

  void Reading(const std::string& name, const json& a, const json& b) {
    Children(name, a["windows"], b["windows"]);
  }
};

// With exceptions turned off, bad JSON or a file that can't be opened gives a discarded value,
// which Compare must test for before use.
json Load(const std::filesystem::path& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, false);
}

// Keeps the file's order, which decides which entry takes a difference that several patterns
// match. A file that can't be opened gives an empty list.
std::vector<Known> LoadKnown(const std::string& path) {
  std::vector<Known> known;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string pattern, kind, reason;
    std::getline(fields, pattern, '|');
    std::getline(fields, kind, '|');
    // The last field runs to the end of the line, so a reason may contain '|'; a pattern or a kind
    // can't. Fields left out stay empty.
    std::getline(fields, reason);
    known.push_back({Trim(pattern), Trim(kind), Trim(reason)});
  }
  return known;
}

}  // namespace

namespace {

// Returns 0 when every difference is known, 1 when some are not, and 2 when the list is empty.
// main has checked that argv holds the three paths.
int Compare(char** argv) {
  const std::filesystem::path ours = argv[1], wine = argv[2];
  std::vector<Known> known = LoadKnown(argv[3]);
  if (known.empty()) {
    std::fprintf(stderr, "kv_compare_walks: no known differences read from %s\n", argv[3]);
    return 2;
  }
  // Maps a reading's name to whether ours (first) and Wine's (second) has it. The map sorts by
  // name, so the report's order doesn't hang on the order in which a directory is listed.
  std::map<std::string, std::pair<bool, bool>> readings;
  for (const auto& [dir, wineSide] : {std::pair{ours, false}, std::pair{wine, true}}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      // Skips the pictures and walk.result that our walk writes into the same folder.
      if (entry.path().extension() != ".json") continue;
      auto& present = readings[entry.path().stem().string()];
      (wineSide ? present.second : present.first) = true;
    }
  }
  Comparison c;
  for (const auto& [name, present] : readings) {
    if (!present.first || !present.second) {
      c.Note(name, present.first ? "only ours" : "only Wine's");
      continue;
    }
    const json a = Load(ours / (name + ".json"));
    const json b = Load(wine / (name + ".json"));
    if (a.is_discarded() || b.is_discarded()) {
      c.Note(name, "not JSON");
      continue;
    }
    c.Reading(name, a, b);
  }
  int unexplained = 0;
  for (const Difference& d : c.differences) {
    auto it = std::find_if(known.begin(), known.end(), [&](const Known& k) {
      return fnmatch(k.pattern.c_str(), d.path.c_str(), 0) == 0;
    });
    if (it == known.end()) {
      std::printf("DIFFERENT %s: %s\n", d.path.c_str(), d.what.c_str());
      ++unexplained;
    } else {
      ++it->seen;
    }
  }
  std::printf("%zu readings, %zu differences, %d unexplained\n", readings.size(),
              c.differences.size(), unexplained);
  for (const Known& k : known) {
    if (k.seen > 0)
      std::printf("  %4d x %s (%s): %s\n", k.seen, k.pattern.c_str(), k.kind.c_str(),
                  k.reason.c_str());
  }
  // Entries that matched nothing are listed for information and leave the exit code alone.
  for (const Known& k : known) {
    if (k.seen == 0)
      std::printf("  not seen this time: %s (%s)\n", k.pattern.c_str(), k.kind.c_str());
  }
  return unexplained == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kv_compare_walks OURS WINE KNOWN\n");
    return 2;
  }
  // A reading that is not the probe's schema, or a folder that cannot be read, ends the
  // comparison with what was wrong.
  try {
    return Compare(argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kv_compare_walks: %s\n", e.what());
    // The code 2 keeps a comparison that could not be carried out apart from 1, which means
    // unexplained differences.
    return 2;
  }
}
