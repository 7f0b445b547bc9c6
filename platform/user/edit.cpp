// The built-in EDIT class, single-line: a caret, typing, Backspace and Delete, a selection made
// with the keys or the pointer, ES_NUMBER, a length limit, and the notifications a parent uses
// (EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS, EN_MAXTEXT). Text wider than the field scrolls
// sideways to keep the caret in view.
#include <algorithm>
#include <string>

#include "base/text.h"
#include "user/extra_state.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

constexpr int kMaxLength = 32767;  // the longest text any window holds
constexpr int kMargin = 2;         // between the field's edge and its text

// Kept in the window's extra bytes.
struct EditState {
  int anchor;  // the fixed end of the selection
  int caret;   // the moving end, where typing goes
  int scroll;  // pixels of the text scrolled out on the left
  int limit;
  HFONT font;
  bool tracking;  // the pointer went down in the field and has not come up
};
Window* EditWindow(HWND e) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(e) : nullptr;
  return w != nullptr && w->extra.size() >= sizeof(EditState) ? w : nullptr;
}

EditState Load(const Window& w) {
  return LoadExtra<EditState>(w.handle).value_or(EditState{});
}
void Store(const Window& w, const EditState& s) {
  StoreExtra(w.handle, s);
}

int Length(const Window& w) {
  return static_cast<int>(w.text.size());
}
int SelStart(const EditState& s) {
  return std::min(s.anchor, s.caret);
}
int SelEnd(const EditState& s) {
  return std::max(s.anchor, s.caret);
}

bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
// A position never falls between the halves of a surrogate pair: it moves to the pair's start.
int OnBoundary(const std::u16string& text, int i) {
  i = std::clamp(i, 0, static_cast<int>(text.size()));
  auto at = static_cast<std::size_t>(i);
  if (i > 0 && at < text.size() && IsLowSurrogate(text[at]) && IsHighSurrogate(text[at - 1])) --i;
  return i;
}
int NextPosition(const std::u16string& text, int i) {
  auto size = static_cast<int>(text.size());
  if (i >= size) return size;
  int next = i + 1;
  auto at = static_cast<std::size_t>(i);
  if (next < size && IsHighSurrogate(text[at]) && IsLowSurrogate(text[at + 1])) ++next;
  return next;
}
int PreviousPosition(const std::u16string& text, int i) {
  return OnBoundary(text, i - 1);
}

void Notify(HWND e, WORD code) {
  HWND parent = GetParent(e);
  if (parent != nullptr) {
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(e), code),
                 reinterpret_cast<LPARAM>(e));
  }
}

