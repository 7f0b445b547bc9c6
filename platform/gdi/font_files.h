// Which font files the faces come from. The interface was laid out for a handheld's system
// font, Tahoma, so a face with its metrics comes first where the machine has one (Debian's
// fonts-wine ships a free one); otherwise fontconfig's sans covering Czech (DejaVu Sans on
// Debian) and its condensed cut for the narrow face. Asking fontconfig means loading its whole
// configuration, so the choice is remembered in a small file and taken again while the chosen
// files, the known font files and fontconfig's configuration, caches and font folders are as
// they were; fontconfig itself is loaded only for a search that asks it (font_matcher.h).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv::gdi {

// The program shows Czech texts; a face without any of these would print boxes in them.
inline constexpr std::u32string_view kCzechLetters = U"ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽáčďéěíňóřšťúůýž";

struct FontFile {
  std::string path;
  int index = 0;  // the face within a collection file
  bool operator==(const FontFile&) const = default;
};

// The faces text is drawn in. The narrow ones serve names asking for a condensed or narrow
// face (the dialogs' font); a Tahoma-metric face is narrow itself and serves as both.
enum FaceRole { kRegularFace, kBoldFace, kNarrowFace, kNarrowBoldFace, kFaceRoles };

// An empty path: no file for that role (a missing bold is made from the upright face, a
// missing narrow face stands in for by the regular one).
using FaceFiles = std::array<FontFile, kFaceRoles>;

struct FontSources {
  // The Tahoma-metric face's files, where Debian's fonts-wine installs them; empty: none.
  std::string metricRegular = "/usr/share/wine/fonts/tahoma.ttf";
  std::string metricBold = "/usr/share/wine/fonts/tahomabd.ttf";
  // The face's family, asked of fontconfig when those files are missing; empty: not asked.
  std::string metricFamily = "Tahoma";
  // The file the choice is remembered in; empty: every start searches.
  std::string memory;
  // The folder of the font matcher module (font_matcher.h); empty: none, and a search tries
  // only the known files of the Tahoma-metric face and of DejaVu.
  std::string modules = {};
};

// Whether a file is a usable face: it opens as a scalable face covering Czech.
using FaceCheck = std::function<bool(const FontFile&)>;

// The remembered choice, when the memory holds one made under today's files and
// configuration; nullopt otherwise (no memory, a foreign or damaged file, something changed).
std::optional<FaceFiles> RecallFaceFiles(const FontSources& sources);

// Searches for the faces, checking each candidate with usable, and remembers what it found
// (best effort: a memory that cannot be written is simply not there next time).
FaceFiles SearchFaceFiles(const FontSources& sources, const FaceCheck& usable);

}  // namespace kv::gdi
