#include "gdi/font_matcher.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace kv::gdi {

namespace {

// fontconfig sorts every installed font; the right one is near the top when it exists at all.
constexpr int kCandidates = 24;

bool IsBold(FaceRole role) {
  return role == kBoldFace || role == kNarrowBoldFace;
}
bool IsNarrow(FaceRole role) {
  return role == kNarrowFace || role == kNarrowBoldFace;
}

// --- fontconfig ------------------------------------------------------------------------

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, FcPatternDeleter>;

const FcChar8* Fc(const char* text) {
  return reinterpret_cast<const FcChar8*>(text);
}

int IntegerOf(const FcPattern* font, const char* property, int otherwise) {
  int value = otherwise;
  FcPatternGetInteger(font, property, 0, &value);
  return value;
}

bool CharsetCoversCzech(const FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  return std::all_of(kCzechLetters.begin(), kCzechLetters.end(),
                     [&](char32_t c) { return FcCharSetHasChar(charset, c) == FcTrue; });
}

// DejaVu Sans Condensed is semi-condensed in fontconfig's scale; asking for that keeps it
// ahead of narrower cuts (Liberation Sans Narrow) whose cell differs.
int WidthOf(FaceRole role) {
  return IsNarrow(role) ? FC_WIDTH_SEMICONDENSED : FC_WIDTH_NORMAL;
}

bool WidthFits(int width, FaceRole role) {
  return IsNarrow(role) ? width >= FC_WIDTH_CONDENSED && width <= FC_WIDTH_SEMICONDENSED
                        : width == FC_WIDTH_NORMAL;
}

bool HasWantedStyle(const FcPattern* font, FaceRole role) {
  int weight = IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
  bool weightFits = IsBold(role) ? weight >= FC_WEIGHT_DEMIBOLD
                                 : weight >= FC_WEIGHT_BOOK && weight <= FC_WEIGHT_MEDIUM;
  FcBool scalable = FcFalse;
  FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
  return weightFits && scalable == FcTrue &&
         IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN &&
         WidthFits(IntegerOf(font, FC_WIDTH, FC_WIDTH_NORMAL), role);
}

// fontconfig answers a family it lacks with a substitute; a named face must be that face.
bool IsOfFamily(const FcPattern* font, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, Fc(family.c_str())) == 0) return true;
  }
  return false;
}

// fontconfig's configuration, loaded at the first question (loading it reads every font's
// entry in the caches) and only then.
class Fontconfig final : public FontMatcher {
 public:
  Fontconfig() = default;
  ~Fontconfig() override {
    if (config_ != nullptr) FcConfigDestroy(config_);
  }
  Fontconfig(const Fontconfig&) = delete;
  Fontconfig& operator=(const Fontconfig&) = delete;

  std::optional<FontFile> Match(const std::string& family, bool exact, FaceRole role) override {
    FcConfig* config = Config();
    if (config == nullptr) return std::nullopt;
    Pattern pattern = Request(config, family, role);
    if (!pattern) return std::nullopt;
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FcFontSetDeleter> sorted(
        FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) return std::nullopt;
    int count = std::min(sorted->nfont, kCandidates);
    for (int i = 0; i < count; ++i) {
      const FcPattern* font = sorted->fonts[i];
      FcChar8* file = nullptr;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      if (!HasWantedStyle(font, role) || !CharsetCoversCzech(font)) continue;
      if (exact && !IsOfFamily(font, family)) continue;
      return FontFile{reinterpret_cast<const char*>(file), IntegerOf(font, FC_INDEX, 0)};
    }
    return std::nullopt;
  }

 private:
  FcConfig* Config() {
    if (!loaded_) config_ = FcInitLoadConfigAndFonts();
    loaded_ = true;
    return config_;
  }

  static Pattern Request(FcConfig* config, const std::string& family, FaceRole role) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return pattern;
    FcPatternAddString(pattern.get(), FC_FAMILY, Fc(family.c_str()));
    if (FcLangSet* langs = FcLangSetCreate()) {
      FcLangSetAdd(langs, Fc("cs"));
      FcPatternAddLangSet(pattern.get(), FC_LANG, langs);
      FcLangSetDestroy(langs);
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        IsBold(role) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, WidthOf(role));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
  }

  bool loaded_ = false;
  FcConfig* config_ = nullptr;
};

}  // namespace

std::unique_ptr<FontMatcher> MakeFontconfigMatcher() {
  return std::make_unique<Fontconfig>();
}

}  // namespace kv::gdi
