// Which font files text is drawn in, and the choice remembered between starts: taken again
// while nothing it was made from changed, made afresh when something did, and never trusted
// when damaged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/platform.h"
#include "gdi/gdi.h"

namespace kv::gdi::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTahoma = "/usr/share/wine/fonts/tahoma.ttf";
constexpr const char* kTahomaBold = "/usr/share/wine/fonts/tahomabd.ttf";
constexpr std::u16string_view kCzech = u"Žluťoučký kůň úpěl ďábelské ódy";
// kCzech at 11 pixels in each face.
constexpr int kTahomaWidth = 157;
constexpr int kDejaVuWidth = 186;
constexpr int kDejaVuBoldWidth = 206;
constexpr int kTahomaEmboldenedWidth = 184;

// A GDI booted with the sources, as a start of the program boots one, measuring kCzech at 11
// pixels.
class Measuring {
 public:
  explicit Measuring(const FontSources& sources) : gdi_(platform_, 64, 48, 16, sources) {
    platform_.gdi = &gdi_;
    SetCurrentPlatform(&platform_);
    dc_ = gdi_.CreateWindowDc(nullptr, 0, 0, Region(Rect{0, 0, 64, 48}));
  }
  ~Measuring() {
    gdi_.DeleteWindowDc(dc_);
    SetCurrentPlatform(nullptr);
  }
  Measuring(const Measuring&) = delete;
  Measuring& operator=(const Measuring&) = delete;

  // In the face the name gets (empty: the system font).
  int Width(std::u16string_view faceName = u"", bool bold = false) {
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    faceName.copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ before = SelectObject(dc_, font);
    SIZE size{};
    GetTextExtentPoint32W(dc_, kCzech.data(), static_cast<int>(kCzech.size()), &size);
    SelectObject(dc_, before);
    DeleteObject(font);
    return size.cx;
  }

 private:
  Platform platform_;
  Gdi gdi_;
  HDC dc_ = nullptr;
};

// The width of kCzech at 11 pixels in the face the name gets (empty: the system font) from a
// GDI booted with the sources, as a start of the program would measure it.
int WidthIn(const FontSources& sources, std::u16string_view faceName = u"") {
  return Measuring(sources).Width(faceName);
}

class FontFilesTest : public ::testing::Test {
 protected:
  FontFilesTest() : dir_(fs::temp_directory_path() / ("kv-fonts-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    sources_.metricRegular = (dir_ / "metric.ttf").string();
    sources_.metricBold = (dir_ / "metric-bold.ttf").string();
    sources_.memory = (dir_ / "cache" / "fonts").string();
    sources_.modules = KV_FONT_MODULES;
  }
  ~FontFilesTest() override { fs::remove_all(dir_); }

  void SetUp() override {
    ASSERT_TRUE(fs::exists(kTahoma)) << "fonts-wine is missing: scripts/install-deps brings it";
  }

  void InstallMetricFace() {
    fs::copy_file(kTahoma, sources_.metricRegular, fs::copy_options::overwrite_existing);
    fs::copy_file(kTahomaBold, sources_.metricBold, fs::copy_options::overwrite_existing);
  }
  void WriteMemory(std::string_view text) {
    fs::create_directories(fs::path(sources_.memory).parent_path());
    std::ofstream(sources_.memory, std::ios::binary | std::ios::trunc) << text;
  }
  std::string ReadMemory() const {
    std::ifstream in(sources_.memory, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
  FontSources sources_;
};

TEST_F(FontFilesTest, TheChoiceComesBackUntilSomethingItWasMadeFromChanges) {
  InstallMetricFace();
  EXPECT_FALSE(RecallFaceFiles(sources_)) << "nothing remembered yet";
  EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
  const std::optional<FaceFiles> recalled = RecallFaceFiles(sources_);
  ASSERT_TRUE(recalled);
  EXPECT_EQ((*recalled)[kRegularFace].path, sources_.metricRegular);
  EXPECT_EQ((*recalled)[kBoldFace].path, sources_.metricBold);
  EXPECT_TRUE((*recalled)[kNarrowFace].path.empty()) << "the face is narrow itself";

  FontSources otherFamily = sources_;
  otherFamily.metricFamily = "Verdana";
  EXPECT_FALSE(RecallFaceFiles(otherFamily));
  // A chosen file touched (a package upgraded it) is a different file.
  const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, sources_.metricBold.c_str(), times, 0), 0);
  EXPECT_FALSE(RecallFaceFiles(sources_));
  EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
  EXPECT_TRUE(RecallFaceFiles(sources_)) << "made again";
}

// A machine without the face draws in DejaVu Sans; installing the face shows at the next
// start, and removing it again falls back.
TEST_F(FontFilesTest, AFaceInstalledOrRemovedAfterTheChoiceIsSeenAtTheNextStart) {
  EXPECT_EQ(WidthIn(sources_), kDejaVuWidth);
  ASSERT_TRUE(RecallFaceFiles(sources_));
  // The regular file alone (its bold then made from it) is enough to be taken.
  fs::copy_file(kTahoma, sources_.metricRegular);
  EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
  fs::remove(sources_.metricRegular);
  EXPECT_EQ(WidthIn(sources_), kDejaVuWidth);
}

TEST_F(FontFilesTest, ADamagedOrForeignMemoryIsIgnoredAndMadeAgain) {
  InstallMetricFace();
  EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
  const std::string good = ReadMemory();
  const std::string header = good.substr(0, good.find('\n') + 1);
  const std::string firstFace =
      good.substr(header.size(), good.find('\n', header.size()) + 1 - header.size());
  const std::string stamps = good.substr(good.find("\nstamp") + 1);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"foreign", "[fonts]\nregular=/usr/share/fonts/x.ttf\n"},
      {"zeros", std::string(64, '\0')},
      {"header only", header},
      {"no stamps", header + firstFace},
      {"a stamp missing", good.substr(0, good.rfind("stamp"))},
      {"a face twice", header + firstFace + firstFace + stamps},
      {"a relative path", header + "face regular 0 tahoma.ttf\n" + stamps},
      {"an unknown role", header + "face italic 0 /usr/share/wine/fonts/tahoma.ttf\n" + stamps},
      {"a wild index", header + "face regular 99999999 " + sources_.metricRegular + "\n" + stamps},
      {"a negative index", header + "face regular -1 " + sources_.metricRegular + "\n" + stamps},
      {"another version", "kestrovan font choice 2\n" + good.substr(header.size())},
      {"oversized", good + std::string(20000, '#')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteMemory(c.text);
    EXPECT_FALSE(RecallFaceFiles(sources_));
    EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
    EXPECT_EQ(ReadMemory(), good) << "made again";
  }
}

