// The X errors let pass, on a real X server (Xvfb, started by the test): an event sent to a
// window that has gone, after SDL's X11 driver has come and gone as the window's run does;
// any other error still ends the process as Xlib's default handler ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "display/sdl_display.h"

// Last: Xlib's macros (None, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>

extern char** environ;

namespace kv {
namespace {

class X11ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "no Xvfb";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::string fd = std::to_string(ready[1]);
    // -terminate: the server ends with its last client, also when an X error ends the test.
    const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen",    "0",
                          "640x480x24", "-nolisten",  "tcp",      "-terminate", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int output : {STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_addopen(&actions, output, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    // Xvfb writes its display's number once it takes connections.
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }

  pid_t server_ = -1;
};

TEST_F(X11ErrorsTest, AnEventSentToAGoneWindowPassesAndOtherErrorsStillEndTheProcess) {
  ::Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // The window's display comes and goes, as in a window's run, where the last of SDL's events
  // can arrive as its driver closes.
  RealClock clock;
  std::string error;
  ASSERT_NE(SdlDisplay::Open(640, 240, 1, clock, &error), nullptr) << error;

  const Window gone =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, gone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &event);
  XSync(display, False);
  // Still here; a request of another kind on the gone window is an error as before.
  EXPECT_EXIT(
      {
        ::Display* another = XOpenDisplay(nullptr);
        XMapWindow(another, gone);
        XSync(another, False);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "BadWindow");
  XCloseDisplay(display);
}

}  // namespace
}  // namespace kv
