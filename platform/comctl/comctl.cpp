#include "comctl/comctl.h"

namespace kv::comctl {

Comctl* Current() {
  Platform* p = CurrentPlatform();
  return p != nullptr ? p->comctl : nullptr;
}

Comctl::Comctl(Platform& platform) : platform_(platform) {}

void Comctl::Start() {
  if (platform_.user == nullptr) return;
  RegisterCommandBarClass();
}

}  // namespace kv::comctl
