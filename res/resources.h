// The program's compiled resources (kestrovan.rc as a .res file), embedded in the executable.
#pragma once

#include <cstdint>
#include <span>

namespace kv {

// The whole .res file; its bytes live as long as the program.
std::span<const std::uint8_t> ProgramResources();

}  // namespace kv
