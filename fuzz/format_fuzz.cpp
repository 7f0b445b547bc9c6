// The formatter on arbitrary patterns and argument sets. It must never read past the pattern or
// a string argument, never write past the capacity, always terminate, and cut the same text a
// roomy buffer would hold, saying so exactly when it cuts.
//
// Input: a capacity byte, an argument-count byte, nine bytes per argument (a kind and a
// payload), then the pattern as UTF-16 code units.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/format.h"
#include "strsafe.h"

namespace {

constexpr std::size_t kMaxCapacity = 80;
constexpr std::size_t kRoomyCapacity = 1 << 14;
constexpr std::size_t kMaxArgs = 8;
constexpr std::size_t kArgBytes = 9;
constexpr char16_t kPoison = 0xD8FF;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::uint64_t Word() {
    std::uint64_t word = 0;
    std::size_t n = std::min<std::size_t>(sizeof word, size_ - std::min(at_, size_));
    if (n > 0) std::memcpy(&word, data_ + at_, n);
    at_ += n;
    return word;
  }

  // The rest up to the first zero unit, as an exactly sized terminated pattern, so that ASan
  // sees any read past its terminator.
  std::vector<char16_t> Pattern() {
    std::vector<char16_t> pattern((size_ - std::min(at_, size_)) / 2 + 1, 0);
    if (pattern.size() > 1) std::memcpy(pattern.data(), data_ + at_, (pattern.size() - 1) * 2);
    pattern.erase(std::find(pattern.begin(), pattern.end(), 0) + 1, pattern.end());
    return pattern;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

kv::FormatArg MakeArg(std::uint8_t kind, std::uint64_t payload, const char16_t* self) {
  static const char16_t* const kStrings[] = {nullptr, u"", u"Kestrovan", u"Napětí baterie"};
  double real = 0;
  std::memcpy(&real, &payload, sizeof real);
  switch (kind % 5) {
    case 0: return kv::FormatArg(static_cast<std::int64_t>(payload));
    case 1: return kv::FormatArg(payload);
    case 2: return kv::FormatArg(real);
    case 3: return kv::FormatArg(std::in_place_type<char16_t>, static_cast<char16_t>(payload));
    default: {
      std::size_t pick = payload % (std::size(kStrings) + 1);
      return kv::FormatArg(pick < std::size(kStrings) ? kStrings[pick] : self);
    }
  }
}

// Every conversion the pattern holds is read within it.
void CheckParser(const std::vector<char16_t>& pattern) {
  const std::size_t length = pattern.size() - 1;
  for (std::size_t at = 0; at < length; ++at) {
    if (pattern[at] != u'%') continue;
    const kv::FormatSpec spec = kv::ParseFormatSpec(pattern.data() + at);
    Require(spec.size >= 1 && at + spec.size <= length);
    Require(spec.letter != 0 ? pattern[at + spec.size - 1] == spec.letter
                             : at + spec.size == length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const std::size_t capacity = input.Byte() % (kMaxCapacity + 1);
  const std::size_t argCount = input.Byte() % (kMaxArgs + 1);
  std::uint8_t kinds[kMaxArgs];
  std::uint64_t payloads[kMaxArgs];
  for (std::size_t i = 0; i < argCount; ++i) {
    kinds[i] = input.Byte();
    payloads[i] = input.Word();
  }
  const std::vector<char16_t> pattern = input.Pattern();
  CheckParser(pattern);

  std::vector<kv::FormatArg> args;
  for (std::size_t i = 0; i < argCount; ++i)
    args.push_back(MakeArg(kinds[i], payloads[i], pattern.data()));

  std::vector<char16_t> roomy(kRoomyCapacity, kPoison);
  kv::FormatCore(roomy.data(), roomy.size(), pattern.data(), args);

  // Exactly sized, so that ASan sees any write past the capacity.
  std::vector<char16_t> dest(capacity, kPoison);
  const HRESULT result = kv::FormatCore(dest.data(), capacity, pattern.data(), args);
  if (capacity == 0) {
    Require(result == STRSAFE_E_INVALID_PARAMETER);
    return 0;
  }
  if (result == S_OK) {
    Require(std::equal(dest.begin(), dest.end(), roomy.begin()));
  } else {
    Require(result == STRSAFE_E_INSUFFICIENT_BUFFER);
    Require(dest[capacity - 1] == 0);
    Require(std::equal(dest.begin(), dest.end() - 1, roomy.begin()));
  }
  return 0;
}
