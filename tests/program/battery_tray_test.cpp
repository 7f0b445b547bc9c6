// The battery gauge in the tray, in the running program: a device whose battery reading the
// test changes between timer ticks, the gauge read back from the screen's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "device/device.h"
#include "gdi/gdi.h"
#include "harness/controls_reader.h"
#include "harness/forwarding_device.h"
#include "harness/program_harness.h"
#include "host/ui_dump.h"
#include "shell/shell.h"

namespace kv::test {
namespace {

constexpr std::uint64_t kTick = 60000;
constexpr WORD kGaugeIcons[] = {147, 144, 143, 142, 141, 140, 135};
constexpr int kEmptySlot = 0;
constexpr int kUnknownPicture = -1;

// A window's entry in the UI dump by class, at any depth; null when there is none.
nlohmann::json FindWindow(const nlohmann::json& windows, const std::string& cls) {
  for (const auto& w : windows) {
    if (w["class"] == cls) return w;
    if (w.contains("children")) {
      nlohmann::json found = FindWindow(w["children"], cls);
      if (!found.is_null()) return found;
    }
  }
  return nullptr;
}

// The profile's device with a battery reading the test sets.
class ChangingBattery final : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;
  void Set(int percent) { percent_ = static_cast<std::uint8_t>(percent); }

  PowerStatus Power() const override {
    PowerStatus power = ForwardingDevice::Power();
    power.batteryLifePercent = percent_;
    return power;
  }

 private:
  std::uint8_t percent_ = 255;
};

// The program started on a device whose battery first reads startReading.
class TraySession {
 public:
  explicit TraySession(int startReading) {
    h.Boot();
    battery_.emplace(*h.platform().device);
    profileDevice_ = h.platform().device;
    h.platform().device = &*battery_;
    battery_->Set(startReading);
    h.Start();
  }
  ~TraySession() {
    if (!h.finished()) {
      EXPECT_EQ(h.Finish(), 0);
    }
    h.platform().device = profileDevice_;
  }

  void Read(int percent) { battery_->Set(percent); }
  void Tick() { h.driver().Wait(kTick); }
  void Command(WORD id) {
    PostMessageW(h.MainWindow(), WM_COMMAND, id, 0);
    h.display().Resume();
  }
  // Taps the command bar's button for the command, as the UI dump places it.
  void TapButton(WORD id) {
    const nlohmann::json bar = FindWindow(DumpUi(h.platform())["windows"], "ToolbarWindow32");
    ASSERT_FALSE(bar.is_null());
    for (const auto& item : bar["items"]) {
      if (item["kind"] == "button" && item["command"] == id) {
        const auto& r = item["rect"];
        h.driver().Tap((r[0].get<int>() + r[2].get<int>()) / 2,
                       (r[1].get<int>() + r[3].get<int>()) / 2);
        return;
      }
    }
    ADD_FAILURE() << "no button for command " << id;
  }
  void Pointer(InputEvent::Type type, POINT at, int button = 0) {
    InputEvent e;
    e.type = type;
    e.x = at.x;
    e.y = at.y;
    e.button = button;
    h.display().Inject({e});
  }
  // The tooltip on the screen, or null.
  nlohmann::json Tooltip() {
    nlohmann::json tip = FindWindow(DumpUi(h.platform())["windows"], "tooltips_class32");
    return !tip.is_null() && tip["visible"] ? tip : nullptr;
  }

  std::vector<shell::TrayIcon> Entries() { return h.platform().shell->TrayIcons(); }
  shell::TrayIcon Entry() {
    std::vector<shell::TrayIcon> entries = Entries();
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? shell::TrayIcon{} : entries[0];
  }
  std::u16string Tip() { return Entry().entry.tip; }
  POINT EntryOnScreen() {
    RECT r = Entry().rect;
    RECT bar{};
    GetWindowRect(h.platform().shell->taskbar(), &bar);
    return {bar.left + (r.left + r.right) / 2, bar.top + (r.top + r.bottom) / 2};
  }

  // Which gauge icon the tray entry's slot shows on the screen: its resource number,
  // kEmptySlot for the taskbar's face alone, kUnknownPicture for anything else.
  int GaugeOnScreen() {
    RECT slot = Entry().rect;
    RECT bar{};
    GetWindowRect(h.platform().shell->taskbar(), &bar);
    if (SlotMatches(slot, bar, nullptr)) return kEmptySlot;
    for (WORD id : kGaugeIcons) {
      HICON icon = LoadIconW(AppInstance, MAKEINTRESOURCE(id));
      bool match = SlotMatches(slot, bar, h.platform().gdi->IconImage(icon));
      DestroyIcon(icon);
      if (match) return id;
    }
    return kUnknownPicture;
  }

