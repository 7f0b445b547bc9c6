// Message boxes, as CE makes them: a dialog from a template the system writes for the text and
// the buttons asked for (the icon, the text, then the row of answers), run by the dialog
// manager with the box's own dialog procedure, its owner disabled meanwhile. Once made, the box
// lays itself out in pixels from its text as the dialog's font measures it.
#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "gdi/gdi.h"
#include "user/dialog_template.h"
#include "user/dialogs.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 20;
constexpr int kGap = 8;
constexpr int kIconSize = 32;
constexpr std::size_t kLongestText = 4096;
// The text is the static no one addresses, as in any template; the icon has a number of its
// own, so that the text is the box's item 0xFFFF.
constexpr WORD kIconId = 20;
constexpr WORD kTextId = 0xFFFF;

struct ButtonSpec {
  int id;
  const char16_t* text;
};

struct BoxLayout {
  std::vector<ButtonSpec> buttons;
  int cancelId;  // the answer of a close request or Escape
};

BoxLayout ButtonsFor(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL: return {{{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}}, IDCANCEL};
    case MB_YESNOCANCEL: return {{{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}}, IDCANCEL};
    case MB_YESNO: return {{{IDYES, u"Yes"}, {IDNO, u"No"}}, IDNO};
    default: return {{{IDOK, u"OK"}}, IDOK};
  }
}

enum class IconKind { None, Stop, Question, Warning, Information };

IconKind IconFor(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONHAND: return IconKind::Stop;
    case MB_ICONQUESTION: return IconKind::Question;
    case MB_ICONEXCLAMATION: return IconKind::Warning;
    case MB_ICONASTERISK: return IconKind::Information;
    default: return IconKind::None;
  }
}

// --- the icons, drawn: the platform carries no resources of its own ---

// The marks the icons carry, a character a pixel, '#' for ink.
constexpr std::string_view kCross[] = {
    "##......##", "###....###", ".###..###.", "..######..", "...####...",
    "...####...", "..######..", ".###..###.", "###....###", "##......##",
};
constexpr std::string_view kQuestionMark[] = {
    "..####..", ".######.", "##....##", "......##", ".....##.", "....##..",
    "...##...", "...##...", "........", "...##...", "...##...",
};
constexpr std::string_view kExclamationMark[] = {
    "##", "##", "##", "##", "##", "##", "##", "..", "##", "##",
};
constexpr std::string_view kLetterI[] = {
    "##", "##", "..", "##", "##", "##", "##", "##", "##", "##",
};

struct Look {
  COLORREF fill, mark;
  std::span<const std::string_view> glyph;
  int drop;  // how far below the middle the mark sits
};

Look LookOf(IconKind kind) {
  switch (kind) {
    case IconKind::Stop: return {RGB(255, 0, 0), RGB(255, 255, 255), kCross, 0};
    case IconKind::Warning: return {RGB(255, 255, 0), RGB(0, 0, 0), kExclamationMark, 5};
    case IconKind::Question: return {RGB(255, 255, 255), RGB(0, 0, 255), kQuestionMark, 0};
    default: return {RGB(255, 255, 255), RGB(0, 0, 255), kLetterI, 0};
  }
}

