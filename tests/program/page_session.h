// A page of the running program as a user reaches it: the program started on a profile
// device with the settings file's language and size unit, the page's category tapped in the
// tree, its cells read back from the real list.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "app/state.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"

namespace kv::test {

// A parameterised case's description as a test name: letters and digits, the rest '_'.
inline std::string CaseTestName(const char* description) {
  std::string name = description;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

class PageSession {
 public:
  // sections: the profile's fields after the screen, as JSON members ("memory": {...}).
  // With hostDevice the facts come from this Linux machine, not from the sections.
  explicit PageSession(const std::string& sections, int language = LanguageEnglish,
                       int unit = UnitBytes, bool hostDevice = false) {
    std::vector<std::uint8_t> settings(84, 0);
    settings[0] = static_cast<std::uint8_t>(language);
    settings[1] = static_cast<std::uint8_t>(unit);
    h.WriteDeviceFile("\\Windows\\Kestrovan.cfg", settings);
    StartOptions options;
    options.profileJson = R"({"screen": {"width": 640, "height": 240, "bitsPerPixel": 16})" +
                          (sections.empty() ? std::string() : ", " + sections) + "}";
    options.hostDevice = hostDevice;
    h.Boot(options);
  }
  ~PageSession() {
    if (started_) {
      EXPECT_EQ(h.Finish(), 0);
    }
  }

  // Runs the program (the device is booted already, so a test can set up its files first)
  // and shows the page by tapping its category.
  void Show(int page) {
    if (!started_) h.Start();
    started_ = true;
    TapTreeNode(h, MainTree.window, CategoryNodes[page]);
  }

  std::u16string Cell(int row, int column) const { return ListCell(MainList.window, row, column); }
  int Rows() const { return ListRowCount(MainList.window); }
  // The page's columns, without the clearing's zero-width placeholder.
  int Columns() const { return ListColumnCount(MainList.window) - 1; }
  std::vector<std::vector<std::u16string>> Cells() const {
    return ListCells(MainList.window, Columns());
  }

  ProgramHarness h;

 private:
  bool started_ = false;
};

}  // namespace kv::test
