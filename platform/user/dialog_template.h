// Dialog templates: the binary DLGTEMPLATE (and DLGTEMPLATEEX) records a resource compiler
// writes, read into plain values. The parser is a free function over bytes, so tests and the
// fuzzer drive it without a booted platform; every field is checked against the bytes. The
// platform's own dialogs (the colour picker, message boxes) write theirs at run time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

constexpr WORD kButtonAtom = 0x80, kEditAtom = 0x81, kStaticAtom = 0x82;

// A control of a dialog the platform makes, shown, in its template's order.
struct TemplateItem {
  std::u16string_view className;  // a class by name; empty for the predefined one of atom
  WORD atom = 0;
  WORD id = 0;
  std::u16string_view text;
  DWORD style = 0;  // besides WS_CHILD | WS_VISIBLE
};

// A template in the binary DLGTEMPLATE layout with the dialog's style, title and font, whose
// dialog and controls have no size: the platform's dialogs place them in pixels once made.
std::vector<std::uint8_t> WriteDialogTemplate(DWORD style, std::u16string_view title,
                                              WORD pointSize, std::u16string_view face,
                                              std::span<const TemplateItem> items);

}  // namespace kv::user
