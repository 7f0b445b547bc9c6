// ShellExecuteEx's documents: resolved inside the device root, recorded when not launching,
// and otherwise handed to the host's HTML handler as one argument, never through a shell; an
// .htp goes as an .html view in the user's cache folder, since browsers judge by the name.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/kernel/booted_kernel.h"
#include "shell/documents.h"
#include "shellapi.h"

namespace kv::shell {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    if (old != nullptr) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class DocumentsTest : public kernel::testing::BootedKernel {
 protected:
  void SetUp() override {
    BootedKernel::SetUp();
    WriteHostFile(root() / "Windows" / "kestrovan_en.htp", kDocument);
    WriteHostFile(root() / "notes.txt", "text");
    std::filesystem::create_directories(bin());
  }
  std::filesystem::path bin() const { return base_ / "bin"; }
  std::filesystem::path cache() const { return base_ / "cache"; }
  std::filesystem::path seen() const { return base_ / "seen"; }
  // A stand-in for a host program: a script that runs body.
  void FakeProgram(const std::string& name, const std::string& body) {
    std::filesystem::path p = bin() / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    chmod(p.c_str(), 0755);
  }
  // A browser that writes down how many arguments it got and the first, one a line.
  void RecordingBrowser(const std::string& name) {
    FakeProgram(name, "printf '%s\\n' \"$#\" \"$1\" > " + seen().string() + ".tmp; /bin/mv " +
                          seen().string() + ".tmp " + seen().string());
  }
  // Opens the document with launching on, the fake programs on PATH and the cache folder in
  // the test's scratch folder (or XDG_CACHE_HOME as given); then waits for what the browser
  // was handed.
  std::vector<std::string> OpenAndSee(DocumentOpener& opener, std::u16string_view path,
                                      std::optional<std::string> cacheHome = std::nullopt) {
    std::filesystem::remove(seen());
    {
      ScopedEnv pathEnv("PATH", bin().string());
      ScopedEnv cacheEnv("XDG_CACHE_HOME", cacheHome.value_or(cache().string()));
      opener.SetLaunching(true);
      EXPECT_EQ(opener.Open(u"open", path), 0u);
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(seen()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(seen());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  std::filesystem::path View(const std::string& name) const {
    return cache() / "kestrovan" / "help" / name;
  }

  static constexpr const char* kDocument = "<html lang=\"en\"><h1>Help</h1></html>";
};

TEST_F(DocumentsTest, RecordsEachRequestWithWhereItResolvedAndWhyItFailed) {
  std::filesystem::create_directories(root() / "Windows" / "folder.htp");
  ASSERT_EQ(mkfifo((root() / "Windows" / "pipe.htp").c_str(), 0600), 0);
  DocumentOpener opener;
  struct Case {
    const char16_t* verb;
    const char16_t* path;
    DWORD error;
    bool resolves;
  };
  const Case cases[] = {
      {u"open", u"\\Windows\\kestrovan_en.htp", 0, true},
      {u"OPEN", u"\\windows\\KESTROVAN_EN.HTP", 0, true},  // names match without regard to case
      {u"open", u"\\Windows\\kestrovan_cz.htp", ERROR_FILE_NOT_FOUND, false},
      {u"open", u"\\..\\..\\etc\\passwd", ERROR_FILE_NOT_FOUND, false},  // never outside the root
      {u"open", u"\\notes.txt", ERROR_NO_ASSOCIATION, true},             // no handler for text
      {u"print", u"\\Windows\\kestrovan_en.htp", ERROR_NO_ASSOCIATION, false},
      // Only a regular file is a document.
      {u"open", u"\\Windows\\folder.htp", ERROR_FILE_NOT_FOUND, true},
      {u"open", u"\\Windows\\pipe.htp", ERROR_FILE_NOT_FOUND, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opener.Open(c.verb, c.path), c.error);
  ASSERT_EQ(opener.requests().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const DocumentRequest& r = opener.requests()[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.file, cases[i].path);
    EXPECT_EQ(r.error, cases[i].error);
    EXPECT_FALSE(r.launched);
    EXPECT_EQ(!r.hostPath.empty(), cases[i].resolves);
    if (!r.hostPath.empty()) {
      EXPECT_EQ(r.hostPath.rfind(root().string(), 0), 0u);
    }
  }
}

TEST_F(DocumentsTest, TheBrowserIsXdgOpenElseSensibleBrowser) {
  std::string path = bin().string();
  EXPECT_EQ(HtmlHandler(path), "");  // nothing installed
  FakeProgram("sensible-browser", "exit 0");
  EXPECT_EQ(HtmlHandler(path), (bin() / "sensible-browser").string());
  FakeProgram("xdg-open", "exit 0");
  EXPECT_EQ(HtmlHandler(path), (bin() / "xdg-open").string());
}

TEST_F(DocumentsTest, AnHtpGoesAsAnHtmlViewInTheCacheWrittenAgainWhenTheDocumentChanges) {
  RecordingBrowser("xdg-open");
  // No type is asked of the desktop: a type query that hangs would hold the window.
  std::filesystem::path asked = base_ / "asked";
  FakeProgram("xdg-mime", "touch " + asked.string() + "; exec /bin/sleep 30");
  DocumentOpener opener;
  std::vector<std::string> got = OpenAndSee(opener, u"\\Windows\\kestrovan_en.htp");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "1");
  EXPECT_EQ(got[1], View("kestrovan_en.html").string());
  EXPECT_EQ(ReadFile(View("kestrovan_en.html")), kDocument);
  EXPECT_EQ(opener.requests().back().handedOver, got[1]);
  EXPECT_EQ(opener.requests().back().hostPath, (root() / "Windows" / "kestrovan_en.htp").string());

  WriteHostFile(root() / "Windows" / "kestrovan_en.htp", "<html><h1>Changed</h1></html>");
  got = OpenAndSee(opener, u"\\Windows\\kestrovan_en.htp");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(ReadFile(got[1]), "<html><h1>Changed</h1></html>");
  EXPECT_FALSE(std::filesystem::exists(asked));
  // Nothing but the view is left in the cache folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(View("")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(DocumentsTest, APlantedLinkAtTheViewsNameIsReplacedNotWrittenThrough) {
  RecordingBrowser("xdg-open");
  std::filesystem::create_directories(View(""));
  WriteHostFile(base_ / "victim", "keep");
  std::filesystem::create_symlink(base_ / "victim", View("kestrovan_en.html"));
  DocumentOpener opener;
  std::vector<std::string> got = OpenAndSee(opener, u"\\Windows\\kestrovan_en.htp");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(ReadFile(base_ / "victim"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(View("kestrovan_en.html")));
  EXPECT_EQ(ReadFile(View("kestrovan_en.html")), kDocument);
}

TEST_F(DocumentsTest, WithoutACacheFolderTheDocumentItselfGoes) {
  RecordingBrowser("sensible-browser");
  ScopedEnv home("HOME", "relative");
  DocumentOpener opener;
  std::vector<std::string> got = OpenAndSee(opener, u"\\Windows\\kestrovan_en.htp", "");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], (root() / "Windows" / "kestrovan_en.htp").string());
}

TEST_F(DocumentsTest, LaunchingHandsTheViewOverAsOneArgumentWithoutWaiting) {
  // A name a shell would split and run: the handler must get it whole.
  WriteHostFile(root() / "a b;touch pwned.htp", kDocument);
  std::filesystem::path go = base_ / "go";
  // The handler waits for the test's go-ahead before it answers, so a call that waited for it
  // would find its answer already there.
  FakeProgram("xdg-open", "i=0; while [ ! -e " + go.string() +
                              " ] && [ $i -lt 200 ]; do /bin/sleep 0.05; i=$((i+1)); "
                              "done; printf '%s\\n' \"$#\" \"$1\" > " +
                              seen().string() + ".tmp; /bin/mv " + seen().string() + ".tmp " +
                              seen().string());
  DocumentOpener opener;
  {
    ScopedEnv pathEnv("PATH", bin().string());
    ScopedEnv cacheEnv("XDG_CACHE_HOME", cache().string());
    opener.SetLaunching(true);
    ASSERT_EQ(opener.Open(u"open", u"\\a b;touch pwned.htp"), 0u);
  }
  EXPECT_TRUE(opener.requests().back().launched);
  EXPECT_FALSE(std::filesystem::exists(seen()));  // not waited for
  // Nor is it a child of this process, finished or running: nothing is left to reap.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  std::ofstream(go) << "";
  for (int i = 0; i < 200 && !std::filesystem::exists(seen()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(seen());
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, View("a b;touch pwned.html").string());
  EXPECT_FALSE(std::filesystem::exists(base_ / "pwned.htp"));
}

TEST_F(DocumentsTest, AHandlerThatCannotStartFailsTheRequestAndLeavesNoChild) {
  // Found and executable, but its interpreter is missing: the exec fails.
  std::filesystem::path handler = bin() / "xdg-open";
  std::ofstream(handler) << "#!" << (base_ / "no-such-shell").string() << "\n";
  chmod(handler.c_str(), 0755);
  DocumentOpener opener;
  {
    ScopedEnv pathEnv("PATH", bin().string());
    ScopedEnv cacheEnv("XDG_CACHE_HOME", cache().string());
    opener.SetLaunching(true);
    EXPECT_EQ(opener.Open(u"open", u"\\Windows\\kestrovan_en.htp"), ERROR_NO_ASSOCIATION);
  }
  EXPECT_FALSE(opener.requests().back().launched);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace kv::shell
