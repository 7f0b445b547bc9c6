// Feeds bytes to the dialog template parser as DialogBoxIndirectParamW would: every field it
// gives back must lie inside the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "user/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  std::optional<kv::user::DialogTemplate> t = kv::user::ParseDialogTemplate(bytes);
  if (!t) return 0;
  // Each item takes at least 24 bytes, so the count can never exceed what the bytes hold.
  if (t->items.size() * 24 > size) std::abort();
  for (const kv::user::DialogItemTemplate& item : t->items) {
    const std::uint8_t* begin = item.creationData.data();
    if (!item.creationData.empty() &&
        (begin < data || begin + item.creationData.size() > data + size))
      std::abort();
    kv::user::PredefinedClassName(item.windowClass.ordinal);
  }
  return 0;
}