// A DC for measuring the field's text in its font.
class Measure {
 public:
  explicit Measure(HWND e, HFONT font) : edit_(e), dc_(GetDC(e)) {
    if (dc_ != nullptr && font != nullptr) SelectObject(dc_, font);
  }
  ~Measure() {
    if (dc_ != nullptr) ReleaseDC(edit_, dc_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND edit_;
  HDC dc_;
};

int PrefixWidth(HDC dc, const std::u16string& text, int count) {
  SIZE size{};
  if (dc == nullptr || count <= 0) return 0;
  GetTextExtentPoint32W(dc, text.data(), count, &size);
  return size.cx;
}

// The text position nearest to x pixels into the text.
int PositionAt(HDC dc, const std::u16string& text, int x) {
  int low = 0, high = static_cast<int>(text.size());
  while (low < high) {  // the last position whose prefix ends at or before x
    int mid = (low + high + 1) / 2;
    if (PrefixWidth(dc, text, mid) <= x) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  int before = OnBoundary(text, low);
  int after = NextPosition(text, before);
  if (after == before) return before;
  int left = PrefixWidth(dc, text, before), right = PrefixWidth(dc, text, after);
  return x - left <= right - x ? before : after;
}

int FieldWidth(HWND e) {
  RECT r;
  GetClientRect(e, &r);
  return std::max(1, static_cast<int>(r.right - r.left) - 2 * kMargin);
}

// Scrolls so the caret shows, jumping a third of the field at a time so typing does not scroll
// on every character.
void ScrollToCaret(HWND e, const Window& w, EditState& s) {
  Measure m(e, s.font);
  int x = PrefixWidth(m.dc(), w.text, s.caret);
  int width = FieldWidth(e);
  int total = PrefixWidth(m.dc(), w.text, Length(w));
  if (x < s.scroll) s.scroll = std::max(0, x - width / 3);
  if (x > s.scroll + width - 1) s.scroll = x - width + 1 + width / 3;
  s.scroll = std::clamp(s.scroll, 0, std::max(0, total - width + 1));
}

// Moves the caret (and the anchor too unless extending) and shows the result.
void MoveCaret(HWND e, int to, bool extend) {
  Window* w = EditWindow(e);
  if (w == nullptr) return;
  EditState s = Load(*w);
  to = OnBoundary(w->text, to);
  if (s.caret == to && (extend || s.anchor == to)) return;
  s.caret = to;
  if (!extend) s.anchor = to;
  ScrollToCaret(e, *w, s);
  Store(*w, s);
  InvalidateRect(e, nullptr, FALSE);
}

// Replaces the selection with as much of text as the limit leaves room for; true when all of
// it went in. Tells the parent of the change after the field shows it.
bool ReplaceSelection(HWND e, std::u16string_view text) {
  Window* w = EditWindow(e);
  if (w == nullptr) return false;
  EditState s = Load(*w);
  int start = SelStart(s), end = SelEnd(s);
  int room = std::max(0, s.limit - (Length(*w) - (end - start)));
  std::u16string insert(text.substr(0, std::min(text.size(), static_cast<std::size_t>(room))));
  if (!insert.empty() && IsHighSurrogate(insert.back()) && insert.size() < text.size())
    insert.pop_back();  // half a pair does not go in
  bool whole = insert.size() == text.size();
  if (insert.empty() && start == end) return whole;
  w->text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), insert);
  s.anchor = s.caret = start + static_cast<int>(insert.size());
  ScrollToCaret(e, *w, s);
  Store(*w, s);
  InvalidateRect(e, nullptr, FALSE);
  Notify(e, EN_CHANGE);
  return whole;
}

void DeleteOrSelection(HWND e, bool forward) {
  Window* w = EditWindow(e);
  if (w == nullptr) return;
  EditState s = Load(*w);
  if (s.anchor == s.caret) {
    int other = forward ? NextPosition(w->text, s.caret) : PreviousPosition(w->text, s.caret);
    if (other == s.caret) return;
    s.anchor = other;
    Store(*w, s);
  }
  ReplaceSelection(e, u"");
}

bool Accepts(HWND e, WCHAR c) {
  if ((GetWindowLongW(e, GWL_STYLE) & ES_NUMBER) != 0) return c >= u'0' && c <= u'9';
  return c >= 0x20 && c != 0x7F;
}

void TypeChar(HWND e, WCHAR c) {
  if (c == 0x08) {
    DeleteOrSelection(e, false);
    return;
  }
  if (!Accepts(e, c)) return;
  if (!ReplaceSelection(e, std::u16string_view(&c, 1))) Notify(e, EN_MAXTEXT);
}

bool ShiftHeld() {
  return GetKeyState(VK_SHIFT) < 0;
}

void KeyDown(HWND e, WPARAM vk) {
  Window* w = EditWindow(e);
  if (w == nullptr) return;
  EditState s = Load(*w);
  bool extend = ShiftHeld();
  bool collapse = !extend && s.anchor != s.caret;
  switch (vk) {
    case VK_LEFT:
      MoveCaret(e, collapse ? SelStart(s) : PreviousPosition(w->text, s.caret), extend);
      return;
    case VK_RIGHT:
      MoveCaret(e, collapse ? SelEnd(s) : NextPosition(w->text, s.caret), extend);
      return;
    case VK_HOME: MoveCaret(e, 0, extend); return;
    case VK_END: MoveCaret(e, Length(*w), extend); return;
    case VK_DELETE: DeleteOrSelection(e, true); return;
    default: return;
  }
}

// The text position under a point of the client area.
int PositionAtPoint(HWND e, LPARAM lp) {
  Window* w = EditWindow(e);
  if (w == nullptr) return 0;
  EditState s = Load(*w);
  Measure m(e, s.font);
  return PositionAt(m.dc(), w->text, GET_X_LPARAM(lp) - kMargin + s.scroll);
}

void PointerDown(HWND e, WPARAM flags, LPARAM lp) {
  SetFocus(e);
  if (GetFocus() != e) return;
  MoveCaret(e, PositionAtPoint(e, lp), (flags & MK_SHIFT) != 0);
  Window* w = EditWindow(e);
  if (w == nullptr) return;
  EditState s = Load(*w);
  s.tracking = true;
  Store(*w, s);
  SetCapture(e);
}

void PointerMove(HWND e, LPARAM lp) {
  Window* w = EditWindow(e);
  if (w == nullptr || !Load(*w).tracking) return;
  MoveCaret(e, PositionAtPoint(e, lp), true);
}

void StopTracking(HWND e) {
  Window* w = EditWindow(e);
  if (w == nullptr) return;
  EditState s = Load(*w);
  s.tracking = false;
  Store(*w, s);
}

void SetSelection(HWND e, int start, int end) {
  Window* w = EditWindow(e);
  if (w == nullptr) return;
  EditState s = Load(*w);
  int length = Length(*w);
  if (start < 0) {
    start = end = s.caret;  // -1 drops the selection and keeps the caret
  } else if (end < 0) {
    end = length;
  }
  EditState before = s;
  s.anchor = OnBoundary(w->text, start);
  s.caret = OnBoundary(w->text, end);
  ScrollToCaret(e, *w, s);
  Store(*w, s);
  if (s.anchor != before.anchor || s.caret != before.caret || s.scroll != before.scroll)
    InvalidateRect(e, nullptr, FALSE);
}

LRESULT GetSelection(HWND e, WPARAM startOut, LPARAM endOut) {
  Window* w = EditWindow(e);
  if (w == nullptr) return 0;
  EditState s = Load(*w);
  if (auto* p = reinterpret_cast<DWORD*>(startOut)) *p = static_cast<DWORD>(SelStart(s));
  if (auto* p = reinterpret_cast<DWORD*>(endOut)) *p = static_cast<DWORD>(SelEnd(s));
  return MAKELONG(std::min(SelStart(s), 0xFFFF), std::min(SelEnd(s), 0xFFFF));
}

// The caret goes to the start. The same text again changes nothing on the screen and is no
// change to tell the parent of, so a parent that writes its fields back hears no echo.
void SetText(HWND e, LPARAM text) {
  Window* w = EditWindow(e);
  if (w == nullptr) return;
  std::u16string before = w->text;
  DefWindowProcW(e, WM_SETTEXT, 0, text);
  w = EditWindow(e);
  if (w == nullptr) return;
  bool changed = w->text != before;
  EditState s = Load(*w);
  if (!changed && s.anchor == 0 && s.caret == 0 && s.scroll == 0) return;
  s.anchor = s.caret = s.scroll = 0;
  Store(*w, s);
  InvalidateRect(e, nullptr, FALSE);
  if (changed) Notify(e, EN_CHANGE);
}

void Paint(HWND e) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(e, &ps);
  if (dc == nullptr) return;
  Window* w = EditWindow(e);
  if (w == nullptr) {
    EndPaint(e, &ps);
    return;
  }
  EditState s = Load(*w);
  std::u16string text = w->text;  // the parent's colour answer may change the field
  bool enabled = IsWindowEnabled(e) != FALSE;
  bool focused = GetFocus() == e;
  RECT client;
  GetClientRect(e, &client);
  HWND parent = GetParent(e);
  HBRUSH brush = nullptr;
  if (parent != nullptr) {
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e)));
  }
  if (brush == nullptr) {
    brush = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  }
  FillRect(dc, &client, brush);
  if (s.font != nullptr) SelectObject(dc, s.font);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int y = std::max(0, (static_cast<int>(client.bottom) - tm.tmHeight) / 2);
  int x0 = kMargin - s.scroll;
  RECT inside{kMargin, 0, client.right - kMargin, client.bottom};
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, x0, y, ETO_CLIPPED, &inside, text.data(), static_cast<UINT>(text.size()),
              nullptr);
  int start = SelStart(s), end = SelEnd(s);
  if (focused && start < end) {
    int left = x0 + PrefixWidth(dc, text, start);
    int right = x0 + PrefixWidth(dc, text, end);
    RECT band{std::max(left, static_cast<int>(inside.left)), y,
              std::min(right, static_cast<int>(inside.right)), y + tm.tmHeight};
    FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    ExtTextOutW(dc, left, y, ETO_CLIPPED, &band, text.data() + start,
                static_cast<UINT>(end - start), nullptr);
  }
  if (focused && enabled) {
    int x = x0 + PrefixWidth(dc, text, s.caret);
    RECT caret{x, y, x + 1, y + tm.tmHeight};
    if (x >= inside.left - 1 && x < inside.right + 1)
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  EndPaint(e, &ps);
}

