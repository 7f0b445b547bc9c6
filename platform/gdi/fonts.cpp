#include "gdi/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace kv::gdi {

namespace {

// The program shows Czech texts; a face without any of these would print boxes in them.
constexpr std::u32string_view kCzechLetters = U"ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽáčďéěíňóřšťúůýž";

// Where Debian puts DejaVu, for a fontconfig that finds nothing suitable.
constexpr const char* kFallbackRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFallbackBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kFallbackCondensed =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
constexpr const char* kFallbackCondensedBold =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

constexpr int kMaxEm = 256;
// fontconfig sorts every installed font; the right one is near the top when it exists at all.
constexpr int kCandidates = 24;

// Shape of a sans face without a font file (DejaVu-like proportions), in 1/1000 em.
constexpr int kNominalAscent = 930;
constexpr int kNominalDescent = 240;
constexpr int kNominalAdvance = 560;

// Which of the sans faces is wanted.
struct Style {
  bool bold = false;
  bool condensed = false;
  // DejaVu Sans Condensed is semi-condensed in fontconfig's scale; asking for that keeps it
  // ahead of narrower cuts (Liberation Sans Narrow) whose cell differs.
  int Width() const { return condensed ? FC_WIDTH_SEMICONDENSED : FC_WIDTH_NORMAL; }
  bool WidthFits(int width) const {
    return condensed ? width >= FC_WIDTH_CONDENSED && width <= FC_WIDTH_SEMICONDENSED
                     : width == FC_WIDTH_NORMAL;
  }
  const char* Fallback() const {
    if (condensed) return bold ? kFallbackCondensedBold : kFallbackCondensed;
    return bold ? kFallbackBold : kFallbackRegular;
  }
};

struct FontFile {
  std::string path;
  int index = 0;
};

struct FcConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

int CeilPixels(FT_Pos value) {
  return static_cast<int>((value + 63) >> 6);
}
int RoundPixels(FT_Pos value) {
  return static_cast<int>((value + 32) >> 6);
}

// The cell above and below the baseline as Windows sizes it: the face's Windows ascent and
// descent (the horizontal header's where there is no OS/2 table) scaled to the size and each
// rounded to the nearest pixel. FreeType's own size metrics round both outwards, which makes
// the cell, and every dialog unit derived from it, a pixel taller than on the device.
std::pair<int, int> CellOf(FT_Face face, const FT_Size_Metrics& m) {
  FT_Long ascent = face->ascender;
  FT_Long descent = -face->descender;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  return {RoundPixels(FT_MulFix(ascent, m.y_scale)), RoundPixels(FT_MulFix(descent, m.y_scale))};
}

bool CharsetCoversCzech(const FcPattern* font) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  return std::all_of(kCzechLetters.begin(), kCzechLetters.end(),
                     [&](char32_t c) { return FcCharSetHasChar(charset, c) == FcTrue; });
}

bool FaceCoversCzech(FT_Face face) {
  return std::all_of(kCzechLetters.begin(), kCzechLetters.end(),
                     [&](char32_t c) { return FT_Get_Char_Index(face, c) != 0; });
}

int IntegerOf(const FcPattern* font, const char* property, int otherwise) {
  int value = otherwise;
  FcPatternGetInteger(font, property, 0, &value);
  return value;
}

bool HasWantedStyle(const FcPattern* font, Style style) {
  int weight = IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
  bool weightFits = style.bold ? weight >= FC_WEIGHT_DEMIBOLD
                               : weight >= FC_WEIGHT_BOOK && weight <= FC_WEIGHT_MEDIUM;
  FcBool scalable = FcFalse;
  FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
  return weightFits && scalable == FcTrue &&
         IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN &&
         style.WidthFits(IntegerOf(font, FC_WIDTH, FC_WIDTH_NORMAL));
}

std::unique_ptr<FcPattern, FcPatternDeleter> SansRequest(FcConfig* config, Style style) {
  std::unique_ptr<FcPattern, FcPatternDeleter> pattern(FcPatternCreate());
  if (!pattern) return pattern;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  if (FcLangSet* langs = FcLangSetCreate()) {
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("cs"));
    FcPatternAddLangSet(pattern.get(), FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern.get(), FC_WIDTH, style.Width());
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

using Config = std::unique_ptr<FcConfig, FcConfigDeleter>;

std::optional<FontFile> MatchSans(FcConfig* config, Style style) {
  if (config == nullptr) return std::nullopt;
  auto pattern = SansRequest(config, style);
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
    if (!HasWantedStyle(font, style) || !CharsetCoversCzech(font)) continue;
    return FontFile{reinterpret_cast<const char*>(file), IntegerOf(font, FC_INDEX, 0)};
  }
  return std::nullopt;
}

std::unique_ptr<FontFace> OpenCzechFace(FT_Library library, const FontFile& file) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
  auto owned = std::make_unique<FontFace>(face);
  if (!FT_IS_SCALABLE(face) || !FaceCoversCzech(face)) return nullptr;
  return owned;
}

