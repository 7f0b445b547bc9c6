// The font matcher module's entry: fontconfig's answers (font_matcher.h).
#include "gdi/font_matcher.h"

extern "C" [[gnu::visibility("default")]] kv::gdi::FontMatcher* kv_open_font_matcher() {
  static_assert(std::is_same_v<decltype(kv_open_font_matcher), kv::gdi::OpenFontMatcherFunction>);
  return kv::gdi::MakeFontconfigMatcher().release();
}
