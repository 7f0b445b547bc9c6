// Dialog templates: the binary DLGTEMPLATE (and DLGTEMPLATEEX) records a resource compiler
// writes, read into plain values. The parser is a free function over bytes, so tests and the
// fuzzer drive it without a booted platform; every field is checked against the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "windows.h"

namespace kv::user {

// A class, menu or text field: absent, an ordinal (0xFFFF then a word), or a string.
struct TemplateName {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string text;
};

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  int id = 0;
  TemplateName windowClass;  // ordinals are the predefined class atoms (0x80 BUTTON, ...)
  TemplateName text;         // an ordinal names a resource (the icon of SS_ICON)
  std::span<const std::uint8_t> creationData;
};

struct DialogTemplate {
  bool extended = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  TemplateName menu;
  TemplateName windowClass;
  std::u16string title;
  bool hasFont = false;  // DS_SETFONT
  WORD pointSize = 0;
  WORD weight = 0;
  bool italic = false;
  std::u16string faceName;
  std::vector<DialogItemTemplate> items;
};

// Null when the bytes do not hold a whole template: a header, string or item that runs past
// the end, more items announced than the bytes hold, or an unknown extended version.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes);

// The predefined class an item's class ordinal names ("BUTTON" for 0x80, ...); empty when
// the ordinal is not one of them.
std::u16string PredefinedClassName(WORD atom);

}  // namespace kv::user
