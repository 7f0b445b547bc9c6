// Opening documents for ShellExecuteEx: a device path resolved inside the device's file
// system, then handed to the host's handler for its type. Only HTML documents (.htp, .htm,
// .html) that are regular files have a handler: the desktop's web browser through xdg-open, or
// sensible-browser where there is no xdg-open. Browsers judge a local file by its name, and
// some show an .htp as text, so an .htp is handed over as an .html view: a copy under the
// user's cache folder ($XDG_CACHE_HOME/kestrovan/help), written again whenever the document
// has changed. The handler is started directly with an argument vector (never through a shell),
// is not waited for, and is no child of the program, so none is left behind when it ends.
//
// Unless launching is switched on (the windowed run does it), nothing is started: each
// request is only recorded, so headless runs and tests can check what would have opened.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace kv::shell {

struct DocumentRequest {
  std::u16string verb;
  std::u16string file;     // the device path asked for
  std::string hostPath;    // where it resolved; empty when it did not
  std::string handedOver;  // what the browser was given (the .html view of an .htp)
  DWORD error = 0;         // the last error the request left; 0 when it succeeded
  bool launched = false;
};

class DocumentOpener {
 public:
  DocumentOpener() = default;
  DocumentOpener(const DocumentOpener&) = delete;
  DocumentOpener& operator=(const DocumentOpener&) = delete;

  void SetLaunching(bool launch) { launching_ = launch; }
  // Opens (or, not launching, records) a document; the Win32 error, 0 for success.
  DWORD Open(std::u16string_view verb, std::u16string_view devicePath);
  const std::vector<DocumentRequest>& requests() const { return requests_; }

 private:
  DWORD Launch(DocumentRequest& request);

  bool launching_ = false;
  std::vector<DocumentRequest> requests_;
};

// Which program opens an HTML document by the rule above, looked up in searchPath (a PATH
// value): its path, or empty when there is none.
std::string HtmlHandler(const std::string& searchPath);

}  // namespace kv::shell
