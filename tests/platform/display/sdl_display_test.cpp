#include "display/sdl_display.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "winuser.h"

namespace kv {
namespace {

using Type = InputEvent::Type;

TEST(VirtualKeyFromSdl, MapsUsLayoutKeys) {
  const struct {
    int sdl;
    unsigned vk;
  } cases[] = {
      {SDLK_a, 'A'},
      {SDLK_z, 'Z'},
      {SDLK_0, '0'},
      {SDLK_9, '9'},
      {SDLK_F1, VK_F1},
      {SDLK_F4, VK_F4},
      {SDLK_F12, VK_F12},
      {SDLK_LEFT, VK_LEFT},
      {SDLK_UP, VK_UP},
      {SDLK_RIGHT, VK_RIGHT},
      {SDLK_DOWN, VK_DOWN},
      {SDLK_SLASH, VK_OEM_2},
      {SDLK_PERIOD, VK_OEM_PERIOD},
      {SDLK_QUOTE, VK_OEM_7},
      {SDLK_PAGEUP, VK_PRIOR},
      {SDLK_RETURN, VK_RETURN},
      {SDLK_RSHIFT, VK_SHIFT},
      {SDLK_LALT, VK_MENU},
      {SDLK_F13, 0},
      {SDLK_UNKNOWN, 0},
      {0x11b, 0},  // ě, a key of a Czech layout
  };
  for (const auto& c : cases)
    EXPECT_EQ(VirtualKeyFromSdl(c.sdl), c.vk) << "SDL key " << c.sdl;
}

TEST(ModifiersFromSdl, EitherSideCounts) {
  EXPECT_EQ(ModifiersFromSdl(KMOD_NONE), 0u);
  EXPECT_EQ(ModifiersFromSdl(KMOD_RSHIFT | KMOD_NUM), InputEvent::kShift);
  EXPECT_EQ(ModifiersFromSdl(KMOD_LCTRL | KMOD_RALT), InputEvent::kControl | InputEvent::kAlt);
}

TEST(SdlDisplayOpen, FailsReadablyWithoutADisplay) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("DISPLAY");
  RealClock clock;
  std::string error;
  EXPECT_EQ(SdlDisplay::Open(640, 240, 2, clock, &error), nullptr);
  EXPECT_NE(error.find("cannot open a display"), std::string::npos) << error;
}

// With no display SDL would fall back to a driver that shows nothing, and the program would
// run for ever unseen; such a driver serves only when SDL_VIDEODRIVER asks for it.
TEST(SdlDisplayOpen, AnInvisibleDriverServesOnlyWhenAskedFor) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  RealClock clock;
  std::string error;
  EXPECT_EQ(SdlDisplay::Open(640, 240, 2, clock, &error), nullptr);
  EXPECT_NE(error.find("cannot open a display"), std::string::npos) << error;
  for (const char* asked : {"offscreen", "dummy"}) {
    setenv("SDL_VIDEODRIVER", asked, 1);
    EXPECT_NE(SdlDisplay::Open(640, 240, 2, clock, &error), nullptr) << asked << ": " << error;
  }
}

TEST(SdlDisplayOpen, RefusesSizesOutOfRange) {
  RealClock clock;
  std::string error;
  EXPECT_EQ(SdlDisplay::Open(63, 240, 2, clock, &error), nullptr);
  EXPECT_NE(error.find("screen"), std::string::npos);
  EXPECT_EQ(SdlDisplay::Open(640, 240, -1, clock, &error), nullptr);
  EXPECT_NE(error.find("scale"), std::string::npos);
  // The window would pass 8192 pixels.
  EXPECT_EQ(SdlDisplay::Open(2048, 240, 5, clock, &error), nullptr);
  EXPECT_NE(error.find("8192"), std::string::npos) << error;
  EXPECT_EQ(SdlDisplay::Open(640, 240, 9, clock, &error), nullptr);
  EXPECT_NE(error.find("scale"), std::string::npos);
}

TEST(FittingScale, LargestThatLeavesRoomOnTheDesktop) {
  const struct {
    int screenWidth, screenHeight, usableWidth, usableHeight, scale;
  } cases[] = {
      {640, 240, 1920, 1050, 2},  // 3 would fill the width to the last pixel
      {640, 240, 1366, 740, 2},   // a small laptop: 1280 of 1366 still leaves a margin
      {640, 240, 1300, 740, 1},   // but 1280 of 1300 does not
      {640, 240, 2560, 1400, 3},  // a QHD desktop
      {640, 240, 3840, 2100, 5},  // a 4K desktop
      {640, 480, 3840, 1000, 1},  // the height decides
      {640, 240, 800, 600, 1},    // smaller than the screen: still 1
      {640, 240, 0, 0, 1},        // a desktop SDL reports as empty
      {64, 64, 4096, 4096, SdlDisplay::kMaxScale},
      {4096, 240, 40000, 40000, 2},  // the window's largest side holds it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FittingScale(c.screenWidth, c.screenHeight, c.usableWidth, c.usableHeight), c.scale)
        << c.screenWidth << "x" << c.screenHeight << " on " << c.usableWidth << "x"
        << c.usableHeight;
  }
}

