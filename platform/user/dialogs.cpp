// Modal dialogs from templates: creation from the parsed template in dialog units, the
// dialog window's default handling, and the modal run with the owner disabled.
#include "user/dialogs.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "kernel/resources.h"
#include "user/dialog_template.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

constexpr int kStateOffset = 3 * sizeof(LONG_PTR);  // after DWL_MSGRESULT, DWL_DLGPROC, DWL_USER
constexpr int kExtraBytes = 4 * sizeof(LONG_PTR);
constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kAlphabetLength = 52;

// Messages whose answer is the dialog procedure's own return value, not DWL_MSGRESULT.
bool AnswersDirectly(UINT message) {
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// What a dialog does with a message its procedure declined.
LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // A close request is the Cancel button's command, as if it had been pressed.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case DM_GETDEFID: {
      for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0)
          return MAKELRESULT(GetDlgCtrlID(c), DC_HASDEFID);
      }
      return 0;
    }
    default: return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = DialogOf(dialog);
  if (state != nullptr && state->proc != nullptr) {
    INT_PTR answer = state->proc(dialog, message, wParam, lParam);
    if (AnswersDirectly(message)) {
      if (answer != 0 || message == WM_INITDIALOG) return answer;
    } else if (answer != 0) {
      return GetWindowLongPtrW(dialog, DWL_MSGRESULT);
    }
  }
  return DefaultDialogHandling(dialog, message, wParam, lParam);
}

int RoundedMulDiv(int value, int numerator, int denominator) {
  long long p = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(p >= 0 ? (p + half) / denominator : (p - half) / denominator);
}

// The face for dialog text. A template's "System" font is the device's system font, Tahoma, a
// narrow sans the templates' texts were laid out in. The font mapper gives the name the narrow
// face: the Tahoma-metric face where the machine has it, else DejaVu Sans Condensed, as close
// as a face covering Czech comes (DejaVu Sans, 0.63 em wide on average against Tahoma's 0.5,
// would wrap the texts inside their controls).
constexpr char16_t kDialogFace[] = u"Tahoma";

// The template's font for the controls' texts, and base units the way CE defines them: from
// the system font whatever the template names (the average width of the 52 letters, rounded,
// and the font's cell height), as GetDialogBaseUnits reports them.
void MakeFont(const DialogTemplate& t, DialogState& state) {
  LOGFONTW lf{};
  lf.lfHeight = -DialogFontPixels(t.hasFont ? t.pointSize : 8);
  lf.lfWeight = t.weight >= 600 ? 700 : 400;
  lstrcpynW(lf.lfFaceName, kDialogFace, LF_FACESIZE);
  state.font = CreateFontIndirectW(&lf);
  HDC dc = GetDC(nullptr);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE extent{};
  GetTextExtentPoint32W(dc, kAlphabet, kAlphabetLength, &extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  ReleaseDC(nullptr, dc);
  state.baseX = std::max(1, static_cast<int>((extent.cx / 26 + 1) / 2));
  state.baseY = std::max(1, static_cast<int>(tm.tmHeight));
}

RECT ToPixels(const DialogState& s, int x, int y, int cx, int cy) {
  return {RoundedMulDiv(x, s.baseX, 4), RoundedMulDiv(y, s.baseY, 8),
          RoundedMulDiv(std::max(0, cx), s.baseX, 4), RoundedMulDiv(std::max(0, cy), s.baseY, 8)};
}

std::u16string ItemClass(const DialogItemTemplate& item) {
  return item.windowClass.isOrdinal ? PredefinedClassName(item.windowClass.ordinal)
                                    : item.windowClass.text;
}

bool CreateItem(HWND dialog, HINSTANCE instance, const DialogItemTemplate& item,
                DialogState& state) {
  std::u16string cls = ItemClass(item);
  if (cls.empty()) return false;
  RECT r = ToPixels(state, item.x, item.y, item.cx, item.cy);
  DWORD style = (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
  const char16_t* text = item.text.isOrdinal ? u"" : item.text.text.c_str();
  HWND control = CreateWindowExW(
      item.exStyle, cls.c_str(), text, style, r.left, r.top, r.right, r.bottom, dialog,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id & 0xFFFF)), instance, nullptr);
  if (control == nullptr) return false;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  if (item.text.isOrdinal && (style & 0x1F) == SS_ICON && FoldCase(cls) == u"static") {
    HICON icon = LoadIconW(instance, MAKEINTRESOURCE(item.text.ordinal));
    if (icon != nullptr) {
      state.icons.push_back(icon);
      SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
  }
  return true;
}

// The window rectangle of a dialog whose client area is the template's, placed at the
// template's point in the owner's client area (or on the screen with DS_ABSALIGN).
void PlaceDialog(HWND dialog, HWND owner, const DialogTemplate& t, const DialogState& s) {
  RECT px = ToPixels(s, t.x, t.y, t.cx, t.cy);
  User& u = *Current();
  const Window& w = *u.Find(dialog);
  int frameW = 2 * u.impl().BorderWidth(w);
  int frameH = frameW + u.impl().CaptionHeight(w);
  POINT origin{0, 0};
  if ((t.style & DS_ABSALIGN) == 0 && owner != nullptr) ClientToScreen(owner, &origin);
  SetWindowPos(dialog, nullptr, origin.x + px.left, origin.y + px.top, px.right + frameW,
               px.bottom + frameH, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The template's bytes: a resource of a loaded module, by its LoadResource handle or its
// LockResource pointer. Anything else cannot be bounded and is refused.
std::span<const std::uint8_t> TemplateBytes(LPCDLGTEMPLATEW t) {
  kernel::ModuleTable* modules = kernel::CurrentModules();
  if (modules == nullptr || t == nullptr) return {};
  const kernel::Resource* r = modules->FromDataPointer(t);
  if (r == nullptr)
    r = modules->FromDataHandle(reinterpret_cast<HGLOBAL>(const_cast<DLGTEMPLATE*>(t)));
  return r != nullptr ? r->data : std::span<const std::uint8_t>{};
}

// Makes the dialog window and its controls, hidden; null when the template cannot be built.
HWND BuildDialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DialogState& state) {
  MakeFont(t, state);
  DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
  if ((style & DS_MODALFRAME) != 0) style |= WS_BORDER;
  HWND dialog = CreateWindowExW(t.exStyle, WC_DIALOG, t.title.c_str(), style | WS_POPUP, 0, 0, 0, 0,
                                owner, nullptr, instance, nullptr);
  if (dialog == nullptr) return nullptr;
  SetWindowLongPtrW(dialog, kStateOffset, reinterpret_cast<LONG_PTR>(&state));
  SetWindowLongPtrW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(state.proc));
  PlaceDialog(dialog, owner, t, state);
  for (const DialogItemTemplate& item : t.items) {
    if (!CreateItem(dialog, instance, item, state)) {
      DestroyWindow(dialog);
      return nullptr;
    }
  }
  return dialog;
}

// The dialog procedure still hears WM_DESTROY, where dialogs release what they made.
void ReleaseDialog(HWND dialog, DialogState& state) {
  if (IsWindow(dialog)) DestroyWindow(dialog);
  for (HICON icon : state.icons)
    DestroyIcon(icon);
  if (state.font != nullptr) DeleteObject(state.font);
}

}  // namespace

