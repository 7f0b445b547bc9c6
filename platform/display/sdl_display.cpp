#include "display/sdl_display.h"

#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "display/x11_errors.h"
#include "display/x11_icon.h"
#include "winuser.h"

namespace kv {
namespace {

constexpr char kWindowTitle[] = "Velquor Kestrovan";
// SDL takes its wait time-out as an int.
constexpr std::uint64_t kLongestWaitMs = 0x7fffffff;

// Keys whose SDL codes and virtual-key codes both run in the same order.
struct KeyRange {
  int sdlFirst;
  int sdlLast;
  unsigned vkFirst;
};
static_assert(SDLK_z - SDLK_a == 25 && SDLK_9 - SDLK_0 == 9 && SDLK_F12 - SDLK_F1 == 11);
constexpr KeyRange kKeyRanges[] = {
    {SDLK_a, SDLK_z, 'A'},
    {SDLK_0, SDLK_9, '0'},
    {SDLK_F1, SDLK_F12, VK_F1},
};

struct KeyPair {
  int sdl;
  unsigned vk;
};
constexpr KeyPair kKeys[] = {
    {SDLK_LEFT, VK_LEFT},         {SDLK_RIGHT, VK_RIGHT},      {SDLK_UP, VK_UP},
    {SDLK_DOWN, VK_DOWN},         {SDLK_HOME, VK_HOME},        {SDLK_END, VK_END},
    {SDLK_PAGEUP, VK_PRIOR},      {SDLK_PAGEDOWN, VK_NEXT},    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},   {SDLK_ESCAPE, VK_ESCAPE},    {SDLK_TAB, VK_TAB},
    {SDLK_BACKSPACE, VK_BACK},    {SDLK_DELETE, VK_DELETE},    {SDLK_INSERT, VK_INSERT},
    {SDLK_SPACE, VK_SPACE},       {SDLK_APPLICATION, VK_APPS}, {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},   {SDLK_COMMA, VK_OEM_COMMA},  {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},      {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},  {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},       {SDLK_LSHIFT, VK_SHIFT},     {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},     {SDLK_RCTRL, VK_CONTROL},    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
};

struct ModifierPair {
  unsigned sdl;
  unsigned device;
};
constexpr ModifierPair kModifiers[] = {
    {KMOD_SHIFT, InputEvent::kShift},
    {KMOD_CTRL, InputEvent::kControl},
    {KMOD_ALT, InputEvent::kAlt},
};

// The device's buttons: 0 is the stylus tip (left), 1 the alternate (right); -1 for the rest.
int DeviceButtonFromSdl(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    default:
      return -1;
  }
}

void SetErrorText(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool ScreenSideFits(int side) {
  return side >= SdlDisplay::kMinScreenSide && side <= SdlDisplay::kMaxScreenSide;
}

// Of the usable desktop, this share on each side is left to the window's frame and the view
// around it: a window that fills the desktop to its edges does not fit well.
constexpr int kDesktopMarginPercent = 5;

// The screen side a window side holds at the scale, kept within the screen's limits.
int ScreenSideFromWindow(int windowSide, int scale) {
  return std::clamp(windowSide / scale, SdlDisplay::kMinScreenSide, SdlDisplay::kMaxScreenSide);
}

// SDL's drivers that show nothing. SDL falls back to them when there is no display, which
// would leave the program running for ever in a window no one can see; they serve only when
// SDL_VIDEODRIVER names them.
constexpr std::string_view kInvisibleDrivers[] = {"offscreen", "dummy"};
constexpr const char* kNoDisplay =
    "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY names one";

bool AskedForDriver(std::string_view driver) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string_view list = asked != nullptr ? asked : "";
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (SDL_strcasecmp(std::string(list.substr(0, comma)).c_str(), std::string(driver).c_str()) ==
        0)
      return true;
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return false;
}

// DISPLAY or WAYLAND_DISPLAY, as a desktop session sets them.
bool NamesADisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

