// ShellExecuteEx's documents: resolved inside the device root, recorded when not launching,
// and otherwise handed to the host's HTML handler as one argument, never through a shell.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/kernel/booted_kernel.h"
#include "shell/documents.h"
#include "shellapi.h"

namespace kv::shell {
namespace {

class DocumentsTest : public kernel::testing::BootedKernel {
 protected:
  void SetUp() override {
    BootedKernel::SetUp();
    WriteHostFile(root() / "Windows" / "kestrovan_en.htp", "<html lang=\"en\"></html>");
    WriteHostFile(root() / "notes.txt", "text");
    std::filesystem::create_directories(bin());
  }
  std::filesystem::path bin() const { return base_ / "bin"; }
  // A stand-in for a host program: a script that runs body.
  void FakeProgram(const std::string& name, const std::string& body) {
    std::filesystem::path p = bin() / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    chmod(p.c_str(), 0755);
  }
};

TEST_F(DocumentsTest, RecordsEachRequestWithWhereItResolvedAndWhyItFailed) {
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

TEST_F(DocumentsTest, TheBrowserIsXdgOpenWhenItTypesTheFileAsHtmlElseSensibleBrowser) {
  std::string doc = (root() / "Windows" / "kestrovan_en.htp").string();
  std::string path = bin().string();
  EXPECT_EQ(HtmlHandler(doc, path), "");  // nothing installed
  FakeProgram("xdg-open", "exit 0");
  EXPECT_EQ(HtmlHandler(doc, path), (bin() / "xdg-open").string());  // the last resort
  FakeProgram("sensible-browser", "exit 0");
  FakeProgram("xdg-mime", "echo application/octet-stream");
  EXPECT_EQ(HtmlHandler(doc, path), (bin() / "sensible-browser").string());
  FakeProgram("xdg-mime", "echo text/html");
  EXPECT_EQ(HtmlHandler(doc, path), (bin() / "xdg-open").string());
}

TEST_F(DocumentsTest, LaunchingHandsTheHostPathOverAsOneArgumentWithoutWaiting) {
  // A name a shell would split and run: the handler must get it whole.
  std::filesystem::path doc = root() / "a b;touch pwned.htp";
  WriteHostFile(doc, "<html></html>");
  std::filesystem::path seen = base_ / "seen";
  std::filesystem::path go = base_ / "go";
  // The handler waits for the test's go-ahead before it answers, so a call that waited for it
  // would find its answer already there.
  FakeProgram("sensible-browser", "i=0; while [ ! -e " + go.string() +
                                      " ] && [ $i -lt 200 ]; do /bin/sleep 0.05; i=$((i+1)); "
                                      "done; printf '%s\\n' \"$#\" \"$1\" > " +
                                      seen.string() + ".tmp; /bin/mv " + seen.string() + ".tmp " +
                                      seen.string());
  const char* oldPath = getenv("PATH");
  std::string saved = oldPath != nullptr ? oldPath : "";
  setenv("PATH", bin().c_str(), 1);
  DocumentOpener opener;
  opener.SetLaunching(true);
  DWORD error = opener.Open(u"open", u"\\a b;touch pwned.htp");
  setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(error, 0u);
  EXPECT_TRUE(opener.requests().back().launched);
  EXPECT_FALSE(std::filesystem::exists(seen));  // not waited for
  std::ofstream(go) << "";
  for (int i = 0; i < 100 && !std::filesystem::exists(seen); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(seen);
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, doc.string());
  EXPECT_FALSE(std::filesystem::exists(base_ / "pwned.htp"));
}

}  // namespace
}  // namespace kv::shell