TEST(SdlDisplayOpen, ScaleZeroFitsTheDesktop) {
  // The dummy driver's desktop is 1024 x 768: a 160 x 120 screen fits six times.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  RealClock clock;
  std::string error;
  auto display = SdlDisplay::Open(160, 120, 0, clock, &error);
  ASSERT_NE(display, nullptr) << error;
  EXPECT_EQ(display->scale(), 6);
}

SDL_Window* FindDisplayWindow() {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window && std::string(SDL_GetWindowTitle(window)) == "Velquor Kestrovan") return window;
  }
  return nullptr;
}

// The platform's real clock, counting how often it is read.
class CountingClock final : public Clock {
 public:
  std::uint64_t NowMs() const override {
    ++readings_;
    return real_.NowMs();
  }
  bool IsManual() const override { return false; }
  int readings() const { return readings_; }

 private:
  RealClock real_;
  mutable int readings_ = 0;
};

// SDL's memory-only video driver: a real window and renderer, and events pushed by the test.
class SdlDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    display_ = SdlDisplay::Open(kWidth, kHeight, kScale, clock_, &error);
    ASSERT_NE(display_, nullptr) << error;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void PushButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  static void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  static void PushWindowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    Push(e);
  }

  // The next event already queued; nothing queued fails the test rather than blocking it.
  InputEvent Next() {
    InputEvent event;
    EXPECT_TRUE(display_->WaitEvent(event, clock_.NowMs() + 200));
    return event;
  }
  bool NothingMore() {
    InputEvent event;
    return !display_->WaitEvent(event, clock_.NowMs() + 20);
  }

  static constexpr int kWidth = 640, kHeight = 240, kScale = 2;
  CountingClock clock_;
  std::unique_ptr<SdlDisplay> display_;
};

TEST_F(SdlDisplayTest, PointerIsInDevicePixelsAndMovesAlsoWithoutAButton) {
  PushMotion(100, 100);  // hovering
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 21, 11);
  PushMotion(41, 21);
  PushMotion(-7, 5000);  // dragged out of the window
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 3);
  PushMotion(50, 50);

  InputEvent hover = Next();
  EXPECT_EQ(hover.type, Type::PointerMove);
  EXPECT_EQ(hover.x, 50);
  EXPECT_EQ(hover.y, 50);
  InputEvent down = Next();
  EXPECT_EQ(down.type, Type::PointerDown);
  EXPECT_EQ(down.button, 0);
  EXPECT_EQ(down.x, 10);
  EXPECT_EQ(down.y, 5);
  InputEvent move = Next();
  EXPECT_EQ(move.type, Type::PointerMove);
  EXPECT_EQ(move.x, 20);
  EXPECT_EQ(move.y, 10);
  InputEvent outside = Next();
  EXPECT_EQ(outside.x, 0);
  EXPECT_EQ(outside.y, kHeight - 1);
  InputEvent up = Next();
  EXPECT_EQ(up.type, Type::PointerUp);
  EXPECT_EQ(up.x, 1);
  EXPECT_EQ(Next().type, Type::PointerMove);
  EXPECT_TRUE(NothingMore());
}

TEST_F(SdlDisplayTest, RightButtonIsOneOthersAndStrayReleasesAreIgnored) {
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 10);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
  InputEvent down = Next();
  EXPECT_EQ(down.type, Type::PointerDown);
  EXPECT_EQ(down.button, 1);
  EXPECT_TRUE(NothingMore());
}

TEST_F(SdlDisplayTest, KeysCarryVirtualKeyAndModifiers) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_SLASH;
  e.key.keysym.mod = KMOD_LSHIFT;
  Push(e);
  e.type = SDL_KEYUP;
  e.key.keysym.sym = SDLK_F13;  // no such key on the device
  Push(e);
  e.key.keysym.sym = SDLK_F4;
  e.key.keysym.mod = KMOD_LALT;
  Push(e);

  InputEvent slash = Next();
  EXPECT_EQ(slash.type, Type::KeyDown);
  EXPECT_EQ(slash.vk, static_cast<unsigned>(VK_OEM_2));
  EXPECT_EQ(slash.modifiers, InputEvent::kShift);
  InputEvent f4 = Next();
  EXPECT_EQ(f4.type, Type::KeyUp);
  EXPECT_EQ(f4.vk, static_cast<unsigned>(VK_F4));
  EXPECT_EQ(f4.modifiers, InputEvent::kAlt);
}

