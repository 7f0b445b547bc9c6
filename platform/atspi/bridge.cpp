// The bridge module: the platform's tree as ATK objects, published on the AT-SPI bus by ATK's
// own adaptor (atk-bridge). Loaded by the platform only when assistive technology listens.
//
// ATK leaves three things to the toolkit, and they are here: the root object and the
// toolkit's name (AtkUtil), the global event listeners the adaptor hooks its signals with,
// and the GLib main context the adaptor's bus connection runs on, which the platform's wait
// iterates on the GUI thread (Prepare, the platform's wait, Check).
#include <atk-bridge.h>
#include <atk/atk.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "atspi/object.h"

namespace kv::atspi {

namespace {

using access::Event;

class AtspiBridge;
AtspiBridge* g_bridge = nullptr;  // ATK's util functions are global: one bridge at a time

struct Hook {
  guint signal;
  gulong hook;
};
std::unordered_map<guint, Hook> g_hooks;
guint g_nextHook = 1;

class AtspiBridge final : public access::Bridge {
 public:
  AtspiBridge(access::Tree& tree) : tree_(tree), objects_(tree) {}
  ~AtspiBridge() override {
    // The adaptor's clean-up still reads the root.
    if (started_) atk_bridge_adaptor_cleanup();
    if (g_bridge == this) g_bridge = nullptr;
    if (acquired_) g_main_context_release(context_);
  }
  AtspiBridge(const AtspiBridge&) = delete;
  AtspiBridge& operator=(const AtspiBridge&) = delete;

  bool Start(std::string& error);
  AtkObject* Root() { return objects_.Of(tree_.Root()); }

  void Dispatch() override {
    for (const Event& e : tree_.TakeEvents())
      Tell(e);
  }

  void Prepare(std::vector<Descriptor>& fds, int& timeoutMs) override {
    g_main_context_prepare(context_, &priority_);
    gint timeout = -1;
    gint n = g_main_context_query(context_, priority_, &timeout, polled_.data(),
                                  static_cast<gint>(polled_.size()));
    if (n > static_cast<gint>(polled_.size())) {
      polled_.resize(static_cast<std::size_t>(n));
      n = g_main_context_query(context_, priority_, &timeout, polled_.data(), n);
    }
    count_ = n;
    fds.clear();
    for (gint i = 0; i < n; ++i)
      fds.push_back({polled_[i].fd, static_cast<short>(polled_[i].events), 0});
    timeoutMs = timeout;
  }

  void Check(std::vector<Descriptor>& fds) override {
    for (gint i = 0; i < count_ && static_cast<std::size_t>(i) < fds.size(); ++i)
      polled_[i].revents = static_cast<gushort>(fds[static_cast<std::size_t>(i)].revents);
    if (g_main_context_check(context_, priority_, polled_.data(), count_))
      g_main_context_dispatch(context_);
  }

 private:
  void Tell(const Event& e);
  void TellText(const Event& e, AtkObject* object);

  access::Tree& tree_;
  Objects objects_;
  GMainContext* context_ = nullptr;
  bool acquired_ = false;
  bool started_ = false;
  gint priority_ = 0;
  std::vector<GPollFD> polled_ = std::vector<GPollFD>(8);
  gint count_ = 0;
};

AtkObject* RootObject() {
  return g_bridge != nullptr ? g_bridge->Root() : nullptr;
}

const gchar* ToolkitName() {
  return "Kestrovan";
}

const gchar* ToolkitVersion() {
  return KV_VERSION;
}

// "Toolkit:Type:signal" or "Toolkit:Type:signal:detail": an emission hook on the signal of
// that ATK type, as the adaptor asks for its events.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
  gchar** parts = g_strsplit(eventType, ":", 4);
  guint id = 0;
  if (g_strv_length(parts) >= 3) {
    GType type = g_type_from_name(parts[1]);
    if (type != 0) {
      // Kept for the rest of the run: the hook needs the type's signals to stay.
      if (G_TYPE_IS_INTERFACE(type)) {
        g_type_default_interface_ref(type);
      } else {
        g_type_class_ref(type);
      }
      guint signal = g_signal_lookup(parts[2], type);
      GQuark detail = parts[3] != nullptr ? g_quark_from_string(parts[3]) : 0;
      if (signal != 0) {
        gulong hook =
            g_signal_add_emission_hook(signal, detail, listener, g_strdup(eventType), g_free);
        id = g_nextHook++;
        g_hooks[id] = {signal, hook};
      }
    }
  }
  g_strfreev(parts);
  return id;
}

void RemoveGlobalEventListener(guint id) {
  auto found = g_hooks.find(id);
  if (found == g_hooks.end()) return;
  g_signal_remove_emission_hook(found->second.signal, found->second.hook);
  g_hooks.erase(found);
}

// Keys reach assistive tools from the desktop itself, not through the program.
guint AddKeyEventListener(AtkKeySnoopFunc, gpointer) {
  return 0;
}
void RemoveKeyEventListener(guint) {}

void SetUpUtil() {
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = RootObject;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;
  util->add_global_event_listener = AddGlobalEventListener;
  util->remove_global_event_listener = RemoveGlobalEventListener;
  util->add_key_event_listener = AddKeyEventListener;
  util->remove_key_event_listener = RemoveKeyEventListener;
  // The interfaces' signals exist once their types do; the adaptor hooks them by name.
  for (GType type :
       {atk_object_get_type(), atk_component_get_type(), atk_action_get_type(),
        atk_selection_get_type(), atk_table_get_type(), atk_text_get_type(), atk_value_get_type(),
        atk_window_get_type(), atk_document_get_type(), atk_hypertext_get_type()}) {
    if (G_TYPE_IS_INTERFACE(type)) g_type_default_interface_ref(type);
  }
}

bool AtspiBridge::Start(std::string& error) {
  SetUpUtil();
  context_ = g_main_context_default();
  acquired_ = g_main_context_acquire(context_) != FALSE;
  if (!acquired_) {
    error = "GLib's main context is owned by another thread";
    return false;
  }
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    error = "the ATK adaptor found no accessibility bus (or NO_AT_BRIDGE is set)";
    return false;
  }
  started_ = true;
  return true;
}

