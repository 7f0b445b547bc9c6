// The question put to the session bus: does assistive technology listen? The accessibility
// bus's launcher (org.a11y.Bus) answers with its org.a11y.Status properties, IsEnabled (an
// assistive tool is on) and ScreenReaderEnabled. A launcher that is not running is not
// started for the question: it starts when an assistive tool does, and the watch hears of it
// through NameOwnerChanged. Everything happens on the watch's thread, on a private connection
// that is polled beside a descriptor the destructor uses to end the thread.
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "access/bus_watch.h"

namespace kv::access {

namespace {

constexpr char kLauncher[] = "org.a11y.Bus";
constexpr char kLauncherPath[] = "/org/a11y/bus";
constexpr char kStatus[] = "org.a11y.Status";
constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

bool IsUserSocket(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

// True when a dictionary of properties (a{sv}) holds one of the two flags set.
bool AnyFlagSet(DBusMessageIter* dict) {
  bool set = false;
  DBusMessageIter entries;
  if (dbus_message_iter_get_arg_type(dict) != DBUS_TYPE_ARRAY) return false;
  dbus_message_iter_recurse(dict, &entries);
  for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entries)) {
    DBusMessageIter entry, variant;
    dbus_message_iter_recurse(&entries, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* name = nullptr;
    dbus_message_iter_get_basic(&entry, &name);
    if (!dbus_message_iter_next(&entry) ||
        dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
      continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) continue;
    dbus_bool_t value = FALSE;
    dbus_message_iter_get_basic(&variant, &value);
    if (value &&
        (std::strcmp(name, "IsEnabled") == 0 || std::strcmp(name, "ScreenReaderEnabled") == 0))
      set = true;
  }
  return set;
}

}  // namespace

struct BusWatch::State {
  std::string address;
  std::function<void()> enabled;
  int stop = -1;
  std::thread thread;
  DBusConnection* bus = nullptr;
  std::atomic<bool> told{false};

  ~State() {
    if (stop >= 0) close(stop);
  }

