#include "host/boot.h"

#include "comctl/comctl.h"
#include "commdlg/commdlg.h"
#include "gdi/gdi.h"
#include "kernel/resources.h"
#include "kernel/toolhelp.h"
#include "shell/shell.h"
#include "user/user.h"

namespace kv {

struct System::Parts {
  std::unique_ptr<kernel::Kernel> kernel;
  std::unique_ptr<gdi::Gdi> gdi;
  std::unique_ptr<user::User> user;
  std::unique_ptr<comctl::Comctl> comctl;
  std::unique_ptr<shell::Shell> shell;
};

System::System(BootConfig config, Clock& clock, Display* display)
    : device_(std::move(config.device)), parts_(std::make_unique<Parts>()) {
  platform_.clock = &clock;
  platform_.device = device_.get();
  platform_.display = display;
  SetCurrentPlatform(&platform_);
  ScreenInfo screen = device_->Screen();
  try {
    parts_->kernel = std::make_unique<kernel::Kernel>(platform_, std::move(config.kernel));
  } catch (...) {
    // A root that cannot be used: no platform is left current behind the failed boot.
    SetCurrentPlatform(nullptr);
    throw;
  }
  platform_.kernel = parts_->kernel.get();
  // Every CE device's object store has a \Windows folder; the executable lives there.
  CreateDirectoryW(u"\\Windows", nullptr);
  parts_->gdi = std::make_unique<gdi::Gdi>(platform_, screen.width, screen.height,
                                           screen.bitsPerPixel, std::move(config.fonts));
  platform_.gdi = parts_->gdi.get();
  parts_->user = std::make_unique<user::User>(platform_);
  platform_.user = parts_->user.get();
  parts_->user->RegisterPlatformClasses();
  // Ending the program's own process asks its windows to close, so it saves what it keeps.
  parts_->kernel->processes().SetProgramCloser([u = parts_->user.get()] { u->CloseAll(); });
  parts_->comctl = std::make_unique<comctl::Comctl>(platform_);
  platform_.comctl = parts_->comctl.get();
  parts_->comctl->Start();
  commdlg::Start();
  parts_->shell = std::make_unique<shell::Shell>(platform_);
  platform_.shell = parts_->shell.get();
  parts_->shell->Start();
  module_ = parts_->kernel->modules().Load(config.resources, parts_->kernel->options().modulePath);
}

System::~System() {
  // Tear down from the top, each layer while the ones beneath it still stand.
  platform_.shell = nullptr;
  parts_->shell.reset();
  platform_.comctl = nullptr;
  parts_->comctl.reset();
  platform_.user = nullptr;
  parts_->user.reset();
  platform_.gdi = nullptr;
  parts_->gdi.reset();
  platform_.kernel = nullptr;
  parts_->kernel.reset();
  if (CurrentPlatform() == &platform_) SetCurrentPlatform(nullptr);
}

int System::RunProgram() {
  WCHAR commandLine[1] = {0};
  return WinMain(module_, nullptr, commandLine, SW_SHOWNORMAL);
}

}  // namespace kv
