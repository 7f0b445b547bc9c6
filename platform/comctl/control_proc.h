// What the window procedure of every control with per-window state does alike: the state is
// made on WM_CREATE and dropped on WM_DESTROY, held for the whole of any other message, and the
// message handed to the handler the control's message tables name for it.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>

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

// State is made from the window; destroying, when given, runs before the state is detached.
template <class State>
LRESULT RunControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          MessageTables<State> tables, void (*destroying)(State&) = nullptr) {
  Comctl* comctl = Current();
  if (comctl == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_CREATE) {
    comctl->Attach(window, std::make_shared<State>(window));
    return 0;
  }
  // Held for the whole message: a notification sent from it may end in the window's
  // destruction, and the handler still has to unwind through the state.
  std::shared_ptr<ControlState> held = comctl->StateOf(window);
  auto* state = dynamic_cast<State*>(held.get());
  if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_DESTROY) {
    if (destroying != nullptr) destroying(*state);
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

}  // namespace kv::comctl