std::uint32_t Opaque(COLORREF c) {
  return 0xFF000000U | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// A disc, or for a warning a triangle standing on its base, outlined in black, with its mark.
gdi::Image IconPicture(IconKind kind) {
  const Look look = LookOf(kind);
  constexpr auto kSide = static_cast<std::size_t>(kIconSize);
  gdi::Image image{kIconSize, kIconSize, std::vector<std::uint32_t>(kSide * kSide, 0)};
  auto pixel = [&](int x, int y) -> std::uint32_t& {
    return image.argb[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)];
  };
  const double c = (kIconSize - 1) / 2.0;
  for (int py = 0; py < kIconSize; ++py) {
    for (int px = 0; px < kIconSize; ++px) {
      bool inside;
      bool edge;
      if (kind == IconKind::Warning) {
        double half = (py + 1) / 2.0;
        inside = std::abs(px - c) <= half && py >= 1 && py <= kIconSize - 2;
        edge = inside && (std::abs(px - c) > half - 1.5 || py >= kIconSize - 3);
      } else {
        double d = std::hypot(px - c, py - c);
        inside = d <= c;
        edge = inside && d > c - 1.2;
      }
      if (inside) pixel(px, py) = Opaque(edge ? RGB(0, 0, 0) : look.fill);
    }
  }
  const int rows = static_cast<int>(look.glyph.size());
  const int columns = static_cast<int>(look.glyph.front().size());
  const int top = (kIconSize - rows) / 2 + look.drop, left = (kIconSize - columns) / 2;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      if (look.glyph[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
        pixel(left + x, top + y) = Opaque(look.mark);
    }
  }
  return image;
}

// --- the box ---

struct Box {
  std::u16string text;
  IconKind icon = IconKind::None;
  BoxLayout layout;
  std::size_t defaultButton = 0;
  HICON picture = nullptr;
  bool answered = false;
};

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

Box* BoxOf(HWND dialog) {
  return reinterpret_cast<Box*>(GetWindowLongPtrW(dialog, DWL_USER));
}

const Box* FindBox(HWND window) {
  const DialogState* state = DialogOf(window);
  return state != nullptr && state->proc == BoxProc ? BoxOf(window) : nullptr;
}

std::vector<std::uint8_t> BoxTemplate(const Box& box, std::u16string_view caption) {
  std::vector<TemplateItem> items;
  if (box.icon != IconKind::None) items.push_back({{}, kStaticAtom, kIconId, {}, SS_ICON});
  items.push_back({{}, kStaticAtom, kTextId, box.text, SS_LEFT | SS_NOPREFIX});
  for (std::size_t i = 0; i < box.layout.buttons.size(); ++i) {
    const ButtonSpec& b = box.layout.buttons[i];
    DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (i == box.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    items.push_back({{}, kButtonAtom, static_cast<WORD>(b.id), b.text, style});
  }
  return WriteDialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU, caption, 8, u"System", items);
}

void Place(HWND dialog, int id, int x, int y, int width, int height) {
  if (HWND control = GetDlgItem(dialog, id)) MoveWindow(control, x, y, width, height, FALSE);
}