void Create(HWND e) {
  Window* w = EditWindow(e);
  if (w == nullptr) return;
  EditState s{};
  s.limit = kMaxLength;
  Store(*w, s);
}

LRESULT EditProc(HWND e, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: Create(e); return 0;
    case WM_PAINT: Paint(e); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CHAR: TypeChar(e, static_cast<WCHAR>(wParam)); return 0;
    case WM_KEYDOWN: KeyDown(e, wParam); return 0;
    case WM_LBUTTONDOWN: PointerDown(e, wParam, lParam); return 0;
    case WM_LBUTTONDBLCLK:
      SetFocus(e);
      SetSelection(e, 0, -1);
      return 0;
    case WM_MOUSEMOVE: PointerMove(e, lParam); return 0;
    case WM_LBUTTONUP:
      StopTracking(e);
      if (GetCapture() == e) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: StopTracking(e); return 0;
    case WM_SETFOCUS:
      InvalidateRect(e, nullptr, FALSE);
      Notify(e, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(e, nullptr, FALSE);
      Notify(e, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(e, nullptr, FALSE); return 0;
    case WM_SETTEXT: SetText(e, lParam); return TRUE;
    case WM_SETFONT:
      if (Window* w = EditWindow(e)) {
        EditState s = Load(*w);
        s.font = reinterpret_cast<HFONT>(wParam);
        Store(*w, s);
        if (LOWORD(lParam) != 0) InvalidateRect(e, nullptr, FALSE);
      }
      return 0;
    case WM_GETFONT: {
      Window* w = EditWindow(e);
      return w != nullptr ? reinterpret_cast<LRESULT>(Load(*w).font) : 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case EM_GETSEL: return GetSelection(e, wParam, lParam);
    case EM_SETSEL:
      SetSelection(e, static_cast<int>(static_cast<LONG>(wParam)), static_cast<int>(lParam));
      return 0;
    case EM_REPLACESEL: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      if (text != nullptr && !ReplaceSelection(e, {text, BoundedLength(text, kMaxLength + 1)}))
        Notify(e, EN_MAXTEXT);
      return 0;
    }
    case EM_LIMITTEXT:
      if (Window* w = EditWindow(e)) {
        EditState s = Load(*w);
        auto limit = static_cast<int>(std::min<WPARAM>(wParam, kMaxLength));
        s.limit = limit == 0 ? kMaxLength : limit;
        Store(*w, s);
      }
      return 0;
    case EM_GETLIMITTEXT: {
      Window* w = EditWindow(e);
      return w != nullptr ? Load(*w).limit : 0;
    }
    default: return DefWindowProcW(e, message, wParam, lParam);
  }
}

}  // namespace

void RegisterEditClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EditProc;
  wc.cbWndExtra = sizeof(EditState);
  wc.lpszClassName = u"EDIT";
  RegisterBuiltInClass(wc);
}

}  // namespace kv::user
