// The platform context. One Platform object, created at boot, owns every piece of platform
// state; the API entry points reach it through CurrentPlatform(). Before boot (or after
// shutdown) there is none, and every API call fails the documented way.
#pragma once

#include <cstdint>

#include "base/handles.h"

namespace kv {

class AccessObserver;
class Clock;
class Device;
class Display;
namespace kernel {
class Kernel;
}
namespace gdi {
class Gdi;
}
namespace user {
class User;
}
namespace comctl {
class Comctl;
}
namespace shell {
class Shell;
}

struct Platform {
  Clock* clock = nullptr;
  Device* device = nullptr;
  Display* display = nullptr;
  kernel::Kernel* kernel = nullptr;
  gdi::Gdi* gdi = nullptr;
  user::User* user = nullptr;
  comctl::Comctl* comctl = nullptr;
  shell::Shell* shell = nullptr;
  HandleCounts handles;
  std::uint32_t lastError = 0;
  // Told of changes to what the window tree shows; null while no assistive technology listens.
  AccessObserver* access = nullptr;
};

Platform* CurrentPlatform();
void SetCurrentPlatform(Platform* platform);

// Sets the calling thread's last error (the platform is single-threaded, so it lives in the
// platform object). Safe before boot.
void SetError(std::uint32_t error);

}  // namespace kv
