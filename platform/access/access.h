// Publishing the window tree on the desktop's accessibility bus (AT-SPI), so that a screen
// reader and other assistive tools read and drive the program without a change to it.
//
// Nothing of it costs anything while no assistive technology listens: a watch on the session
// bus (a small module of its own, bus_watch.h) asks the accessibility bus's status on a thread
// of its own, so the start is never delayed, and hears when a screen reader or another tool is
// enabled; only then is the bridge module (ATK and its AT-SPI adaptor, with GLib) loaded, the
// tree built over the platform and the bus's work shared with the presenter's wait. Headless
// runs have no bus at all, and the executable itself links no D-Bus library.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "access/node.h"
#include "base/clock.h"
#include "base/platform.h"
#include "display/display.h"

namespace kv::access {

class PlatformTree;
class PollWaker;
class Watch;

// What the tree is published with: the folder of the watch and bridge modules, the
// application's name, and where the device's screen lies on the desktop.
struct PublishOptions {
  std::filesystem::path modules;
  std::string appName;
  std::function<Tree::Placement()> placement;
};

// The presenter's wait shared with the accessibility bus. Until Enable it only passes the
// wait on; then, at the next wait, it starts the bridge, and every wait after that serves the
// bus's requests, runs the actions they asked for once the program is back in its loop, and
// tells the clients what changed, all on the GUI thread.
class SharedWait final : public Display {
 public:
  // inner: the presenter; wake: makes a wait of the inner presenter in progress (or its next)
  // return at once, from any thread.
  SharedWait(Platform& platform, Display& inner, const Clock& clock, std::function<void()> wake,
             PublishOptions options);
  ~SharedWait() override;

  // From any thread: assistive technology listens. The watch calls it.
  void Enable();
  // Whether the bridge runs (for tests and the UI dump).
  bool publishing() const { return bridge_ != nullptr; }

  void Present(const FrameView& frame) override { inner_.Present(frame); }
  bool WaitEvent(InputEvent& event, std::uint64_t deadlineMs) override;

 private:
  void StartBridge();

  Platform& platform_;
  Display& inner_;
  const Clock& clock_;
  std::function<void()> wake_;
  PublishOptions options_;
  std::atomic<bool> enableAsked_{false};
  bool started_ = false;
  bool inBridge_ = false;  // the bus's work is being done: a nested wait leaves the bus alone
  std::unique_ptr<PlatformTree> tree_;
  std::unique_ptr<PollWaker> waker_;
  std::unique_ptr<Watch> watch_;  // the watch module's; ends before anything it calls
  Bridge* bridge_ = nullptr;      // the module's; lives as long as the module, which stays loaded
};

}  // namespace kv::access
