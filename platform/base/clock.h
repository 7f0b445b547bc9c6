// Time as the platform sees it: milliseconds since boot. The real clock follows the host's
// monotonic clock; the manual clock moves only when a test or a script moves it, so timer
// behaviour can be driven step by step.
#pragma once

#include <chrono>
#include <cstdint>

namespace kv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t NowMs() const = 0;
  virtual bool IsManual() const = 0;
};

class RealClock final : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  std::uint64_t NowMs() const override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
  }
  bool IsManual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
};

class ManualClock final : public Clock {
 public:
  std::uint64_t NowMs() const override { return now_; }
  bool IsManual() const override { return true; }
  void Set(std::uint64_t ms) {
    if (ms > now_) now_ = ms;
  }
  void Advance(std::uint64_t ms) { now_ += ms; }

 private:
  std::uint64_t now_ = 0;
};

}  // namespace kv
