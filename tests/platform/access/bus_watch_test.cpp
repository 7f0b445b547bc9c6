// The watch that asks a session bus whether assistive technology listens, against a private
// dbus-daemon and a stand-in for the accessibility bus's launcher whose org.a11y.Status the
// test sets.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "access/bus_watch.h"

extern char** environ;

namespace kv::access {
namespace {

using namespace std::chrono_literals;
// A limit for conditions on a loaded machine; none of them should come near it.
constexpr auto kLimit = 30s;

// A session bus of the test's own.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (pipe(out) != 0) return;
    std::string fd = std::to_string(out[1]);
    std::string print = "--print-address=" + fd;
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", print.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) !=
        0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[512];
    ssize_t n = pid_ > 0 ? read(out[0], buffer, sizeof buffer - 1) : -1;
    close(out[0]);
    if (n > 0) address_.assign(buffer, static_cast<std::size_t>(n));
    while (!address_.empty() && address_.back() == '\n')
      address_.pop_back();
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// Stands in for at-spi-bus-launcher: owns org.a11y.Bus once Start is called and answers
// GetAll for org.a11y.Status with the flags the test sets.
class FakeLauncher {
 public:
  explicit FakeLauncher(const std::string& address) {
    bus_ = dbus_connection_open_private(address.c_str(), nullptr);
    if (bus_ != nullptr && !dbus_bus_register(bus_, nullptr)) {
      dbus_connection_unref(bus_);
      bus_ = nullptr;
    }
  }
  ~FakeLauncher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_ != nullptr) {
      dbus_connection_close(bus_);
      dbus_connection_unref(bus_);
    }
  }
  bool ok() const { return bus_ != nullptr; }

  void Start(bool enabled) {
    enabled_ = enabled;
    static const DBusObjectPathVTable vtable{
        nullptr, &FakeLauncher::Handle, nullptr, nullptr, nullptr, nullptr};
    dbus_connection_register_object_path(bus_, "/org/a11y/bus", &vtable, this);
    dbus_bus_request_name(bus_, "org.a11y.Bus", DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr);
    thread_ = std::thread([this] {
      while (!stop_ && dbus_connection_read_write_dispatch(bus_, 20)) {
        if (sayEnabled_.exchange(false)) {
          SayEnabled();
          said_ = true;
        }
      }
    });
  }