  ProgramHarness h;

 private:
  // True when every pixel of the slot is the image's, or the face where it is transparent.
  bool SlotMatches(const RECT& slot, const RECT& bar, const gdi::Image* image) {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    std::uint32_t facePixel = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        std::uint32_t want = facePixel;
        if (image != nullptr) {
          // LoadIconW gives the system's large size; the tray draws it at 16 x 16.
          std::size_t sx = static_cast<std::size_t>(x * image->width / 16);
          std::size_t sy = static_cast<std::size_t>(y * image->height / 16);
          std::uint32_t argb = image->argb[sy * static_cast<std::size_t>(image->width) + sx];
          if ((argb >> 24) != 0) want = argb & 0xFFFFFFu;
        }
        if (h.Pixel(bar.left + slot.left + x, bar.top + slot.top + y) != want) return false;
      }
    }
    return true;
  }

  std::optional<ChangingBattery> battery_;
  Device* profileDevice_ = nullptr;
};

TEST(BatteryTray, SteadyReadingsRebuildTheEntryOnceAtStartUpAndNeverAgain) {
  TraySession s(100);
  // Created with the start-up tip, then rebuilt by the Power page because nothing was shown.
  EXPECT_EQ(s.Tip(), u"KESTROVAN");
  EXPECT_EQ(s.GaugeOnScreen(), 135);
  HICON shown = s.Entry().entry.icon;
  std::size_t icons = s.h.Live(HandleKind::Icon);
  for (int tick = 0; tick < 3; ++tick) {
    s.Tick();
    EXPECT_EQ(s.Entry().entry.icon, shown) << "tick " << tick << " rebuilt the entry";
  }
  EXPECT_EQ(s.h.Live(HandleKind::Icon), icons);
  EXPECT_EQ(s.GaugeOnScreen(), 135);
}

struct ReadingCase {
  const char* name;
  int start;
  std::optional<int> later;  // the reading at the next tick
  int gauge;                 // what the slot shows at the end
  std::u16string tip;
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << c.name;
}

