// fontconfig's answer to which file holds a face. Asking it loads libfontconfig and its whole
// configuration, which only a search for the faces needs (font_files.h: a start that recalls
// its choice, or finds the Tahoma-metric face at its known place, never asks), so the matcher
// lives in a module of its own, kestrovan-fontconfig.so in the executable's font module
// folder, loaded at the first question.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gdi/font_files.h"

namespace kv::gdi {

class FontMatcher {
 public:
  virtual ~FontMatcher() = default;
  // The best face of the family for the role that covers Czech; exact: only that family will
  // do, not a substitute fontconfig offers for it.
  virtual std::optional<FontFile> Match(const std::string& family, bool exact, FaceRole role) = 0;
};

// The matcher over the machine's fontconfig configuration, loaded at its first question.
std::unique_ptr<FontMatcher> MakeFontconfigMatcher();

// The module's one entry is kOpenFontMatcherSymbol, of the type OpenFontMatcherFunction; the
// caller owns the matcher.
using OpenFontMatcherFunction = FontMatcher*();
inline constexpr char kFontMatcherModuleFile[] = "kestrovan-fontconfig.so";
inline constexpr char kOpenFontMatcherSymbol[] = "kv_open_font_matcher";

}  // namespace kv::gdi