  // Turns IsEnabled on, as an assistive tool starting does, and says so before it returns. The
  // dispatching thread sends the signal: a flush from this one waits for the connection's I/O,
  // which that thread takes again at once each time it lets it go, for as long as a minute.
  void Enable() {
    enabled_ = true;
    sayEnabled_ = true;
    while (!said_)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  int asked() const { return asked_; }

 private:
  void SayEnabled() {
    DBusMessage* signal = dbus_message_new_signal(
        "/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged");
    DBusMessageIter args, dict, entry, variant, none;
    dbus_message_iter_init_append(signal, &args);
    const char* interface = "org.a11y.Status";
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &interface);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    AppendFlag(&dict, "IsEnabled", true, &entry, &variant);
    dbus_message_iter_close_container(&args, &dict);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &none);
    dbus_message_iter_close_container(&args, &none);
    dbus_connection_send(bus_, signal, nullptr);
    dbus_message_unref(signal);
    dbus_connection_flush(bus_);
  }

  static void AppendFlag(DBusMessageIter* dict, const char* name, bool value,
                         DBusMessageIter* entry, DBusMessageIter* variant) {
    dbus_bool_t flag = value ? TRUE : FALSE;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    dbus_message_iter_append_basic(entry, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(entry, DBUS_TYPE_VARIANT, "b", variant);
    dbus_message_iter_append_basic(variant, DBUS_TYPE_BOOLEAN, &flag);
    dbus_message_iter_close_container(entry, variant);
    dbus_message_iter_close_container(dict, entry);
  }

  static DBusHandlerResult Handle(DBusConnection* bus, DBusMessage* message, void* data) {
    auto* self = static_cast<FakeLauncher*>(data);
    if (!dbus_message_is_method_call(message, "org.freedesktop.DBus.Properties", "GetAll"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    ++self->asked_;  // before the answer, which the watch may act on at once
    DBusMessage* reply = dbus_message_new_method_return(message);
    DBusMessageIter args, dict, entry, variant;
    dbus_message_iter_init_append(reply, &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    AppendFlag(&dict, "IsEnabled", self->enabled_, &entry, &variant);
    AppendFlag(&dict, "ScreenReaderEnabled", false, &entry, &variant);
    dbus_message_iter_close_container(&args, &dict);
    dbus_connection_send(bus, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* bus_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> enabled_{false};
  std::atomic<bool> sayEnabled_{false};
  std::atomic<bool> said_{false};
  std::atomic<int> asked_{0};
};

// Counts the watch's calls and lets the test wait for one.
struct Told {
  std::mutex mutex;
  std::condition_variable cv;
  int times = 0;
  std::function<void()> Callback() {
    return [this] {
      std::lock_guard lock(mutex);
      ++times;
      cv.notify_all();
    };
  }
  bool WaitFor(int n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, kLimit, [&] { return times >= n; });
  }
};

template <class Condition>
bool WaitUntil(Condition condition) {
  auto end = std::chrono::steady_clock::now() + kLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class BusWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.address().empty()) setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    if (bus_.address().empty()) GTEST_SKIP() << "no dbus-daemon to run a private bus with";
  }
  PrivateBus bus_;
};

TEST_F(BusWatchTest, ALauncherSayingEnabledIsToldOnce) {
  FakeLauncher launcher(bus_.address());
  ASSERT_TRUE(launcher.ok());
  launcher.Start(true);
  Told told;
  auto watch = BusWatch::Start(told.Callback());
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(told.WaitFor(1));
  launcher.Enable();
  watch.reset();
  EXPECT_EQ(told.times, 1);
}

TEST_F(BusWatchTest, AnAssistiveToolTurnedOnLaterIsHeard) {
  FakeLauncher launcher(bus_.address());
  ASSERT_TRUE(launcher.ok());
  launcher.Start(false);
  Told told;
  auto watch = BusWatch::Start(told.Callback());
  ASSERT_TRUE(WaitUntil([&] { return launcher.asked() > 0; }));
  // The answer was no: nothing is told until the status changes.
  EXPECT_EQ(told.times, 0);
  launcher.Enable();
  EXPECT_TRUE(told.WaitFor(1));
}

TEST_F(BusWatchTest, ALauncherThatStartsAgainIsAskedAgain) {
  auto first = std::make_unique<FakeLauncher>(bus_.address());
  ASSERT_TRUE(first->ok());
  first->Start(false);
  Told told;
  auto watch = BusWatch::Start(told.Callback());
  ASSERT_TRUE(WaitUntil([&] { return first->asked() > 0; }));
  first.reset();
  // Only the name's new owner can tell the watch now that an assistive tool is on.
  FakeLauncher second(bus_.address());
  ASSERT_TRUE(second.ok());
  second.Start(true);
  EXPECT_TRUE(told.WaitFor(1));
  EXPECT_EQ(second.asked(), 1);
}

TEST_F(BusWatchTest, AWatchThatHearsNothingEndsAtOnce) {
  Told told;
  auto watch = BusWatch::Start(told.Callback());
  ASSERT_NE(watch, nullptr);
  watch.reset();
  EXPECT_EQ(told.times, 0);
}

TEST(BusWatchAddress, WithoutABusNothingIsAskedAndNoneStarted) {
  std::filesystem::path runtime =
      std::filesystem::temp_directory_path() / ("kv-runtime-" + std::to_string(getpid()));
  std::filesystem::create_directories(runtime);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(BusWatch::SessionBusAddress(), "");
  EXPECT_EQ(BusWatch::Start([] {}), nullptr);
  // A file that is no socket is no bus either.
  {
    std::FILE* f = std::fopen((runtime / "bus").c_str(), "w");
    std::fclose(f);
  }
  EXPECT_EQ(BusWatch::SessionBusAddress(), "");
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere", 1);
  EXPECT_EQ(BusWatch::SessionBusAddress(), "unix:path=/nowhere");
  std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace kv::access