TEST_F(SdlDisplayTest, ResizeGivesTheScreenThatFitsOncePerChange) {
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, kWidth * kScale, kHeight * kScale);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1001, 601);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 600);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 50, 50);
  InputEvent larger = Next();
  EXPECT_EQ(larger.type, Type::ScreenResize);
  EXPECT_EQ(larger.width, 500);
  EXPECT_EQ(larger.height, 300);
  InputEvent tiny = Next();
  EXPECT_EQ(tiny.width, 64);
  EXPECT_EQ(tiny.height, 64);
  EXPECT_TRUE(NothingMore());

  // The pointer is kept on the new, smaller screen.
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 400);
  InputEvent down = Next();
  EXPECT_EQ(down.x, 63);
  EXPECT_EQ(down.y, 63);
}

TEST_F(SdlDisplayTest, EachCloseRequestIsOneCloseAll) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_EQ(Next().type, Type::CloseAll);
  EXPECT_EQ(Next().type, Type::CloseAll);
  EXPECT_TRUE(NothingMore());
}

// Judged by the clock the wait is given, so a busy host can only make it end later: the
// deadline has come when it returns, and it got there in long sleeps, not by polling.
TEST_F(SdlDisplayTest, WaitEndsAtTheDeadlineAndNotBefore) {
  InputEvent event;
  const std::uint64_t deadline = clock_.NowMs() + 40;
  const int readingsBefore = clock_.readings();
  EXPECT_FALSE(display_->WaitEvent(event, deadline));
  const int readings = clock_.readings() - readingsBefore;
  EXPECT_GE(clock_.NowMs(), deadline);
  EXPECT_LE(readings, 4) << "the wait went round in short steps";
}

TEST_F(SdlDisplayTest, PastDeadlineReturnsAtOnce) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  InputEvent event;
  // Had it waited at all, it would have taken the queued event.
  EXPECT_FALSE(display_->WaitEvent(event, 0));
  // The event waits for the next call.
  EXPECT_EQ(Next().type, Type::CloseAll);
}

// The window's pixel at (x, y), 0xRRGGBB, as the software renderer left it in the window's
// framebuffer.
std::uint32_t ShownPixel(int x, int y) {
  SDL_Surface* shown = SDL_GetWindowSurface(FindDisplayWindow());
  if (shown == nullptr || shown->format->BytesPerPixel != 4) return 0xFFFFFFFF;
  const auto* row = static_cast<const std::uint8_t*>(shown->pixels) + y * shown->pitch;
  Uint8 r, g, b;
  SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], shown->format, &r, &g, &b);
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

TEST_F(SdlDisplayTest, PresentShowsEachDevicePixelAsAScaledSquare) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0x00FFFFFF);
  pixels[5 * kWidth + 10] = 0x00123456;
  display_->Present({pixels.data(), kWidth, kHeight, kWidth});

  SDL_Window* window = FindDisplayWindow();
  ASSERT_NE(window, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, kWidth * kScale);
  EXPECT_EQ(height, kHeight * kScale);
  EXPECT_EQ(ShownPixel(20, 10), 0x123456u);
  EXPECT_EQ(ShownPixel(21, 11), 0x123456u);
  EXPECT_EQ(ShownPixel(22, 11), 0xFFFFFFu);
  EXPECT_EQ(ShownPixel(19, 10), 0xFFFFFFu);

  // A frame of another size (the screen was resized) replaces the texture.
  std::vector<std::uint32_t> small(64 * 64, 0x00FF0000);
  display_->Present({small.data(), 64, 64, 64});
  EXPECT_EQ(ShownPixel(127, 127), 0xFF0000u);
  EXPECT_EQ(ShownPixel(128, 128), 0x000000u);
}

// The window keeps what was presented, not where it came from: after the platform has drawn
// over (and let go of) the frame it presented, an expose draws that frame again. Rows are
// taken stride pixels apart.
TEST_F(SdlDisplayTest, AnExposedWindowIsDrawnAgainFromTheLastFrame) {
  constexpr int kStride = kWidth + 3;
  auto pixels = std::make_unique<std::vector<std::uint32_t>>(
      static_cast<std::size_t>(kStride) * kHeight, 0x00FFFFFF);
  (*pixels)[7 * kStride + 30] = 0x00ABCDEF;
  display_->Present({pixels->data(), kWidth, kHeight, kStride});
  std::fill(pixels->begin(), pixels->end(), 0x00FF0000);
  pixels.reset();
  SDL_Surface* shown = SDL_GetWindowSurface(FindDisplayWindow());
  ASSERT_NE(shown, nullptr);
  SDL_FillRect(shown, nullptr, 0);
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  EXPECT_TRUE(NothingMore()) << "an expose is no input for the device";
  EXPECT_EQ(ShownPixel(60, 14), 0xABCDEFu);
  EXPECT_EQ(ShownPixel(61, 15), 0xABCDEFu);
  EXPECT_EQ(ShownPixel(62, 14), 0xFFFFFFu);
  EXPECT_EQ(ShownPixel(kWidth * kScale - 1, kHeight * kScale - 1), 0xFFFFFFu);
}

}  // namespace
}  // namespace kv
