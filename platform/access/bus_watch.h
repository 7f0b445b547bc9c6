// Whether assistive technology listens: the accessibility bus's org.a11y.Status says a screen
// reader or another tool is enabled, now or later. The watch lives in a small module of its
// own (kestrovan-watch.so, beside the bridge module), which only a windowed run loads, so that
// the executable links no D-Bus library and a headless run maps none.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kv::access {

// A watch that runs until it is destroyed.
class Watch {
 public:
  virtual ~Watch() = default;
};

// The watch module's one entry: starts a watch that calls *enabled (on the watch's own
// thread) once, when assistive technology first listens; null when there is no bus to ask.
using StartWatchFn = Watch* (*)(std::function<void()>* enabled);
inline constexpr char kStartWatchSymbol[] = "KvStartBusWatch";
inline constexpr char kWatchModuleFile[] = "kestrovan-watch.so";
inline constexpr char kBridgeModuleFile[] = "kestrovan-atk.so";

// Asks and listens on its own thread.
class BusWatch final : public Watch {
 public:
  // Null when there is no session bus to ask (no address in the environment and no bus
  // socket in the user's runtime folder), and when NO_AT_BRIDGE=1 keeps bridges off, as for
  // every program that has one. A bus is never started for the question.
  static std::unique_ptr<BusWatch> Start(std::function<void()> enabled);
  ~BusWatch() override;
  BusWatch(const BusWatch&) = delete;
  BusWatch& operator=(const BusWatch&) = delete;

  // The session bus's address as libdbus would take it without starting one; empty for none.
  static std::string SessionBusAddress();

 private:
  struct State;
  explicit BusWatch(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace kv::access
