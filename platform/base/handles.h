// Handle tables. Every handle the platform gives out is a tagged value: its kind, a slot index
// and the slot's generation. A value of the wrong kind, a slot that was freed, or a slot that
// has been reused since (an older generation) is refused, so a stale or foreign handle makes a
// call fail instead of reaching the wrong object.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

enum class HandleKind : std::uint8_t {
  None = 0,
  Module,
  Resource,      // HRSRC: a found resource entry
  ResourceData,  // HGLOBAL of LoadResource
  File,
  Search,  // a FindFirstFileW search
  Mutex,
  Window,
  Dc,
  Brush,
  Pen,
  Font,
  Bitmap,
  Icon,
  Accelerator,
  Menu,
  ImageList,
  TreeItem,
  Snapshot,
  Process,
  Count
};

constexpr std::size_t kHandleKindCount = static_cast<std::size_t>(HandleKind::Count);

// The raw value behind a handle: kind in bits 48-55, generation in bits 24-47, slot + 1 in
// bits 0-23. Every value is at least 2^48, so it never collides with null, with the small
// sentinel values of the API (HWND_BOTTOM, INVALID_HANDLE_VALUE) or with an ordinal.
struct HandleValue {
  static constexpr std::uint64_t kSlotBits = 24;
  static constexpr std::uint64_t kGenBits = 24;
  static constexpr std::uint64_t kSlotMask = (1ull << kSlotBits) - 1;
  static constexpr std::uint64_t kGenMask = (1ull << kGenBits) - 1;

  static std::uint64_t Make(HandleKind kind, std::uint32_t slot, std::uint32_t gen) {
    return (static_cast<std::uint64_t>(kind) << 48) |
           ((static_cast<std::uint64_t>(gen) & kGenMask) << kSlotBits) |
           ((static_cast<std::uint64_t>(slot) + 1) & kSlotMask);
  }
  static HandleKind Kind(std::uint64_t v) {
    auto k = static_cast<std::uint8_t>(v >> 48);
    if (k == 0 || k >= kHandleKindCount || (v >> 56) != 0) return HandleKind::None;
    return static_cast<HandleKind>(k);
  }
  static bool Decode(std::uint64_t v, HandleKind kind, std::uint32_t& slot, std::uint32_t& gen) {
    if (Kind(v) != kind) return false;
    std::uint64_t s = v & kSlotMask;
    if (s == 0) return false;
    slot = static_cast<std::uint32_t>(s - 1);
    gen = static_cast<std::uint32_t>((v >> kSlotBits) & kGenMask);
    return true;
  }
};

template <class T>
T ToHandle(std::uint64_t v) {
  // Handles are values, never dereferenced: the pointer types only keep the kinds apart.
  return reinterpret_cast<T>(static_cast<std::uintptr_t>(v));
}
template <class T>
std::uint64_t FromHandle(T h) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
}

// Live objects per kind, for leak tests and the UI dump.
class HandleCounts {
 public:
  void Add(HandleKind k) { ++live_[static_cast<std::size_t>(k)]; }
  void Remove(HandleKind k) { --live_[static_cast<std::size_t>(k)]; }
  std::size_t Live(HandleKind k) const { return live_[static_cast<std::size_t>(k)]; }

 private:
  std::array<std::size_t, kHandleKindCount> live_{};
};

// Owns the objects of one handle kind.
template <class T>
class HandleTable {
 public:
  HandleTable(HandleKind kind, HandleCounts* counts) : kind_(kind), counts_(counts) {}
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // Takes ownership; returns the new handle's raw value, or 0 when the table is full.
  std::uint64_t Add(std::unique_ptr<T> object) {
    std::uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= HandleValue::kSlotMask - 1) return 0;
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back({});
    }
    Slot& s = slots_[slot];
    s.object = std::move(object);
    if (counts_ != nullptr) counts_->Add(kind_);
    return HandleValue::Make(kind_, slot, s.generation);
  }

  T* Get(std::uint64_t value) const {
    std::uint32_t slot = 0, gen = 0;
    if (!HandleValue::Decode(value, kind_, slot, gen)) return nullptr;
    if (slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    if (s.generation != gen || !s.object) return nullptr;
    return s.object.get();
  }

  // Removes the object and returns it, so its owner can finish tearing it down; null when the
  // value is not a live handle of this table.
  std::unique_ptr<T> Remove(std::uint64_t value) {
    if (Get(value) == nullptr) return nullptr;
    std::uint32_t slot = 0, gen = 0;
    HandleValue::Decode(value, kind_, slot, gen);
    Slot& s = slots_[slot];
    std::unique_ptr<T> out = std::move(s.object);
    s.generation = (s.generation + 1) & HandleValue::kGenMask;
    free_.push_back(slot);
    if (counts_ != nullptr) counts_->Remove(kind_);
    return out;
  }

  std::size_t Live() const { return slots_.size() - free_.size(); }
  HandleKind kind() const { return kind_; }

  // Calls fn(value, object) for each live object, in slot order.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].object)
        fn(HandleValue::Make(kind_, i, slots_[i].generation), *slots_[i].object);
    }
  }

 private:
  struct Slot {
    std::unique_ptr<T> object;
    std::uint32_t generation = 1;
  };
  HandleKind kind_;
  HandleCounts* counts_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace kv
