// Feeds bytes to the MENU resource parser as LoadMenuW would, and reads every text's mnemonic
// the way the menu loop does; a parsed tree must keep to the parser's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "user/menus.h"

namespace {

std::size_t Walk(const std::vector<kv::user::MenuTemplateItem>& items, int depth) {
  if (!items.empty() && depth > kv::user::kMaxMenuDepth) std::abort();
  std::size_t count = items.size();
  for (const kv::user::MenuTemplateItem& item : items) {
    kv::user::MenuMnemonic(item.text);
    if ((item.flags & MF_POPUP) == 0 && !item.children.empty()) std::abort();
    count += Walk(item.children, depth + 1);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<kv::user::MenuTemplateItem> items;
  if (!kv::user::ParseMenuTemplate(std::span<const std::uint8_t>(data, size), items)) {
    if (!items.empty()) std::abort();
    return 0;
  }
  if (Walk(items, 0) > kv::user::kMaxMenuItems) std::abort();
  return 0;
}
