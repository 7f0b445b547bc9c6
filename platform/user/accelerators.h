// Accelerator tables: the objects behind HACCEL.
#pragma once

#include <vector>

#include "windows.h"

namespace kv::user {

struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

// Parses the data of an RT_ACCELERATOR resource: 8-byte entries (flags, key, command,
// padding), the last one marked with 0x80 in its flags. Stops at the marked entry or at the
// end of the data; a trailing partial entry is ignored. Returns false when no entry is whole.
bool ParseAcceleratorResource(const std::uint8_t* data, std::size_t size, std::vector<ACCEL>& out);

}  // namespace kv::user
