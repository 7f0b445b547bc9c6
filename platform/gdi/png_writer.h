// Screenshots as PNG files, written for speed: a screen of at most 256 colours (the device's
// own, nearly always) goes as a palette of as few bits a pixel as its colours need, anything
// else as 8-bit RGB; unfiltered rows and zlib's fastest level. The pixels read back the same
// either way.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kv::gdi {

// pixels: width × height, 0x00RRGGBB, row by row. On failure nothing is left at path and
// *error (if given) names the path and why.
bool WritePngFile(const std::string& path, std::span<const std::uint32_t> pixels, int width,
                  int height, std::string* error);

}  // namespace kv::gdi