DialogState* DialogOf(HWND window) {
  User* u = Current();
  const Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || w->cls == nullptr || w->cls->name != WC_DIALOG ||
      w->extra.size() < kExtraBytes)
    return nullptr;
  LONG_PTR p;
  std::memcpy(&p, w->extra.data() + kStateOffset, sizeof p);
  return reinterpret_cast<DialogState*>(p);
}

int DialogFontPixels(int pointSize) {
  constexpr int kDotsPerInch = 96;
  constexpr int kPointsPerInch = 72;
  int px = (pointSize * kDotsPerInch + kPointsPerInch / 2) / kPointsPerInch;
  return std::clamp(px, 6, 72);
}

void RegisterDialogClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DialogWindowProc;
  wc.cbWndExtra = kExtraBytes;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = WC_DIALOG;
  RegisterBuiltInClass(wc);
}

}  // namespace kv::user

using kv::user::Current;
using kv::user::DialogOf;
using kv::user::DialogState;
using kv::user::User;

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                DLGPROC proc, LPARAM param) {
  return kv::user::RunDialog(instance, kv::user::TemplateBytes(dialogTemplate), owner, proc, param);
}

INT_PTR kv::user::RunDialog(HINSTANCE instance, std::span<const std::uint8_t> bytes, HWND owner,
                            DLGPROC proc, LPARAM param) {
  User* u = Current();
  if (u == nullptr) return -1;
  if (owner != nullptr && u->Find(owner) == nullptr) {
    kv::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::optional<kv::user::DialogTemplate> t = kv::user::ParseDialogTemplate(bytes);
  if (!t) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HWND top = owner != nullptr ? u->TopLevelOf(owner) : nullptr;
  DialogState state;
  state.proc = proc;
  HWND dialog = kv::user::BuildDialog(instance, *t, top, state);
  if (dialog == nullptr) {
    kv::user::ReleaseDialog(nullptr, state);
    kv::SetError(ERROR_CANNOT_FIND_WND_CLASS);
    return -1;
  }
  // The owner is disabled before the dialog procedure first runs, as the real one does.
  bool reenable = top != nullptr && IsWindowEnabled(top);
  if (reenable) EnableWindow(top, FALSE);
  HWND first = kv::user::NextTabItem(dialog, nullptr, false);
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) != 0 &&
      first != nullptr && !state.done)
    SetFocus(first);
  if (IsWindow(dialog) && !state.done) ShowWindow(dialog, SW_SHOW);
  u->RunModalLoop(
      top, [&] { return state.done || !IsWindow(dialog); },
      [&](const MSG& m) { return IsWindow(dialog) && kv::user::DialogKey(dialog, m); });
  if (reenable && IsWindow(top)) EnableWindow(top, TRUE);
  INT_PTR result = state.done ? state.result : 0;
  kv::user::ReleaseDialog(dialog, state);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* state = DialogOf(dialog);
  if (state == nullptr) {
    kv::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->result = result;
  state->done = true;
  // Wakes the modal loop, which looks at done between messages, even when the call came
  // from outside any message of its own.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item != nullptr ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  DialogState* state = DialogOf(dialog);
  if (state == nullptr || rect == nullptr) {
    kv::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = {kv::user::RoundedMulDiv(rect->left, state->baseX, 4),
           kv::user::RoundedMulDiv(rect->top, state->baseY, 8),
           kv::user::RoundedMulDiv(rect->right, state->baseX, 4),
           kv::user::RoundedMulDiv(rect->bottom, state->baseY, 8)};
  return TRUE;
}
