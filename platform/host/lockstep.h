// Driving the program as a user would, on a manual clock: the program runs its own message
// loop on a GUI thread; the driver (a test or a script) runs on another thread, and the two
// take strict turns. The driver acts only while the program is idle (its queue empty, every
// window painted, no timer due), injects taps, holds, keys and text, moves the clock, and
// reads results back through messages, files and pixels. Because the turns are strict, the
// driver may call into the platform while it holds the turn.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/clock.h"
#include "display/display.h"

namespace kv {

class LockstepDisplay final : public Display {
 public:
  explicit LockstepDisplay(ManualClock& clock) : clock_(clock) {}

  void Present(const FrameView&) override {}
  bool WaitEvent(InputEvent& event, std::uint64_t deadlineMs) override;

  // --- the driver's side ---
  // Runs fn (the program) on a new GUI thread and returns once it is first idle.
  void Start(std::function<int()> fn);
  // Queues input for the program and lets it run until it is idle again.
  void Inject(const std::deque<InputEvent>& events);
  // Moves the clock forward, letting every timer that falls due run at its time.
  void Advance(std::uint64_t ms);
  // Lets the program run until idle without new input (for example after a post).
  void Resume();
  // Ends the run as switching the device off would: modal loops are ended as their Cancel
  // would end them and every window gets its close request; then waits for the program to
  // return and gives its exit code.
  int Finish();
  bool finished() const { return finished_; }
  int exitCode() const { return exitCode_; }
  ManualClock& clock() { return clock_; }

  ~LockstepDisplay() override;

 private:
  enum class Turn { Gui, Driver };
  void HandOverAndWait();  // driver side, lock held

  ManualClock& clock_;
  std::mutex mutex_;
  std::condition_variable cv_;
  Turn turn_ = Turn::Gui;
  std::deque<InputEvent> pending_;
  std::uint64_t idleDeadline_ = kNoDeadline;
  bool finished_ = false;
  int exitCode_ = 0;
  std::thread gui_;
};

// The hands: user actions in device pixels, each followed by the program running until idle.
class Driver {
 public:
  explicit Driver(LockstepDisplay& display) : display_(display) {}
  void Tap(int x, int y);
  void Hold(int x, int y);  // tap-and-hold: the platform reports it as a right click
  // The pointer moved there with no button down, as a mouse does before it clicks.
  void Move(int x, int y);
  // A key by name, with modifiers: "alt+/", "alt+f4", "enter", "down", "a", "shift+tab".
  // False when the name is not known.
  bool Key(const std::string& name);
  void Type(const std::u16string& text);
  void Wait(std::uint64_t ms) { display_.Advance(ms); }
  void Resize(int width, int height);
  int Close() { return display_.Finish(); }
  LockstepDisplay& display() { return display_; }

 private:
  LockstepDisplay& display_;
};

// Parses "alt+/" style names into a virtual key and modifiers.
bool ParseKeyName(const std::string& name, unsigned& vk, unsigned& modifiers);

}  // namespace kv
