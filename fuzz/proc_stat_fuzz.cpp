// The parsers of a process's /proc files on arbitrary bytes: the stat line and the target of
// the executable link. Neither may crash or read past the text, and the names they give back
// must be pieces of the text itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/host_processes.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool Within(std::string_view piece, std::string_view text) {
  return piece.empty() ||
         (piece.data() >= text.data() && piece.data() + piece.size() <= text.data() + text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exactly sized copy, so that ASan sees any read past the end.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view text = bytes;
  if (const auto stat = kv::host::ParseProcStat(text)) {
    // The name sits between a '(' and a ')' of the text.
    const std::string_view name = stat->name;
    Require(name.data() > text.data() && name.data() + name.size() < text.data() + text.size());
    Require(name.data()[-1] == '(' && name.data()[name.size()] == ')');
  }
  const std::string_view name = kv::host::ExecutableName(text);
  Require(Within(name, text) && name.find('/') == std::string_view::npos);
  return 0;
}
