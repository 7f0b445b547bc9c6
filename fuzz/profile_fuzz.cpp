// The device profile parser on arbitrary bytes: a profile is accepted or refused with a
// readable message, never anything else. An accepted one must hold only what its fields allow,
// and written out again it must read back the same.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "device/profile_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv::Profile profile;
  try {
    profile = kv::ParseProfile(text);
  } catch (const std::runtime_error&) {
    return 0;  // refused: the message names the field at fault
  }
  if (profile.name.empty() || profile.cards.size() > 16) __builtin_trap();
  for (const kv::ProfileCard& card : profile.cards) {
    if (card.name.empty() || card.name.find('\\') != std::string::npos) __builtin_trap();
  }
  try {
    if (kv::ParseProfile(kv::ProfileJson(profile)) != profile) __builtin_trap();
  } catch (const std::runtime_error&) {
    __builtin_trap();  // a profile it accepted, written by itself, refused
  }
  return 0;
}
