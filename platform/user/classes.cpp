// Window classes.
#include "base/text.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

bool ValidClassName(LPCWSTR name) {
  return name != nullptr && !IS_INTRESOURCE(name) && BoundedLength(name, 257) > 0 &&
         BoundedLength(name, 257) <= 256;
}

ATOM Register(const WNDCLASSW* wc, bool builtIn) {
  User* u = Current();
  if (u == nullptr) return 0;
  if (wc == nullptr || wc->lpfnWndProc == nullptr || !ValidClassName(wc->lpszClassName) ||
      wc->cbWndExtra < 0 || wc->cbWndExtra > 256) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& impl = u->impl();
  if (impl.FindClass(wc->lpszClassName) != nullptr) {
    SetError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_unique<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->background = wc->hbrBackground;
  cls->wndExtra = wc->cbWndExtra;
  cls->builtIn = builtIn;
  impl.classes.push_back(std::move(cls));
  return static_cast<ATOM>(0xC000 + impl.classes.size());
}

}  // namespace

const WindowClass* User::Impl::FindClass(std::u16string_view name) const {
  for (const auto& c : classes) {
    if (EqualsNoCase(c->name, name)) return c.get();
  }
  return nullptr;
}

bool RegisterBuiltInClass(const WNDCLASSW& wndClass) {
  return Register(&wndClass, true) != 0;
}

}  // namespace kv::user

using kv::user::Current;

ATOM RegisterClassW(const WNDCLASSW* wndClass) {
  return kv::user::Register(wndClass, false);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  auto* u = Current();
  if (u == nullptr || className == nullptr || IS_INTRESOURCE(className)) return FALSE;
  auto& classes = u->impl().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (!kv::EqualsNoCase((*it)->name, className) || (*it)->builtIn) continue;
    bool inUse = false;
    u->ForEachWindow([&](kv::user::Window& w, int) { inUse = inUse || w.cls == it->get(); });
    if (inUse) {
      kv::SetError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    classes.erase(it);
    return TRUE;
  }
  kv::SetError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wndClass) {
  auto* u = Current();
  if (u == nullptr || wndClass == nullptr || className == nullptr || IS_INTRESOURCE(className))
    return FALSE;
  const auto* c = u->impl().FindClass(className);
  if (c == nullptr) {
    kv::SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wndClass = {};
  wndClass->style = c->style;
  wndClass->lpfnWndProc = c->proc;
  wndClass->cbWndExtra = c->wndExtra;
  wndClass->hInstance = c->instance;
  wndClass->hIcon = c->icon;
  wndClass->hbrBackground = c->background;
  wndClass->lpszClassName = c->name.c_str();
  return TRUE;
}
