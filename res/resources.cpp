#include "res/resources.h"

// Defined by embed.S around the file's bytes.
extern "C" {
__attribute__((visibility("hidden"))) extern const std::uint8_t kv_program_resources_begin[];
__attribute__((visibility("hidden"))) extern const std::uint8_t kv_program_resources_end[];
}

namespace kv {

std::span<const std::uint8_t> ProgramResources() {
  return {kv_program_resources_begin, kv_program_resources_end};
}

}  // namespace kv
