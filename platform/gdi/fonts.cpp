#include "gdi/fonts.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace kv::gdi {

namespace {

constexpr int kMaxEm = 256;

// Shape of a sans face without a font file (DejaVu-like proportions), in 1/1000 em.
constexpr int kNominalAscent = 930;
constexpr int kNominalDescent = 240;
constexpr int kNominalAdvance = 560;

int CeilPixels(FT_Pos value) {
  return static_cast<int>((value + 63) >> 6);
}
int RoundPixels(FT_Pos value) {
  return static_cast<int>((value + 32) >> 6);
}

// The cell above and below the baseline in font units as Windows takes it: the face's Windows
// ascent and descent, or the horizontal header's where there is no OS/2 table.
std::pair<FT_Long, FT_Long> CellUnits(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0)
    return {os2->usWinAscent, os2->usWinDescent};
  return {face->ascender, -face->descender};
}

// The cell scaled to the size, each part rounded to the nearest pixel. FreeType's own size
// metrics round both outwards, which makes the cell, and every dialog unit derived from it, a
// pixel taller than on the device.
std::pair<int, int> CellOf(FT_Face face, const FT_Size_Metrics& m) {
  const auto [ascent, descent] = CellUnits(face);
  return {RoundPixels(FT_MulFix(ascent, m.y_scale)), RoundPixels(FT_MulFix(descent, m.y_scale))};
}

bool FaceCoversCzech(FT_Face face) {
  return std::all_of(kCzechLetters.begin(), kCzechLetters.end(),
                     [&](char32_t c) { return FT_Get_Char_Index(face, c) != 0; });
}

std::unique_ptr<FontFace> OpenCzechFace(FT_Library library, const FontFile& file) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
  auto owned = std::make_unique<FontFace>(face);
  if (!FT_IS_SCALABLE(face) || !FaceCoversCzech(face)) return nullptr;
  return owned;
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The coverage of a pixel in a row of a FreeType bitmap: grey levels as they are, and the
// 1-bit pixels of a face's own hand-tuned strikes (Tahoma has them for the small sizes) as
// fully in or out.
std::uint8_t CoverageAt(const FT_Bitmap& bitmap, const unsigned char* row, int x) {
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return row[x];
  return (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
}

// Copies a FreeType bitmap into a top-to-bottom coverage map, whichever way its rows run.
void CopyCoverage(const FT_Bitmap& bitmap, Glyph& glyph) {
  if ((bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) ||
      bitmap.buffer == nullptr)
    return;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
  int step = std::abs(bitmap.pitch);
  for (int row = 0; row < glyph.rows; ++row) {
    int stored = bitmap.pitch >= 0 ? row : glyph.rows - 1 - row;
    const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(stored) * step;
    std::uint8_t* out = glyph.coverage.data() + static_cast<std::ptrdiff_t>(row) * glyph.width;
    for (int x = 0; x < glyph.width; ++x)
      out[x] = CoverageAt(bitmap, src, x);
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

FontEngine::FontEngine(FontSources sources) : sources_(std::move(sources)) {}

FontEngine::~FontEngine() {
  sized_.clear();
  for (auto& face : faces_)
    face.reset();
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

void FontEngine::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return;
  }
  if (auto remembered = RecallFaceFiles(sources_); remembered && Open(*remembered)) return;
  Open(SearchFaceFiles(
      sources_, [this](const FontFile& file) { return OpenCzechFace(library_, file) != nullptr; }));
}

bool FontEngine::Open(const FaceFiles& files) {
  files_ = files;
  opened_ = {};
  if (files_[kRegularFace].path.empty() || Face(kRegularFace) != nullptr) return true;
  files_ = {};
  return false;
}

FontFace* FontEngine::Face(FaceRole role) {
  if (!opened_[role]) {
    opened_[role] = true;
    if (!files_[role].path.empty()) faces_[role] = OpenCzechFace(library_, files_[role]);
  }
  return faces_[role].get();
}

int FontEngine::EmForHeight(long lfHeight) {
  if (lfHeight == 0) return kSystemFontEm;
  long long height = lfHeight;
  if (height < 0) return static_cast<int>(std::clamp(-height, 1LL, static_cast<long long>(kMaxEm)));
  // A cell height: scale by the face's em share of its cell.
  Load();
  double emPerCell = static_cast<double>(kNominalAscent + kNominalDescent) / 1000.0;
  if (FontFace* regular = Face(kRegularFace)) {
    FT_Face face = regular->get();
    const auto [ascent, descent] = CellUnits(face);
    if (ascent + descent > 0 && face->units_per_EM > 0)
      emPerCell = static_cast<double>(ascent + descent) / face->units_per_EM;
  }
  long long em = std::llround(static_cast<double>(std::min(height, 4LL * kMaxEm)) / emPerCell);
  return static_cast<int>(std::clamp(em, 1LL, static_cast<long long>(kMaxEm)));
}

SizedFont& FontEngine::Sized(FontKey key) {
  Load();
  key.em = std::clamp(key.em, 1, kMaxEm);
  auto found = sized_.find(key);
  if (found != sized_.end()) return *found->second;
  const bool narrow = key.condensed && Face(kNarrowFace) != nullptr;
  FontFace* upright = Face(narrow ? kNarrowFace : kRegularFace);
  FontFace* bold = key.bold ? Face(narrow ? kNarrowBoldFace : kBoldFace) : nullptr;
  FontFace* face = bold != nullptr ? bold : upright;
  bool embolden = key.bold && bold == nullptr && upright != nullptr;
  auto sized = std::make_unique<SizedFont>(face, key, embolden);
  return *sized_.emplace(key, std::move(sized)).first->second;
}

}  // namespace kv::gdi
