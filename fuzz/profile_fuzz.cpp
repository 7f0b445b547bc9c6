// The device profile parser on arbitrary bytes: a profile is accepted or refused with a
// readable message, never anything else. An accepted one must hold only what its fields allow.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "device/profile_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const kv::Profile profile = kv::ParseProfile(text);
    if (profile.name.empty() || profile.cards.size() > 16) __builtin_trap();
    for (const kv::ProfileCard& card : profile.cards) {
      if (card.name.empty() || card.name.find('\\') != std::string::npos) __builtin_trap();
    }
  } catch (const std::runtime_error&) {
    // Refused: the message names the field at fault.
  }
  return 0;
}
