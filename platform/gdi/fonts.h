// Fonts: a sans family that covers Czech (font_files.h says which), rasterised by FreeType
// into coverage maps, anti-aliased or from a face's own 1-bit strikes. Each (pixel size,
// weight) gets its own metrics and glyph cache, because text drawing runs on every paint.
// Without any usable font file, text draws nothing but still measures with plausible nominal
// metrics.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gdi/font_files.h"

namespace kv::gdi {

// The system font: 11-pixel characters (lfHeight -11), which is what an 8-point UI font is on
// a 96-dpi handheld screen; it stays legible at 640 x 240 and fits list rows of 13-14 pixels.
constexpr int kSystemFontEm = 11;

struct FontKey {
  int em = kSystemFontEm;  // character height in pixels
  bool bold = false;
  bool condensed = false;  // the narrow sans, where one is installed
  bool operator<(const FontKey& o) const {
    return std::tie(em, bold, condensed) < std::tie(o.em, o.bold, o.condensed);
  }
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int height = 0;  // ascent + descent: the text cell and line height
  int internalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};

// A rendered glyph: coverage 0-255, rows top to bottom, placed relative to the pen position on
// the baseline.
struct Glyph {
  int left = 0;  // from the pen position to the first column
  int top = 0;   // from the baseline up to the first row
  int width = 0;
  int rows = 0;
  int advance = 0;
  std::vector<std::uint8_t> coverage;
};

// A font file opened by FreeType.
class FontFace {
 public:
  explicit FontFace(FT_Face face) : face_(face) {}
  ~FontFace() { FT_Done_Face(face_); }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Face face_;
};

// One size and weight of the family, with its glyph cache.
class SizedFont {
 public:
  // face null: no font was found, glyphs are empty with nominal advances. embolden: the bold
  // weight is made from the regular face.
  SizedFont(FontFace* face, FontKey key, bool embolden);
  SizedFont(const SizedFont&) = delete;
  SizedFont& operator=(const SizedFont&) = delete;

  const FontMetrics& metrics() const { return metrics_; }
  FontKey key() const { return key_; }
  const Glyph& GlyphFor(char32_t codePoint);
  int Advance(char32_t codePoint) { return GlyphFor(codePoint).advance; }

 private:
  Glyph Render(char32_t codePoint);
  Glyph Nominal(char32_t codePoint) const;

  // Latin, Latin-1 and Latin Extended-A (all of Czech) are looked up by index.
  static constexpr char32_t kDirectRange = 0x180;

  FontFace* face_;
  FontKey key_;
  bool embolden_;
  FT_Size size_ = nullptr;  // owned by the face, which frees its sizes with it
  FontMetrics metrics_;
  std::vector<std::unique_ptr<Glyph>> direct_;
  std::unordered_map<char32_t, Glyph> others_;
};

class FontEngine {
 public:
  explicit FontEngine(FontSources sources = {});
  ~FontEngine();
  FontEngine(const FontEngine&) = delete;
  FontEngine& operator=(const FontEngine&) = delete;

  // The character height for a LOGFONT height: negative is the character height, positive the
  // cell height, zero the system font. Held to a sane range.
  int EmForHeight(long lfHeight);
  SizedFont& Sized(FontKey key);

 private:
  void Load();
  // Takes the files to draw in, opening the regular face; false (and nothing taken) when it
  // will not do. The other faces are opened when text first needs them, so a start that draws
  // only upright text reads no other font file; one that will not open then is as if missing.
  bool Open(const FaceFiles& files);
  // The face of the role, opened at the first call; null when there is none.
  FontFace* Face(FaceRole role);

  FontSources sources_;
  bool loaded_ = false;
  FT_Library library_ = nullptr;
  // By FaceRole; a null bold is made from its upright face, a null narrow face is the regular.
  FaceFiles files_;
  std::array<bool, kFaceRoles> opened_{};
  std::array<std::unique_ptr<FontFace>, kFaceRoles> faces_;
  std::map<FontKey, std::unique_ptr<SizedFont>> sized_;
};

}  // namespace kv::gdi