class BatteryTrayReadings : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(BatteryTrayReadings, ShowTheGaugeOfTheirStepOrKeepThePreviousOne) {
  const ReadingCase& c = GetParam();
  TraySession s(c.start);
  std::size_t icons = s.h.Live(HandleKind::Icon);
  if (c.later) {
    s.Read(*c.later);
    s.Tick();
    EXPECT_EQ(s.h.Live(HandleKind::Icon), icons) << "a replaced gauge is released";
  }
  EXPECT_EQ(s.GaugeOnScreen(), c.gauge);
  EXPECT_EQ(s.Tip(), c.tip);
  // The entry stays the main window's, identifier 1, reporting taps with 0x8001.
  shell::TrayEntry e = s.Entry().entry;
  EXPECT_EQ(e.window, s.h.MainWindow());
  EXPECT_EQ(e.id, 1u);
  EXPECT_EQ(e.callbackMessage, 0x8001u);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, BatteryTrayReadings,
    ::testing::Values(
        ReadingCase{"100 then 83", 100, 83, 140, u"KESTROVAN"},
        ReadingCase{"0 at start keeps the start-up entry", 0, std::nullopt, 147,
                    u"Velquor Kestrovan"},
        ReadingCase{"0 then 16", 0, 16, 144, u"KESTROVAN"},
        ReadingCase{"33 at start", 33, std::nullopt, 143, u"KESTROVAN"},
        ReadingCase{"50 then 66", 50, 66, 141, u"KESTROVAN"},
        ReadingCase{"75 at start has no gauge", 75, std::nullopt, kEmptySlot, u"KESTROVAN"},
        ReadingCase{"no battery at start has no gauge", 255, std::nullopt, kEmptySlot,
                    u"KESTROVAN"},
        ReadingCase{"100 then 75 keeps the full gauge", 100, 75, 135, u"KESTROVAN"},
        ReadingCase{"83 then no battery keeps its gauge", 83, 255, 140, u"KESTROVAN"}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(BatteryTray, EveryPowerPageReadingGoesToTheTrayAndOtherPagesWaitForTheTick) {
  TraySession s(100);
  TapTreeNode(s.h, MainTree.window, CategoryNodes[PageSystem]);
  s.Read(83);
  s.Command(CmdRefresh);
  EXPECT_EQ(s.GaugeOnScreen(), 135) << "the System page reads no battery";
  s.Tick();
  EXPECT_EQ(s.GaugeOnScreen(), 140);

  s.Read(66);
  TapTreeNode(s.h, MainTree.window, CategoryNodes[PagePower]);
  EXPECT_EQ(s.GaugeOnScreen(), 141) << "the Power page's own reading, without a tick";
}

TEST(BatteryTray, AHiddenWindowKeepsItsEntryFollowsTheBatteryAndComesBackOnATap) {
  TraySession s(100);
  HWND main = s.h.MainWindow();
  s.TapButton(CmdHideInTray);
  ASSERT_FALSE(IsWindowVisible(main));
  EXPECT_TRUE(s.h.platform().shell->Buttons().empty());
  EXPECT_EQ(s.GaugeOnScreen(), 135);

  // The timer goes on: the tray and the hidden list both get the new reading.
  s.Read(50);
  s.Tick();
  EXPECT_EQ(s.GaugeOnScreen(), 142);
  EXPECT_EQ(ListCell(MainList.window, 2, 1), u"50%");

  // The UI dump tells the same: the window hidden, the entry with its icon resource.
  nlohmann::json dump = DumpUi(s.h.platform());
  nlohmann::json window = FindWindow(dump["windows"], "Velquor Kestrovan");
  ASSERT_FALSE(window.is_null());
  EXPECT_FALSE(window["visible"].get<bool>());
  const auto& entries = dump["taskbar"]["tray"]["entries"];
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["id"], 1);
  EXPECT_EQ(entries[0]["icon"], 142);
  EXPECT_EQ(entries[0]["tip"], "KESTROVAN");
  EXPECT_EQ(entries[0]["window"]["text"], "Velquor Kestrovan");
  RECT r = s.Entry().rect;
  EXPECT_EQ(entries[0]["rect"], nlohmann::json({r.left, r.top, r.right, r.bottom}));

  POINT tap = s.EntryOnScreen();
  s.h.driver().Tap(tap.x, tap.y);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(GetForegroundWindow(), main);
  auto buttons = s.h.platform().shell->Buttons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_TRUE(buttons[0].active);
}

TEST(BatteryTray, HoldingOrHoveringTheEntryShowsItsTipAboveItUntilReleasedOrLeft) {
  TraySession s(100);
  POINT entry = s.EntryOnScreen();
  s.Pointer(InputEvent::Type::PointerDown, entry, 1);
  s.h.driver().Wait(400);
  EXPECT_TRUE(s.Tooltip().is_null()) << "not before half a second";
  s.h.driver().Wait(150);
  nlohmann::json tip = s.Tooltip();
  ASSERT_FALSE(tip.is_null());
  EXPECT_EQ(tip["text"], "KESTROVAN");
  EXPECT_LE(tip["rect"][3].get<int>(), s.h.ScreenRect(s.h.platform().shell->taskbar()).top + 5)
      << "above the entry, the taskbar being at the bottom";
  s.Pointer(InputEvent::Type::PointerUp, entry, 1);
  EXPECT_TRUE(s.Tooltip().is_null());

  s.Pointer(InputEvent::Type::PointerMove, entry);
  s.h.driver().Wait(600);
  EXPECT_EQ(s.Tooltip()["text"], "KESTROVAN");
  s.Pointer(InputEvent::Type::PointerMove, {320, 120});
  EXPECT_TRUE(s.Tooltip().is_null());
}

// Whether the tray still had entries when the main window's teardown returned, while the
// window itself still existed.
struct TeardownWatch {
  static inline WNDPROC original = nullptr;
  static inline std::optional<std::size_t> entriesAfterTeardown;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT result = CallWindowProcW(original, w, m, wp, lp);
    if (m == WM_DESTROY) entriesAfterTeardown = shell::Current()->TrayIcons().size();
    return result;
  }
};

TEST(BatteryTray, ExitRemovesTheEntry) {
  TraySession s(100);
  TeardownWatch::original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      s.h.MainWindow(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&TeardownWatch::Proc)));
  s.Command(CmdExit);
  ASSERT_TRUE(s.h.finished());
  EXPECT_EQ(TeardownWatch::entriesAfterTeardown, std::optional<std::size_t>(0));
  EXPECT_TRUE(s.h.platform().shell->TrayIcons().empty());
}

}  // namespace
}  // namespace kv::test
