// What the window procedure of every control with per-window state does alike: the state is
// made on WM_CREATE and dropped on WM_DESTROY, held for the whole of any other message, and the
// message handed to the handler the control's message tables name for it. And what their
// messages do alike with a caller's records: indexes, texts in and texts out.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "comctl/comctl.h"

namespace kv::comctl {

template <class State>
struct ControlMessage {
  using Handler = LRESULT (*)(State& state, WPARAM wParam, LPARAM lParam);
  UINT message;
  Handler handler;
};

template <class State>
using MessageTables = std::initializer_list<std::span<const ControlMessage<State>>>;

// What a control does as its state comes and goes: created runs once the state is attached,
// destroying before it is detached.
template <class State>
struct Lifetime {
  void (*created)(State&) = nullptr;
  void (*destroying)(State&) = nullptr;
};

// State is made from the window.
template <class State>
LRESULT RunControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          MessageTables<State> tables, Lifetime<State> lifetime = {}) {
  Comctl* comctl = Current();
  if (comctl == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_CREATE) {
    auto state = std::make_shared<State>(window);
    comctl->Attach(window, state);
    if (lifetime.created != nullptr) lifetime.created(*state);
    return 0;
  }
  // Held for the whole message: a notification sent from it may end in the window's
  // destruction, and the handler still has to unwind through the state.
  std::shared_ptr<ControlState> held = comctl->StateOf(window);
  auto* state = dynamic_cast<State*>(held.get());
  if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_DESTROY) {
    if (lifetime.destroying != nullptr) lifetime.destroying(*state);
    comctl->Detach(window);
    return 0;
  }
  for (auto table : tables) {
    for (const ControlMessage<State>& e : table) {
      if (e.message == message) return e.handler(*state, wParam, lParam);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Sends a notification from window to its parent, filling in the header; returns the parent's
// answer, or 0 for a window without one.
LRESULT NotifyParent(HWND window, NMHDR& header, UINT code);

// The height of the font the window's DC draws with, or fallback where it cannot be measured.
int FontLineHeight(HWND window, int fallback);

// Reads a caller's wParam as the signed index the API means by it; values beyond int read as
// an index no control has.
int IndexOf(WPARAM wParam);

template <typename Record>
Record* RecordOf(LPARAM lParam) {
  return reinterpret_cast<Record*>(lParam);
}

// A caller's zero-terminated text, read up to 32,768 characters; empty for none.
std::u16string ReadText(LPCWSTR text);

// Copies into a caller's buffer of capacity characters, cut to fit with its terminator; the
// characters copied.
int CopyText(std::u16string_view text, LPWSTR buffer, int capacity);

}  // namespace kv::comctl