  bool Stopped() const {
    pollfd p{stop, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

  // Reads what has arrived and hands it out; false once the connection or the watch ends.
  bool Pump() {
    int fd = -1;
    if (!dbus_connection_get_unix_fd(bus, &fd)) return false;
    dbus_connection_flush(bus);
    pollfd fds[2] = {{stop, POLLIN, 0}, {fd, POLLIN, 0}};
    int ready;
    do {
      ready = poll(fds, 2, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0 || fds[0].revents != 0) return false;
    if (!dbus_connection_read_write(bus, 0)) return false;
    while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    return dbus_connection_get_is_connected(bus);
  }

  // A method call's reply, waiting for it as long as the watch lasts; null when it ends first
  // or the call fails.
  DBusMessage* Call(DBusMessage* call) {
    DBusPendingCall* pending = nullptr;
    bool sent = call != nullptr &&
                dbus_connection_send_with_reply(bus, call, &pending, DBUS_TIMEOUT_INFINITE);
    if (call != nullptr) dbus_message_unref(call);
    if (!sent || pending == nullptr) return nullptr;
    while (!dbus_pending_call_get_completed(pending) && Pump()) {
    }
    DBusMessage* reply =
        dbus_pending_call_get_completed(pending) ? dbus_pending_call_steal_reply(pending) : nullptr;
    dbus_pending_call_unref(pending);
    if (reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
      dbus_message_unref(reply);
      return nullptr;
    }
    return reply;
  }

  bool LauncherRuns() {
    DBusMessage* call = dbus_message_new_method_call(kBusName, kBusPath, kBusName, "NameHasOwner");
    const char* name = kLauncher;
    if (call != nullptr) dbus_message_append_args(call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusMessage* reply = Call(call);
    dbus_bool_t owned = FALSE;
    if (reply != nullptr) {
      dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
      dbus_message_unref(reply);
    }
    return owned;
  }

  bool StatusEnabled() {
    DBusMessage* call =
        dbus_message_new_method_call(kLauncher, kLauncherPath, kProperties, "GetAll");
    const char* interface = kStatus;
    if (call != nullptr)
      dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
    DBusMessage* reply = Call(call);
    if (reply == nullptr) return false;
    DBusMessageIter args;
    bool set = dbus_message_iter_init(reply, &args) && AnyFlagSet(&args);
    dbus_message_unref(reply);
    return set;
  }

  void Tell() {
    if (!told.exchange(true)) enabled();
  }

  void AskAgain() {
    if (LauncherRuns() && StatusEnabled()) Tell();
  }

  // Signals: the status changing, and the launcher coming (or going).
  static DBusHandlerResult Filter(DBusConnection*, DBusMessage* message, void* data) {
    auto* self = static_cast<State*>(data);
    if (dbus_message_is_signal(message, kProperties, "PropertiesChanged") &&
        dbus_message_has_path(message, kLauncherPath)) {
      DBusMessageIter args;
      const char* interface = nullptr;
      if (dbus_message_iter_init(message, &args) &&
          dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
        dbus_message_iter_get_basic(&args, &interface);
        if (std::strcmp(interface, kStatus) == 0 && dbus_message_iter_next(&args) &&
            AnyFlagSet(&args))
          self->Tell();
      }
    } else if (dbus_message_is_signal(message, kBusName, "NameOwnerChanged")) {
      const char *name = nullptr, *from = nullptr, *to = nullptr;
      if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &from,
                                DBUS_TYPE_STRING, &to, DBUS_TYPE_INVALID) &&
          std::strcmp(name, kLauncher) == 0 && to[0] != '\0')
        self->launcherCame = true;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  bool launcherCame = false;

  void AddMatch(const char* rule) {
    DBusMessage* call = dbus_message_new_method_call(kBusName, kBusPath, kBusName, "AddMatch");
    if (call != nullptr) dbus_message_append_args(call, DBUS_TYPE_STRING, &rule, DBUS_TYPE_INVALID);
    if (DBusMessage* reply = Call(call)) dbus_message_unref(reply);
  }

  void Run() {
    DBusError error;
    dbus_error_init(&error);
    bus = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (bus == nullptr) return;
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    dbus_connection_add_filter(bus, Filter, this, nullptr);
    // The bus wants Hello first; the reply (our unique name) is not needed.
    if (DBusMessage* hello =
            Call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, "Hello"))) {
      dbus_message_unref(hello);
      AddMatch(
          "type='signal',interface='org.freedesktop.DBus.Properties',"
          "member='PropertiesChanged',path='/org/a11y/bus',arg0='org.a11y.Status'");
      AddMatch(
          "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
          "arg0='org.a11y.Bus'");
      AskAgain();
      while (!told && !Stopped() && Pump()) {
        if (launcherCame) {
          launcherCame = false;
          AskAgain();
        }
      }
    }
    dbus_connection_remove_filter(bus, Filter, this);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    bus = nullptr;
  }
};

std::string BusWatch::SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return address;
  // Where a user's session bus listens when nothing names it (libdbus looks there too).
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return {};
  std::string socket = std::string(runtime) + "/bus";
  if (!IsUserSocket(socket)) return {};
  char* escaped = dbus_address_escape_value(socket.c_str());
  std::string found = escaped != nullptr ? std::string("unix:path=") + escaped : std::string();
  dbus_free(escaped);
  return found;
}

std::unique_ptr<BusWatch> BusWatch::Start(std::function<void()> enabled) {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off != nullptr && std::strcmp(off, "1") == 0) return nullptr;
  auto state = std::make_shared<State>();
  state->address = SessionBusAddress();
  state->enabled = std::move(enabled);
  state->stop = eventfd(0, EFD_CLOEXEC);
  if (state->address.empty() || state->stop < 0 || !dbus_threads_init_default()) return nullptr;
  state->thread = std::thread([s = state.get()] { s->Run(); });
  return std::unique_ptr<BusWatch>(new BusWatch(std::move(state)));
}

BusWatch::BusWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}

BusWatch::~BusWatch() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(state_->stop, &one, sizeof one);
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace kv::access