bool ShowsNothing(std::string_view driver) {
  return std::find(std::begin(kInvisibleDrivers), std::end(kInvisibleDrivers), driver) !=
         std::end(kInvisibleDrivers);
}

// A window manager may ignore the largest size the window asked for (and with none, a client
// may resize any window): SDL's software renderer would then allocate a framebuffer of the new
// size, past what it can count. The window is put back within its bounds as soon as SDL hears
// of the size, before anything draws in it.
int HoldWindowSize(void* window, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT || (event->window.event != SDL_WINDOWEVENT_SIZE_CHANGED &&
                                         event->window.event != SDL_WINDOWEVENT_RESIZED))
    return 0;
  auto* held = static_cast<SDL_Window*>(window);
  if (SDL_GetWindowFromID(event->window.windowID) != held) return 0;
  const int width = event->window.data1, height = event->window.data2;
  if (width > SdlDisplay::kMaxWindowSide || height > SdlDisplay::kMaxWindowSide) {
    SDL_SetWindowSize(held, std::min(width, SdlDisplay::kMaxWindowSide),
                      std::min(height, SdlDisplay::kMaxWindowSide));
  }
  return 0;
}

// SDL turns SIGTERM and SIGINT into a quit request; a hang-up (the terminal that started the
// program was closed) is the same request, so it is passed on as a SIGTERM.
void ForwardHangUp(int) {
  raise(SIGTERM);
}

bool HandledBySdl(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL &&
         current.sa_handler != SIG_IGN;
}

// Forwards SIGHUP while SDL handles SIGTERM and no one else has claimed SIGHUP (nohup, say).
bool ForwardHangUpToQuit() {
  struct sigaction hangUp {};
  if (!HandledBySdl(SIGTERM) || sigaction(SIGHUP, nullptr, &hangUp) != 0 ||
      hangUp.sa_handler != SIG_DFL)
    return false;
  hangUp.sa_handler = ForwardHangUp;
  sigemptyset(&hangUp.sa_mask);
  hangUp.sa_flags = SA_RESTART;
  return sigaction(SIGHUP, &hangUp, nullptr) == 0;
}

