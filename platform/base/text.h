// Conversions between the API's UTF-16 text and the host's UTF-8. Ill-formed input is
// replaced, never trusted.
#pragma once

#include <string>
#include <string_view>

namespace kv {

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);
// Length of a zero-terminated wide string, reading at most limit characters.
std::size_t BoundedLength(const char16_t* s, std::size_t limit);
// Case-insensitive comparison of wide strings (simple case folding), as CE file and
// class names compare.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string FoldCase(std::u16string_view s);

}  // namespace kv
