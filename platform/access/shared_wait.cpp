// The presenter's wait with the bus's descriptors watched beside it. The presenter blocks in
// its own library (SDL) on the display's connection; the bus's descriptors are polled on a
// helper thread meanwhile, which wakes the presenter when one is ready. Everything the bus
// asks is then done on the GUI thread, after the presenter has returned.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "access/access.h"
#include "access/bus_watch.h"
#include "access/tree.h"
#include "base/module_entry.h"

namespace kv::access {

// Polls a set of descriptors on its own thread while the GUI thread waits elsewhere, and
// calls wake when one of them is ready.
class PollWaker {
 public:
  explicit PollWaker(std::function<void()> wake)
      : wake_(std::move(wake)), stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (stop_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  ~PollWaker() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    Interrupt();
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (stop_ >= 0) close(stop_);
  }
  PollWaker(const PollWaker&) = delete;
  PollWaker& operator=(const PollWaker&) = delete;

  bool ok() const { return stop_ >= 0; }

  // Starts watching: from now until Stop, a ready descriptor wakes the GUI thread.
  void Watch(const std::vector<Bridge::Descriptor>& fds) {
    std::lock_guard lock(mutex_);
    fds_.clear();
    fds_.push_back({stop_, POLLIN, 0});
    for (const Bridge::Descriptor& d : fds)
      fds_.push_back({d.fd, d.events, 0});
    polling_ = true;
    cv_.notify_all();
  }

  // Ends the watch and gives each descriptor's readiness.
  void Stop(std::vector<Bridge::Descriptor>& fds) {
    Interrupt();
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return !polling_; });
    std::uint64_t count = 0;
    while (read(stop_, &count, sizeof count) == sizeof count) {
    }
    for (std::size_t i = 0; i < fds.size() && i + 1 < fds_.size(); ++i)
      fds[i].revents = fds_[i + 1].revents;
  }

 private:
  void Interrupt() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(stop_, &one, sizeof one);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return polling_ || quit_; });
      if (quit_) return;
      std::vector<pollfd> fds = fds_;
      lock.unlock();
      int ready;
      do {
        ready = poll(fds.data(), fds.size(), -1);
      } while (ready < 0 && errno == EINTR);
      bool busReady = false;
      for (std::size_t i = 1; i < fds.size(); ++i)
        busReady = busReady || fds[i].revents != 0;
      // Told before the GUI thread can go back to waiting, so the wake is never lost.
      if (busReady) wake_();
      lock.lock();
      fds_ = std::move(fds);
      polling_ = false;
      cv_.notify_all();
    }
  }

  std::function<void()> wake_;
  int stop_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<pollfd> fds_;
  bool polling_ = false;
  bool quit_ = false;
  std::thread thread_;
};

namespace {

Bridge* LoadBridge(const PublishOptions& options, Tree& tree, std::string& error) {
  auto start = reinterpret_cast<StartBridgeFn>(
      ModuleEntry(options.modules / kBridgeModuleFile, kStartBridgeSymbol, error));
  return start != nullptr ? start(&tree, &error) : nullptr;
}

}  // namespace

SharedWait::SharedWait(Platform& platform, Display& inner, const Clock& clock,
                       std::function<void()> wake, PublishOptions options)
    : platform_(platform),
      inner_(inner),
      clock_(clock),
      wake_(std::move(wake)),
      options_(std::move(options)) {
  // Without its module the program cannot ask whether anyone listens, and publishes nothing.
  std::string error;
  auto start = reinterpret_cast<StartWatchFn>(
      ModuleEntry(options_.modules / kWatchModuleFile, kStartWatchSymbol, error));
  std::function<void()> enabled = [this] { Enable(); };
  if (start != nullptr) watch_.reset(start(&enabled));
}

SharedWait::~SharedWait() {
  // The watch calls in from its thread, and the bridge's objects read the tree: they go first.
  watch_.reset();
  delete bridge_;
  bridge_ = nullptr;
  waker_.reset();
  tree_.reset();
}

void SharedWait::Enable() {
  enableAsked_ = true;
  wake_();
}

void SharedWait::StartBridge() {
  started_ = true;
  tree_ = std::make_unique<PlatformTree>(platform_, options_.appName);
  tree_->SetPlacement(options_.placement);
  waker_ = std::make_unique<PollWaker>(wake_);
  std::string error;
  if (waker_->ok()) {
    inBridge_ = true;
    bridge_ = LoadBridge(options_, *tree_, error);
    inBridge_ = false;
  } else {
    error = "no descriptor to wake the wait with";
  }
  if (bridge_ == nullptr) {
    std::fprintf(stderr,
                 "kestrovan: assistive technology is on, but the window tree cannot be "
                 "published on the accessibility bus (%s)\n",
                 error.c_str());
    waker_.reset();
    tree_.reset();
  }
}

bool SharedWait::WaitEvent(InputEvent& event, std::uint64_t deadlineMs) {
  if (!started_ && enableAsked_ && !inBridge_) StartBridge();
  if (bridge_ == nullptr || inBridge_) return inner_.WaitEvent(event, deadlineMs);
  for (;;) {
    // Actions a client asked for are done now, with the program in its loop; what they post
    // is taken before the next wait.
    if (tree_->HasActions()) {
      tree_->RunActions();
      return false;
    }
    std::vector<Bridge::Descriptor> fds;
    int timeoutMs = -1;
    inBridge_ = true;
    bridge_->Dispatch();
    bridge_->Prepare(fds, timeoutMs);
    inBridge_ = false;
    std::uint64_t until = deadlineMs;
    if (timeoutMs >= 0)
      until = std::min(until, clock_.NowMs() + static_cast<std::uint64_t>(timeoutMs));
    waker_->Watch(fds);
    bool got = inner_.WaitEvent(event, until);
    waker_->Stop(fds);
    inBridge_ = true;
    bridge_->Check(fds);
    inBridge_ = false;
    // A request may have changed what the program shows (a selection), or asked for an
    // action: the loop paints and takes its messages before the next wait.
    if (got) return true;
    if (tree_->Pending() || clock_.NowMs() >= deadlineMs) return false;
  }
}

}  // namespace kv::access
