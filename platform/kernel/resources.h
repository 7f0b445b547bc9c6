// Modules and their resources. A module is a compiled resource file (.res, the 32-bit layout
// resource compilers write) that lives for the whole run, such as the one embedded in the
// executable; the table indexes it in place and hands out pointers into it, never copies.
//
// The parsers of the resource formats are free functions, so tests and fuzzers can drive them
// on raw bytes without a booted platform.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/handles.h"
#include "base/platform.h"
#include "windows.h"

namespace kv::kernel {

// A resource's type or name: an ordinal, or a string as the file spells it.
struct ResourceId {
  bool isString = false;
  WORD ordinal = 0;
  std::u16string text;
};

struct Resource {
  ResourceId type;
  ResourceId name;
  WORD language = 0;
  WORD memoryFlags = 0;
  DWORD dataVersion = 0;
  DWORD version = 0;
  DWORD characteristics = 0;
  std::span<const std::uint8_t> data;  // inside the module's bytes
};

enum class ResFileStatus {
  Whole,              // every entry was well formed
  StoppedAtBadEntry,  // entries before the first malformed one were kept
  NotResFile,         // no leading empty entry: not a 32-bit .res
};

// Appends the entries of a .res file to out, skipping its leading empty entry. Every header and
// data range is checked against the bytes; parsing stops at the first entry that does not fit.
ResFileStatus ParseResFile(std::span<const std::uint8_t> bytes, std::vector<Resource>& out);

// The string at index (0-15) of an RT_STRING block (16 strings, each a length word and that
// many UTF-16 units, not terminated), as raw bytes. Empty when the string is empty or the block
// is too short to hold it: both mean the string is not there.
std::span<const std::uint8_t> StringInBlock(std::span<const std::uint8_t> block, unsigned index);

// One image of an RT_GROUP_ICON directory.
struct GroupIconEntry {
  int width = 0;  // pixels; 0 in the file means 256
  int height = 0;
  int colours = 0;
  int planes = 0;
  int bitCount = 0;
  DWORD bytesInResource = 0;
  WORD iconId = 0;  // the RT_ICON resource holding the image
};

// Parses an RT_GROUP_ICON directory; false when it is malformed, is a cursor directory or lists
// no image.
bool ParseGroupIcon(std::span<const std::uint8_t> data, std::vector<GroupIconEntry>& out);
// Which entry to draw, from a directory ParseGroupIcon accepted (so never an empty one).
// DefaultIconEntry is LoadIconW's: the 32 x 32 one if there is one, else the largest.
std::size_t DefaultIconEntry(std::span<const GroupIconEntry> entries);
// The entry closest to cx x cy; on a tie the larger, then the one with more colours.
std::size_t ClosestIconEntry(std::span<const GroupIconEntry> entries, int cx, int cy);

inline constexpr int kDefaultIconSize = 32;  // SM_CXICON and SM_CYICON

struct Module {
  // A type or name as the index compares it: the ordinal, or the case-folded string.
  struct Key {
    bool isString = false;
    WORD ordinal = 0;
    std::u16string folded;
    bool operator<(const Key& other) const {
      return std::tie(isString, ordinal, folded) <
             std::tie(other.isString, other.ordinal, other.folded);
    }
  };

  std::span<const std::uint8_t> bytes;
  std::u16string path;
  std::vector<Resource> resources;
  // type -> name -> the entries of that resource (one per language), in file order.
  std::map<Key, std::map<Key, std::vector<std::uint32_t>>> index;
};

// The loaded modules. A null module handle means the program module everywhere.
//
// HRSRC and HGLOBAL values of a resource are computed, not allocated: the module's slot and the
// entry's position travel in the handle's slot bits, the module's generation in its generation
// bits, so a handle outlives nothing and one of an unloaded module is refused.
class ModuleTable {
 public:
  static constexpr std::uint32_t kMaxModules = 255;
  static constexpr std::uint32_t kMaxResourcesPerModule = 1u << 16;

  explicit ModuleTable(Platform& platform);
  ModuleTable(const ModuleTable&) = delete;
  ModuleTable& operator=(const ModuleTable&) = delete;

  // Indexes a .res file whose bytes outlive the table. Fails (null, ERROR_INVALID_DATA) when the
  // bytes are not a .res file; a malformed entry ends the index, keeping the entries before it.
  // Entries past kMaxResourcesPerModule are not indexed.
  HINSTANCE Load(std::span<const std::uint8_t> resBytes, std::u16string modulePath);
  bool Unload(HINSTANCE module);

  // The resource of that type and name, preferring the neutral language, then en-US, then the
  // first. type and name are ordinals (MAKEINTRESOURCE), "#123" strings meaning ordinal 123, or
  // strings compared case-insensitively. Null with the last error set when there is none.
  const Resource* Find(HINSTANCE module, LPCWSTR type, LPCWSTR name) const;
  // The data of Find's resource; empty when there is none.
  std::span<const std::uint8_t> Data(HINSTANCE module, LPCWSTR type, LPCWSTR name) const;

  // FindResourceW's handle, and the resource behind an HRSRC or an HGLOBAL of LoadResource.
  // module must be the resource's own or null; a bad pair sets ERROR_INVALID_HANDLE.
  HRSRC FindHandle(HINSTANCE module, LPCWSTR type, LPCWSTR name) const;
  HGLOBAL DataHandle(HINSTANCE module, HRSRC resource) const;
  const Resource* FromResourceHandle(HINSTANCE module, HRSRC resource) const;
  const Resource* FromDataHandle(HGLOBAL data) const;
  // The resource whose data starts at p (a LockResource pointer); null for any other pointer.
  const Resource* FromDataPointer(const void* p) const;

  HINSTANCE ProgramModule() const;                    // the first loaded, while it is loaded
  std::u16string ModulePath(HINSTANCE module) const;  // empty for a handle that is not live
  // The module whose path, or the last component of it, is name (case-insensitive).
  HINSTANCE FindByName(std::u16string_view name) const;

 private:
  struct EntryRef {
    HINSTANCE module = nullptr;
    const Module* owner = nullptr;
    std::uint32_t index = 0;
  };
  HINSTANCE Resolve(HINSTANCE module) const;
  const Module* Get(HINSTANCE module) const;
  bool FindEntry(HINSTANCE module, LPCWSTR type, LPCWSTR name, EntryRef& out) const;
  bool DecodeEntry(std::uint64_t value, HandleKind kind, EntryRef& out) const;
  bool DecodeResource(HINSTANCE module, HRSRC resource, EntryRef& out) const;
  std::uint64_t EncodeEntry(HandleKind kind, const EntryRef& ref) const;

  HandleTable<Module> modules_;
  HINSTANCE program_ = nullptr;
};

// The booted kernel's module table, or null.
ModuleTable* CurrentModules();

}  // namespace kv::kernel
