// The host locale's reading of a POSIX locale name (the LC_ALL, LC_CTYPE or LANG text) on
// arbitrary bytes: it must never crash or read past the name, and whatever it makes of the
// name, the facts keep their shapes: a four-digit lower-case hex language id, a dialling code
// of one to three digits, one of Windows's ANSI code pages.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/host_locale.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool AllOf(const std::optional<std::string>& text, std::size_t minSize, std::size_t maxSize,
           std::string_view alphabet) {
  if (!text) return true;
  return text->size() >= minSize && text->size() <= maxSize &&
         std::all_of(text->begin(), text->end(),
                     [&](char c) { return alphabet.find(c) != std::string_view::npos; });
}

constexpr std::uint32_t kAnsiCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                            1252, 1253, 1254, 1255, 1256, 1257, 1258};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly sized, so that ASan sees any read past the name.
  const std::vector<char> name(data, data + size);
  const kv::LocaleFacts facts =
      kv::host::LocaleFactsFor(std::string_view(name.data(), name.size()));
  Require(AllOf(facts.languageId, 4, 4, "0123456789abcdef"));
  Require(AllOf(facts.countryCode, 1, 3, "0123456789"));
  Require(std::find(std::begin(kAnsiCodePages), std::end(kAnsiCodePages), facts.ansiCodePage) !=
          std::end(kAnsiCodePages));
  return 0;
}