// Something other than a file where the memory should be: a FIFO must not hold the start up,
// and a folder cannot be written over.
TEST_F(FontFilesTest, NoFileInThePlaceOfTheMemoryOnlyCostsTheSearch) {
  InstallMetricFace();
  fs::create_directories(fs::path(sources_.memory).parent_path());
  ASSERT_EQ(mkfifo(sources_.memory.c_str(), 0600), 0);
  EXPECT_FALSE(RecallFaceFiles(sources_));
  EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
  EXPECT_TRUE(RecallFaceFiles(sources_)) << "the FIFO was replaced by a memory";
  fs::remove(sources_.memory);
  fs::create_directories(fs::path(sources_.memory) / "inside");
  EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
  EXPECT_FALSE(RecallFaceFiles(sources_));
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(sources_.memory).parent_path()),
                          fs::directory_iterator()),
            1)
      << "no temporary file left beside it";
}

// A remembered file that no longer is a font, its time and size kept as they were, is not
// drawn with: the search runs again.
TEST_F(FontFilesTest, ARememberedFileThatWillNotOpenIsSearchedAgain) {
  InstallMetricFace();
  EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
  struct stat before {};
  ASSERT_EQ(stat(sources_.metricRegular.c_str(), &before), 0);
  std::ofstream(sources_.metricRegular, std::ios::binary | std::ios::trunc)
      << std::string(static_cast<std::size_t>(before.st_size), 'x');
  const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, sources_.metricRegular.c_str(), times, 0), 0);
  ASSERT_TRUE(RecallFaceFiles(sources_)) << "the memory cannot tell";
  EXPECT_EQ(WidthIn(sources_), kDejaVuWidth);
  // Drawn in DejaVu's faces, not in the nominal shapes of no face at all (which happen to
  // give this line the same width).
  EXPECT_LT(WidthIn(sources_, u"Arial Narrow"), kDejaVuWidth);
}

// Where the face's files are not at their known place, fontconfig is asked for the family by
// name. (That a substitute it offers for a family it lacks does not count shows in FaceSets:
// fontconfig answers Tahoma with DejaVu Sans there.)
TEST_F(FontFilesTest, TheFaceIsFoundByItsFamilyThroughFontconfig) {
  const fs::path config = dir_ / "fonts.conf";
  std::ofstream(config)
      << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/wine/fonts</dir>\n"
      << "<cachedir>" << (dir_ / "fc-cache").string() << "</cachedir>\n"
      << "</fontconfig>\n";
  ASSERT_EQ(setenv("FONTCONFIG_FILE", config.c_str(), 1), 0);
  sources_.memory.clear();
  EXPECT_EQ(WidthIn(sources_), kTahomaWidth);
  // Found as the Tahoma-metric face, not merely as that fontconfig's sans: it is the narrow
  // face too, where the sans would have DejaVu Sans Condensed's file.
  EXPECT_EQ(WidthIn(sources_, u"Arial Narrow"), kTahomaWidth);
  // Without its module fontconfig is not asked, and DejaVu's known files stand in.
  sources_.modules.clear();
  EXPECT_EQ(WidthIn(sources_), kDejaVuWidth);
  unsetenv("FONTCONFIG_FILE");
}

// The bold face is read when bold text is first drawn, not at the start, which draws upright
// text only: the file then in its place is the one drawn with, and one that will not open is
// as if there were none, the bold made from the upright face.
TEST_F(FontFilesTest, TheBoldFaceIsReadWhenBoldTextIsFirstDrawn) {
  const struct {
    const char* name;
    std::string boldThen;  // the file put in the bold face's place; empty: bytes of no font
    int boldWidth;
  } cases[] = {
      {"another face", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", kDejaVuBoldWidth},
      {"no font", "", kTahomaEmboldenedWidth},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallMetricFace();
    Measuring start(sources_);
    EXPECT_EQ(start.Width(), kTahomaWidth);
    if (c.boldThen.empty()) {
      std::ofstream(sources_.metricBold, std::ios::binary | std::ios::trunc) << "not a font";
    } else {
      fs::copy_file(c.boldThen, sources_.metricBold, fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(start.Width(u"", true), c.boldWidth);
  }
}

}  // namespace
}  // namespace kv::gdi::testing