// config is the fontconfig configuration, loaded once for both weights (loading it reads every
// font's entry in the caches); null when it could not be loaded.
std::unique_ptr<FontFace> FindFace(FT_Library library, FcConfig* config, Style style) {
  if (auto file = MatchSans(config, style)) {
    if (auto face = OpenCzechFace(library, *file)) return face;
  }
  return OpenCzechFace(library, FontFile{style.Fallback(), 0});
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Copies a FreeType bitmap into a top-to-bottom coverage map, whichever way its rows run.
void CopyCoverage(const FT_Bitmap& bitmap, Glyph& glyph) {
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
  int step = std::abs(bitmap.pitch);
  for (int row = 0; row < glyph.rows; ++row) {
    int stored = bitmap.pitch >= 0 ? row : glyph.rows - 1 - row;
    const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(stored) * step;
    std::copy_n(src, glyph.width,
                glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
  }
}

}  // namespace

SizedFont::SizedFont(FontFace* face, FontKey key, bool embolden)
    : face_(face), key_(key), embolden_(embolden), direct_(kDirectRange) {
  if (face_ != nullptr &&
      (FT_New_Size(face_->get(), &size_) != 0 || FT_Activate_Size(size_) != 0 ||
       FT_Set_Pixel_Sizes(face_->get(), 0, static_cast<FT_UInt>(key.em)) != 0)) {
    face_ = nullptr;
  }
  if (face_ != nullptr) {
    const FT_Size_Metrics& m = size_->metrics;
    std::tie(metrics_.ascent, metrics_.descent) = CellOf(face_->get(), m);
    metrics_.maxCharWidth = CeilPixels(m.max_advance);
  } else {
    metrics_.ascent = (key.em * kNominalAscent + 999) / 1000;
    metrics_.descent = (key.em * kNominalDescent + 999) / 1000;
    metrics_.maxCharWidth = (key.em * kNominalAdvance + 999) / 1000 * 2;
  }
  metrics_.height = metrics_.ascent + metrics_.descent;
  metrics_.internalLeading = std::max(0, metrics_.height - key.em);
  metrics_.aveCharWidth = Advance(U'x');
}

const Glyph& SizedFont::GlyphFor(char32_t codePoint) {
  if (codePoint < kDirectRange) {
    auto& slot = direct_[codePoint];
    if (!slot) slot = std::make_unique<Glyph>(Render(codePoint));
    return *slot;
  }
  auto found = others_.find(codePoint);
  if (found != others_.end()) return found->second;
  return others_.emplace(codePoint, Render(codePoint)).first->second;
}

Glyph SizedFont::Nominal(char32_t codePoint) const {
  Glyph glyph;
  if (!IsControl(codePoint)) glyph.advance = std::max(1, key_.em * kNominalAdvance / 1000);
  return glyph;
}

Glyph SizedFont::Render(char32_t codePoint) {
  if (IsControl(codePoint)) return {};
  if (face_ == nullptr) return Nominal(codePoint);
  FT_Face face = face_->get();
  FT_Activate_Size(size_);
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), FT_LOAD_TARGET_LIGHT) != 0) {
    return Nominal(codePoint);
  }
  FT_GlyphSlot slot = face->glyph;
  if (embolden_) FT_GlyphSlot_Embolden(slot);
  Glyph glyph;
  glyph.advance = RoundPixels(slot->advance.x);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  CopyCoverage(slot->bitmap, glyph);
  return glyph;
}

FontEngine::FontEngine() = default;

FontEngine::~FontEngine() {
  sized_.clear();
  condensedBold_.reset();
  condensed_.reset();
  bold_.reset();
  regular_.reset();
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

void FontEngine::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return;
  }
  const Config config(FcInitLoadConfigAndFonts());
  regular_ = FindFace(library_, config.get(), {.bold = false});
  if (regular_) bold_ = FindFace(library_, config.get(), {.bold = true});
  condensed_ = FindFace(library_, config.get(), {.bold = false, .condensed = true});
  if (condensed_)
    condensedBold_ = FindFace(library_, config.get(), {.bold = true, .condensed = true});
}

int FontEngine::EmForHeight(long lfHeight) {
  if (lfHeight == 0) return kSystemFontEm;
  long long height = lfHeight;
  if (height < 0) return static_cast<int>(std::clamp(-height, 1LL, static_cast<long long>(kMaxEm)));
  // A cell height: scale by the face's em share of ascender + descender.
  Load();
  double emPerCell = static_cast<double>(kNominalAscent + kNominalDescent) / 1000.0;
  if (regular_) {
    FT_Face face = regular_->get();
    int cell = face->ascender - face->descender;
    if (cell > 0) emPerCell = static_cast<double>(cell) / face->units_per_EM;
  }
  long long em = std::llround(static_cast<double>(std::min(height, 4LL * kMaxEm)) / emPerCell);
  return static_cast<int>(std::clamp(em, 1LL, static_cast<long long>(kMaxEm)));
}

SizedFont& FontEngine::Sized(FontKey key) {
  Load();
  key.em = std::clamp(key.em, 1, kMaxEm);
  auto found = sized_.find(key);
  if (found != sized_.end()) return *found->second;
  FontFace* upright = key.condensed && condensed_ ? condensed_.get() : regular_.get();
  FontFace* bold = key.condensed && condensed_ ? condensedBold_.get() : bold_.get();
  FontFace* face = key.bold && bold != nullptr ? bold : upright;
  bool embolden = key.bold && bold == nullptr && upright != nullptr;
  auto sized = std::make_unique<SizedFont>(face, key, embolden);
  return *sized_.emplace(key, std::move(sized)).first->second;
}

}  // namespace kv::gdi
