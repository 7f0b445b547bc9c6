// A control's state kept in its window's extra bytes as one trivially copyable record: the
// class asks for sizeof(record) extra bytes and reads and writes the whole record at once, so a
// notification that re-enters the control never sees half an update.
#pragma once

#include <cstring>
#include <optional>
#include <type_traits>

#include "user/user.h"

namespace kv::user {

template <typename State>
std::optional<State> LoadExtra(HWND window) {
  static_assert(std::is_trivially_copyable_v<State>);
  User* u = Current();
  const Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || w->extra.size() < sizeof(State)) return std::nullopt;
  State s;
  std::memcpy(&s, w->extra.data(), sizeof s);
  return s;
}

template <typename State>
void StoreExtra(HWND window, const State& s) {
  static_assert(std::is_trivially_copyable_v<State>);
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || w->extra.size() < sizeof(State)) return;
  std::memcpy(w->extra.data(), &s, sizeof s);
}

}  // namespace kv::user
