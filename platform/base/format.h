// The pattern reader behind StringCchPrintfW (strsafe.h): how one conversion of a printf-style
// pattern is read. The formatting itself is kv::FormatCore, declared with the public template.
#pragma once

#include <cstddef>
#include <optional>

namespace kv {

// The operand width a length modifier asks for. CE's long is 32 bits, so "l" changes nothing;
// only "ll" and "I64" reach 64.
enum class FormatLength : unsigned char { Default, Long, LongLong };

struct FormatSpec {
  bool leftAlign = false;
  bool zeroPad = false;
  std::size_t width = 0;
  std::optional<std::size_t> precision;
  FormatLength length = FormatLength::Default;
  // The conversion letter, or 0 when the pattern ends inside the conversion.
  char16_t letter = 0;
  // Code units read, from the '%' through the letter (without a terminator it stops short).
  std::size_t size = 0;
};

// Reads the conversion that starts at percent[0] == '%'. Never reads past the terminator;
// width and precision saturate instead of overflowing.
FormatSpec ParseFormatSpec(const char16_t* percent);

}  // namespace kv
