// The watch module's entry (bus_watch.h).
#include "access/bus_watch.h"

// Hands the caller a raw pointer it must own, or null without a callback.
extern "C" __attribute__((visibility("default"))) kv::access::Watch* KvStartBusWatch(
    std::function<void()>* enabled) {
  if (enabled == nullptr) return nullptr;
  return kv::access::BusWatch::Start(*enabled).release();
}
