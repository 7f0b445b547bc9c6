// Builds .res files by hand, entry by entry, for tests that need resources the program's own
// script does not have, or malformed ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::kernel::testing {

// A type or name: an ordinal, or a string.
struct ResId {
  ResId(int ordinal) : ordinal(static_cast<std::uint16_t>(ordinal)) {}
  ResId(const char16_t* text) : isString(true), text(text) {}
  bool isString = false;
  std::uint16_t ordinal = 0;
  std::u16string text;
};

class ResBuilder {
 public:
  ResBuilder() { Add(0, 0, 0, {}); }  // the leading empty entry

  // Appends an entry; returns its offset in the file.
  std::size_t Add(const ResId& type, const ResId& name, std::uint16_t language,
                  const std::vector<std::uint8_t>& data) {
    std::size_t start = bytes.size();
    U32(static_cast<std::uint32_t>(data.size()));
    U32(0);  // header size, patched below
    Id(type);
    Id(name);
    Pad();
    U32(0);       // data version
    U16(0x1030);  // memory flags: movable, pure, discardable
    U16(language);
    U32(0);  // version
    U32(0);  // characteristics
    Patch32(start + 4, static_cast<std::uint32_t>(bytes.size() - start));
    bytes.insert(bytes.end(), data.begin(), data.end());
    Pad();
    return start;
  }

  void Patch32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  // Little-endian words, for building resource data.
  static std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> words) {
    std::vector<std::uint8_t> out;
    for (std::uint16_t w : words) {
      out.push_back(static_cast<std::uint8_t>(w));
      out.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return out;
  }

  std::vector<std::uint8_t> bytes;

 private:
  void U16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Id(const ResId& id) {
    if (!id.isString) {
      U16(0xFFFF);
      U16(id.ordinal);
      return;
    }
    for (char16_t c : id.text)
      U16(c);
    U16(0);
  }
  void Pad() {
    while (bytes.size() % 4 != 0)
      bytes.push_back(0);
  }
};

}  // namespace kv::kernel::testing