// An environment variable set while SDL's video starts, then put back as it was, so that the
// environment the program's children inherit is the one it was given.
class StartVariable {
 public:
  StartVariable(const char* name, const char* value) : name_(name) {
    const char* before = std::getenv(name);
    if (before != nullptr) before_ = before;
    active_ = setenv(name, value, 1) == 0;
  }
  ~StartVariable() {
    if (!active_) return;
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  StartVariable(const StartVariable&) = delete;
  StartVariable& operator=(const StartVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
  bool active_ = false;
};

constexpr char kBusAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// libdbus reads an empty address as none.
bool SessionBusAddressed() {
  const char* address = std::getenv(kBusAddressVariable);
  return address != nullptr && *address != '\0';
}

// The socket libdbus itself looks for: ours, at $XDG_RUNTIME_DIR/bus.
bool SessionBusAtRuntimeDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat status {};
  return stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
         status.st_uid == getuid();
}

// Starts SDL's video with two of the environment's answers changed for the moment it takes.
//
// With no session bus to be found, libdbus "autolaunches" one for SDL: a dbus-daemon started
// behind the user's back, which outlives the program and joins the processes it lists. SDL
// asks for the bus only while its video starts, and libdbus keeps the address it settled on
// for the rest of the process; so for that moment the address names a transport that does
// not exist, which fails at once, and every later lookup in this process fails the same way
// instead of launching a bus. A bus that does exist, named in the environment or listening at
// $XDG_RUNTIME_DIR/bus, is used as before.
//
// The program takes its characters from the device's own key translation, never from SDL's
// text input, yet SDL opens an input method as its video starts, and libX11's own reads the
// locale's whole Compose table for it: thousands of sequences, several milliseconds of every
// start and some 300 KB kept for nothing. For that moment the table it is pointed to is empty.
bool StartVideo() {
  std::optional<StartVariable> noBusLaunched;
  if (!SessionBusAddressed() && !SessionBusAtRuntimeDir())
    noBusLaunched.emplace(kBusAddressVariable, "none:");
  const StartVariable noComposeTable("XCOMPOSEFILE", "/dev/null");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

unsigned VirtualKeyFromSdl(int sdlKeycode) {
  for (const KeyRange& range : kKeyRanges) {
    if (sdlKeycode >= range.sdlFirst && sdlKeycode <= range.sdlLast)
      return range.vkFirst + static_cast<unsigned>(sdlKeycode - range.sdlFirst);
  }
  for (const KeyPair& key : kKeys) {
    if (key.sdl == sdlKeycode) return key.vk;
  }
  return 0;
}

unsigned ModifiersFromSdl(unsigned sdlKeymod) {
  unsigned modifiers = 0;
  for (const ModifierPair& pair : kModifiers) {
    if (sdlKeymod & pair.sdl) modifiers |= pair.device;
  }
  return modifiers;
}

int FittingScale(int screenWidth, int screenHeight, int usableWidth, int usableHeight) {
  const auto fits = [](int side, int usable, int scale) {
    const long long window = static_cast<long long>(side) * scale;
    return window <= SdlDisplay::kMaxWindowSide &&
           window * 100 <= static_cast<long long>(usable) * (100 - kDesktopMarginPercent);
  };
  int scale = SdlDisplay::kMaxScale;
  while (scale > 1 &&
         !(fits(screenWidth, usableWidth, scale) && fits(screenHeight, usableHeight, scale)))
    --scale;
  return scale;
}

std::unique_ptr<SdlDisplay> SdlDisplay::Open(int screenWidth, int screenHeight, int scale,
                                             const Clock& clock, std::string* error) {
  if (!ScreenSideFits(screenWidth) || !ScreenSideFits(screenHeight)) {
    SetErrorText(error, "the screen must be " + std::to_string(kMinScreenSide) + " to " +
                            std::to_string(kMaxScreenSide) + " pixels each way");
    return nullptr;
  }
  if (scale < 0 || scale > kMaxScale) {
    SetErrorText(error, "the scale must be 1 to " + std::to_string(kMaxScale));
    return nullptr;
  }
  if (screenWidth * scale > kMaxWindowSide || screenHeight * scale > kMaxWindowSide) {
    SetErrorText(error, "the screen times the scale must be at most " +
                            std::to_string(kMaxWindowSide) + " pixels each way");
    return nullptr;
  }
  std::unique_ptr<SdlDisplay> display(new SdlDisplay(screenWidth, screenHeight, scale, clock));
  if (!display->Start(error)) return nullptr;
  return display;
}

SdlDisplay::SdlDisplay(int screenWidth, int screenHeight, int scale, const Clock& clock)
    : clock_(clock), scale_(scale), screenWidth_(screenWidth), screenHeight_(screenHeight) {}

SdlDisplay::~SdlDisplay() {
  if (hangUpForwarded_) signal(SIGHUP, SIG_DFL);
  if (watchingSize_) SDL_DelEventWatch(HoldWindowSize, window_);
  DropTexture();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlDisplay::Start(std::string* error) {
  // Closing the window is a request to the device, answered with CloseAll; SDL must not turn
  // it into a second request of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A 640 × 240 frame scaled by whole numbers needs no GPU: SDL's software renderer on the
  // window's own framebuffer keeps the process small (an OpenGL renderer brings in a driver
  // stack several times the size of everything else) and starts faster.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // An ordinary window: the desktop's compositor stays on.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Every tap reaches the device, the one that gives the window the focus too. SDL would drop
  // a click it reads within 10 ms of reading a focus change; a program busy when the focus
  // came (starting, say, when SDL gives its new window the focus itself) reads both at once,
  // and so lost a tap made long after the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // With no display named and no driver asked for, SDL would only try each driver in turn
  // (Wayland's printing its own complaint) and end with one that shows nothing.
  if (!NamesADisplay() && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    SetErrorText(error, kNoDisplay);
    return false;
  }
  LetSendsToGoneWindowsPass();
  if (!StartVideo()) {
    SetErrorText(error, std::string("cannot open a display: ") + SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (ShowsNothing(driver) && !AskedForDriver(driver))) {
    SetErrorText(error, kNoDisplay);
    return false;
  }
  hangUpForwarded_ = ForwardHangUpToQuit();
  const Uint32 wake = SDL_RegisterEvents(1);
  if (wake != static_cast<Uint32>(-1)) wakeEvent_ = wake;
  if (scale_ == 0) scale_ = DesktopScale();
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             screenWidth_ * scale_, screenHeight_ * scale_, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    SetErrorText(error, std::string("cannot open a window: ") + SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinScreenSide * scale_, kMinScreenSide * scale_);
  SDL_SetWindowMaximumSize(window_, kMaxWindowSide, kMaxWindowSide);
  // Before the renderer's own watch, which draws into the new size at once.
  SDL_AddEventWatch(HoldWindowSize, window_);
  watchingSize_ = true;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    SetErrorText(error, std::string("cannot draw in the window: ") + SDL_GetError());
    return false;
  }
  // Characters come from the device's own key translation; SDL's text input would only start
  // an input method.
  SDL_StopTextInput();
  Redraw();
  return true;
}

// The scale for the desktop the window opens on (the first display); 1 when SDL cannot say.
int SdlDisplay::DesktopScale() const {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return FittingScale(screenWidth_, screenHeight_, usable.w, usable.h);
}

void SdlDisplay::SetIcon(const std::vector<WindowIconImage>& images) {
  std::vector<X11IconImage> whole;
  const WindowIconImage* largest = nullptr;
  for (const WindowIconImage& image : images) {
    if (image.width <= 0 || image.width != image.height ||
        image.argb.size() != static_cast<std::size_t>(image.width) * image.width)
      continue;
    whole.push_back({image.width, &image.argb});
    if (largest == nullptr || image.width > largest->width) largest = &image;
  }
  if (largest == nullptr || SetX11WindowIcons(window_, whole)) return;
  // SDL copies the pixels into the window's icon property; the surface only lends them.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(largest->argb.data()), largest->width, largest->height, 32,
      largest->width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void SdlDisplay::Present(const FrameView& frame) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width) return;
  if (!EnsureTexture(frame.width, frame.height)) return;
  SDL_UpdateTexture(texture_, nullptr, frame.pixels,
                    frame.stride * static_cast<int>(sizeof(std::uint32_t)));
  Redraw();
}

bool SdlDisplay::WaitEvent(InputEvent& event, std::uint64_t deadlineMs) {
  SDL_Event sdl;
  while (NextSdlEvent(sdl, deadlineMs)) {
    if (wakeEvent_ != 0 && sdl.type == wakeEvent_) return false;
    if (Translate(sdl, event)) return true;
  }
  return false;
}

void SdlDisplay::Wake() {
  if (wakeEvent_ == 0) return;
  SDL_Event wake{};
  wake.type = wakeEvent_;
  SDL_PushEvent(&wake);
}

void SdlDisplay::ScreenPlacement(int& x, int& y, int& scale) const {
  x = y = 0;
  if (window_ != nullptr) SDL_GetWindowPosition(window_, &x, &y);
  scale = scale_;
}

// The next SDL event, or false once the platform clock has reached the deadline.
bool SdlDisplay::NextSdlEvent(SDL_Event& sdl, std::uint64_t deadlineMs) {
  if (deadlineMs == kNoDeadline) return SDL_WaitEvent(&sdl) == 1;
  for (;;) {
    const std::uint64_t now = clock_.NowMs();
    if (now >= deadlineMs) return false;
    // The platform clock counts whole milliseconds, so a wait of exactly the difference can
    // end just short of the deadline; one more keeps the loop from going round for nothing.
    const std::uint64_t wait = std::min(deadlineMs - now + 1, kLongestWaitMs);
    if (SDL_WaitEventTimeout(&sdl, static_cast<int>(wait)) == 1) return true;
  }
}

bool SdlDisplay::Translate(const SDL_Event& sdl, InputEvent& event) {
  switch (sdl.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return TranslateButton(sdl.button, event);
    case SDL_MOUSEMOTION:
      return TranslateMotion(sdl.motion, event);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return TranslateKey(sdl.key, event);
    case SDL_WINDOWEVENT:
      return TranslateWindowEvent(sdl.window, event);
    case SDL_QUIT:  // a signal or the session ending
      event = InputEvent{};
      event.type = InputEvent::Type::CloseAll;
      return true;
    default:
      return false;
  }
}

bool SdlDisplay::TranslateButton(const SDL_MouseButtonEvent& sdl, InputEvent& event) {
  const int button = DeviceButtonFromSdl(sdl.button);
  if (button < 0) return false;
  const unsigned bit = 1u << button;
  const bool down = sdl.type == SDL_MOUSEBUTTONDOWN;
  // A release whose press happened outside the window means nothing to the device.
  if (!down && !(buttonsDown_ & bit)) return false;
  buttonsDown_ = down ? buttonsDown_ | bit : buttonsDown_ & ~bit;
  event = InputEvent{};
  event.type = down ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
  event.button = button;
  SetDevicePoint(sdl.x, sdl.y, event);
  return true;
}

// Moves without a button are reported too: a mouse hovering over a control shows its
// tooltip.
bool SdlDisplay::TranslateMotion(const SDL_MouseMotionEvent& sdl, InputEvent& event) const {
  event = InputEvent{};
  event.type = InputEvent::Type::PointerMove;
  SetDevicePoint(sdl.x, sdl.y, event);
  return true;
}

bool SdlDisplay::TranslateKey(const SDL_KeyboardEvent& sdl, InputEvent& event) const {
  const unsigned vk = VirtualKeyFromSdl(sdl.keysym.sym);
  if (vk == 0) return false;
  event = InputEvent{};
  event.type = sdl.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
  event.vk = vk;
  event.modifiers = ModifiersFromSdl(sdl.keysym.mod);
  return true;
}

bool SdlDisplay::TranslateWindowEvent(const SDL_WindowEvent& sdl, InputEvent& event) {
  switch (sdl.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const int width = ScreenSideFromWindow(sdl.data1, scale_);
      const int height = ScreenSideFromWindow(sdl.data2, scale_);
      if (width == screenWidth_ && height == screenHeight_) return false;
      screenWidth_ = width;
      screenHeight_ = height;
      event = InputEvent{};
      event.type = InputEvent::Type::ScreenResize;
      event.width = width;
      event.height = height;
      return true;
    }
    case SDL_WINDOWEVENT_EXPOSED:
      Redraw();
      return false;
    case SDL_WINDOWEVENT_CLOSE:
      event = InputEvent{};
      event.type = InputEvent::Type::CloseAll;
      return true;
    default:
      return false;
  }
}

// Window coordinates to device pixels. While a button is held SDL keeps reporting the mouse
// outside the window, so the point is kept on the screen.
void SdlDisplay::SetDevicePoint(int windowX, int windowY, InputEvent& event) const {
  event.x = std::clamp(windowX / scale_, 0, screenWidth_ - 1);
  event.y = std::clamp(windowY / scale_, 0, screenHeight_ - 1);
}

// A texture of the frame's size; the screen size changes at run time.
bool SdlDisplay::EnsureTexture(int width, int height) {
  if (texture_ && textureWidth_ == width && textureHeight_ == height) return true;
  DropTexture();
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (!texture_) return false;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  textureWidth_ = width;
  textureHeight_ = height;
  return true;
}

void SdlDisplay::DropTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
}

// Draws the last frame at the top left, each device pixel a scale × scale square; what the
// window has beyond it (a size between two whole multiples) stays black. The texture is the
// one copy of that frame: the software renderer keeps textures in memory, and no reset of a
// graphics device ever takes them.
void SdlDisplay::Redraw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) {
    const SDL_Rect target{0, 0, textureWidth_ * scale_, textureHeight_ * scale_};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace kv