// The text wrapped to at most three quarters of the screen, the icon to its left, the answers
// in a row below; the box in the middle of the work area.
void LayOut(HWND dialog, const Box& box) {
  Rect work = Current()->workArea();
  int maxText = std::max(80, work.Width() * 3 / 4 - kIconSize - 3 * kGap);
  HWND text = GetDlgItem(dialog, kTextId);
  RECT measure{0, 0, maxText, 0};
  HDC dc = GetDC(text);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(text, WM_GETFONT, 0, 0)));
  DrawTextW(dc, box.text.c_str(), static_cast<int>(box.text.size()), &measure,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ReleaseDC(text, dc);

  const bool icon = box.icon != IconKind::None;
  int iconWidth = icon ? kIconSize + kGap : 0;
  int buttons = static_cast<int>(box.layout.buttons.size());
  int buttonsWidth = buttons * (kButtonWidth + kGap) - kGap;
  int clientW = std::max(iconWidth + static_cast<int>(measure.right), buttonsWidth) + 2 * kGap;
  int bodyH = std::max(static_cast<int>(measure.bottom), icon ? kIconSize : 0);
  int clientH = kGap + bodyH + kGap + kButtonHeight + kGap;
  int frameW = std::min(clientW + 2, work.Width());
  int frameH = std::min(clientH + 2 + GetSystemMetrics(SM_CYCAPTION), work.Height());
  SetWindowPos(dialog, nullptr, work.left + (work.Width() - frameW) / 2,
               work.top + (work.Height() - frameH) / 2, frameW, frameH,
               SWP_NOZORDER | SWP_NOACTIVATE);

  if (icon) Place(dialog, kIconId, kGap, kGap, kIconSize, kIconSize);
  int textTop = kGap + (bodyH - static_cast<int>(measure.bottom)) / 2;
  Place(dialog, kTextId, kGap + iconWidth, textTop, measure.right, measure.bottom);
  RECT client;
  GetClientRect(dialog, &client);
  int x = (client.right - buttonsWidth) / 2;
  int y = client.bottom - kGap - kButtonHeight;
  for (const ButtonSpec& b : box.layout.buttons) {
    Place(dialog, b.id, x, y, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kGap;
  }
}

bool HasButton(const Box& box, int id) {
  return std::any_of(box.layout.buttons.begin(), box.layout.buttons.end(),
                     [id](const ButtonSpec& b) { return b.id == id; });
}

// The dialog manager turns Escape and a close request into Cancel, which a box without that
// button answers in its own way.
INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* box = reinterpret_cast<Box*>(lParam);
    SetWindowLongPtrW(dialog, DWL_USER, lParam);
    if (box->picture != nullptr)
      SendDlgItemMessageW(dialog, kIconId, STM_SETIMAGE, IMAGE_ICON,
                          reinterpret_cast<LPARAM>(box->picture));
    LayOut(dialog, *box);
    SetFocus(GetDlgItem(dialog, box->layout.buttons[box->defaultButton].id));
    return FALSE;  // the focus is where the box put it
  }
  Box* box = BoxOf(dialog);
  if (message != WM_COMMAND || box == nullptr || HIWORD(wParam) != BN_CLICKED) return FALSE;
  int id = LOWORD(wParam);
  if (!HasButton(*box, id)) {
    if (id != IDCANCEL) return FALSE;
    id = box->layout.cancelId;
  }
  box->answered = true;
  EndDialog(dialog, id);
  return TRUE;
}

std::string_view IconName(IconKind kind) {
  switch (kind) {
    case IconKind::Stop: return "stop";
    case IconKind::Question: return "question";
    case IconKind::Warning: return "warning";
    case IconKind::Information: return "information";
    case IconKind::None: break;
  }
  return "none";
}

}  // namespace

std::optional<std::u16string> MessageBoxMessage(HWND window) {
  const Box* box = FindBox(window);
  if (box == nullptr) return std::nullopt;
  return box->text;
}

std::optional<std::string_view> MessageBoxIcon(HWND window) {
  const Box* box = FindBox(window);
  if (box == nullptr) return std::nullopt;
  return IconName(box->icon);
}

}  // namespace kv::user

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  using namespace kv::user;
  User* u = Current();
  if (u == nullptr) return 0;
  if (owner != nullptr && u->Find(owner) == nullptr) {
    kv::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Box box;
  box.text = text != nullptr ? std::u16string(text, kv::BoundedLength(text, kLongestText)) : u"";
  box.icon = IconFor(type);
  box.layout = ButtonsFor(type);
  if ((type & MB_DEFBUTTON2) != 0 && box.layout.buttons.size() > 1) box.defaultButton = 1;
  kv::gdi::Gdi* gdi = kv::gdi::Current();
  if (box.icon != IconKind::None && gdi != nullptr)
    box.picture = gdi->CreateIconFromImage(IconPicture(box.icon));
  std::vector<std::uint8_t> bytes = BoxTemplate(box, caption != nullptr ? caption : u"Error");
  INT_PTR result = RunDialog(nullptr, bytes, owner, BoxProc, reinterpret_cast<LPARAM>(&box));
  if (box.picture != nullptr) DestroyIcon(box.picture);
  if (result == -1) return 0;
  // Ended without an answer (a quit, the window destroyed): as a close request would end it.
  return box.answered ? static_cast<int>(result) : box.layout.cancelId;
}