void AtspiBridge::TellText(const Event& e, AtkObject* object) {
  access::TextState now;
  tree_.ReadText(e.node, now);
  // The text before the change starts as it does now, so the offset counts the same there.
  gint position = CharacterOffset(now.text, e.index);
  gint length = CharacterOffset(e.text, static_cast<int>(e.text.size()));
  gchar* text = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(e.text.data()),
                                static_cast<glong>(e.text.size()), nullptr, nullptr, nullptr);
  g_signal_emit_by_name(object, e.kind == Event::Kind::TextInserted ? "text-insert" : "text-remove",
                        position, length, text != nullptr ? text : "");
  g_free(text);
}

void AtspiBridge::Tell(const Event& e) {
  AtkObject* object = objects_.Existing(e.node);
  switch (e.kind) {
    case Event::Kind::Focus: {
      if (AtkObject* old = objects_.Existing(e.child))
        atk_object_notify_state_change(old, ATK_STATE_FOCUSED, FALSE);
      if (AtkObject* now = objects_.Of(e.node)) {
        atk_object_notify_state_change(now, ATK_STATE_FOCUSED, TRUE);
      }
      return;
    }
    case Event::Kind::ChildAdded: {
      AtkObject* child = objects_.Of(e.child);
      if (object == nullptr || child == nullptr) return;
      g_signal_emit_by_name(object, "children-changed::add", e.index, child);
      if (ATK_IS_WINDOW(child) && object == Root()) g_signal_emit_by_name(child, "create");
      return;
    }
    case Event::Kind::ChildRemoved: {
      AtkObject* child = objects_.Existing(e.child);
      if (object == nullptr || child == nullptr) return;
      g_signal_emit_by_name(object, "children-changed::remove", e.index, child);
      if (ATK_IS_WINDOW(child) && object == Root()) g_signal_emit_by_name(child, "destroy");
      return;
    }
    default: break;
  }
  if (object == nullptr) return;
  switch (e.kind) {
    case Event::Kind::State:
      if (e.state == access::kDefunct) {
        objects_.Drop(e.node);
        return;
      }
      for (AtkStateType state : ToAtkStates(e.state))
        atk_object_notify_state_change(object, state, e.value);
      return;
    case Event::Kind::Name: g_object_notify(G_OBJECT(object), "accessible-name"); return;
    case Event::Kind::Description:
      g_object_notify(G_OBJECT(object), "accessible-description");
      return;
    case Event::Kind::TextRemoved:
    case Event::Kind::TextInserted: TellText(e, object); return;
    case Event::Kind::Caret: {
      access::TextState now;
      tree_.ReadText(e.node, now);
      g_signal_emit_by_name(object, "text-caret-moved", CharacterOffset(now.text, e.index));
      return;
    }
    case Event::Kind::Selection: g_signal_emit_by_name(object, "selection-changed"); return;
    case Event::Kind::Descendant:
      if (AtkObject* child = objects_.Of(e.child))
        g_signal_emit_by_name(object, "active-descendant-changed", child);
      return;
    case Event::Kind::Contents:
      g_signal_emit_by_name(object, "model-changed");
      g_signal_emit_by_name(object, "visible-data-changed");
      return;
    case Event::Kind::Value: {
      access::ValueState v;
      tree_.ReadValue(e.node, v);
      gchar* text = g_strdup_printf("%d", static_cast<int>(v.current));
      g_signal_emit_by_name(object, "value-changed", v.current, text);
      g_free(text);
      return;
    }
    case Event::Kind::Activated: g_signal_emit_by_name(object, "activate"); return;
    case Event::Kind::Deactivated: g_signal_emit_by_name(object, "deactivate"); return;
    default: return;
  }
}

}  // namespace

}  // namespace kv::atspi

extern "C" __attribute__((visibility("default"))) kv::access::Bridge* KvStartAccessBridge(
    kv::access::Tree* tree, std::string* error) {
  std::string why;
  if (kv::atspi::g_bridge != nullptr) {
    why = "a bridge runs already";
  } else {
    auto bridge = std::make_unique<kv::atspi::AtspiBridge>(*tree);
    kv::atspi::g_bridge = bridge.get();
    if (bridge->Start(why)) return bridge.release();
    kv::atspi::g_bridge = nullptr;
  }
  if (error != nullptr) *error = why;
  return nullptr;
}
