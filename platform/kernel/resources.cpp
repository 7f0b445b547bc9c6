#include "kernel/resources.h"

#include <algorithm>
#include <tuple>

#include "base/text.h"
#include "kernel/kernel.h"

namespace kv::kernel {

namespace {

// Reads little-endian fields from a byte range; every read is checked against its end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Word(WORD& out) {
    if (bytes_.size() - pos_ < 2) return false;
    out = static_cast<WORD>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool Dword(DWORD& out) {
    WORD lo = 0, hi = 0;
    if (bytes_.size() - pos_ < 4) return false;
    Word(lo);
    Word(hi);
    out = static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
    return true;
  }
  bool Byte(BYTE& out) {
    if (pos_ >= bytes_.size()) return false;
    out = bytes_[pos_++];
    return true;
  }
  bool AlignTo4() {
    std::size_t aligned = (pos_ + 3) & ~std::size_t{3};
    if (aligned > bytes_.size()) return false;
    pos_ = aligned;
    return true;
  }
  std::size_t pos() const { return pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// DataSize and HeaderSize, then the smallest type and name (two ordinals), then the fixed tail.
constexpr std::size_t kMinHeaderSize = 32;
constexpr WORD kOrdinalMark = 0xFFFF;
// Longest string name a caller may look up; longer ones cannot be in a module anyway.
constexpr std::size_t kMaxLookupName = 4096;
constexpr WORD kLangEnglishUs = 0x0409;
constexpr std::uint32_t kEntryBits = 16;

bool ReadId(Reader& r, ResourceId& id) {
  WORD unit = 0;
  if (!r.Word(unit)) return false;
  if (unit == kOrdinalMark) return r.Word(id.ordinal);
  id.isString = true;
  while (unit != 0) {
    id.text.push_back(static_cast<char16_t>(unit));
    if (!r.Word(unit)) return false;  // no terminator inside the header
  }
  return true;
}

// Parses the entry at offset; on success sets next to where the following entry starts.
bool ParseEntry(std::span<const std::uint8_t> bytes, std::size_t offset, Resource& out,
                std::size_t& next) {
  Reader sizes(bytes.subspan(offset));
  DWORD dataSize = 0, headerSize = 0;
  if (!sizes.Dword(dataSize) || !sizes.Dword(headerSize)) return false;
  std::size_t left = bytes.size() - offset;
  if (headerSize < kMinHeaderSize || headerSize % 4 != 0 || headerSize > left) return false;
  if (dataSize > left - headerSize) return false;

  Reader header(bytes.subspan(offset + 8, headerSize - 8));
  if (!ReadId(header, out.type) || !ReadId(header, out.name)) return false;
  // The fixed tail starts DWORD-aligned (the header, like the entry, starts aligned).
  if (!header.AlignTo4()) return false;
  if (!header.Dword(out.dataVersion) || !header.Word(out.memoryFlags) ||
      !header.Word(out.language) || !header.Dword(out.version) ||
      !header.Dword(out.characteristics))
    return false;

  std::size_t dataStart = offset + headerSize;
  out.data = bytes.subspan(dataStart, dataSize);
  next = std::min(bytes.size(), (dataStart + dataSize + 3) & ~std::size_t{3});
  return true;
}

bool IsEmptyMarker(const Resource& r) {
  return r.data.empty() && !r.type.isString && r.type.ordinal == 0 && !r.name.isString &&
         r.name.ordinal == 0;
}

Module::Key KeyOf(const ResourceId& id) {
  if (!id.isString) return {false, id.ordinal, {}};
  return {true, 0, FoldCase(id.text)};
}

// "#123" names ordinal 123, as resource compilers and the loaders treat it.
bool ParseOrdinalString(std::u16string_view s, WORD& ordinal) {
  if (s.size() < 2 || s.size() > 6 || s[0] != u'#') return false;
  std::uint32_t value = 0;
  for (char16_t c : s.substr(1)) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  if (value > 0xFFFF) return false;
  ordinal = static_cast<WORD>(value);
  return true;
}

bool KeyOfArgument(LPCWSTR arg, Module::Key& key) {
  if (IS_INTRESOURCE(arg)) {
    key = {false, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(arg)), {}};
    return true;
  }
  std::size_t length = BoundedLength(arg, kMaxLookupName + 1);
  if (length > kMaxLookupName) return false;
  std::u16string_view s(arg, length);
  WORD ordinal = 0;
  if (ParseOrdinalString(s, ordinal)) {
    key = {false, ordinal, {}};
  } else {
    key = {true, 0, FoldCase(s)};
  }
  return true;
}

bool IsNeutral(WORD language) {
  return (language & 0x3FF) == 0;
}

std::uint32_t PreferredLanguage(const Module& m, const std::vector<std::uint32_t>& entries) {
  auto language = [&](std::uint32_t i) { return m.resources[i].language; };
  auto neutral = std::find_if(entries.begin(), entries.end(),
                              [&](std::uint32_t i) { return IsNeutral(language(i)); });
  if (neutral != entries.end()) return *neutral;
  auto english = std::find_if(entries.begin(), entries.end(),
                              [&](std::uint32_t i) { return language(i) == kLangEnglishUs; });
  return english != entries.end() ? *english : entries.front();
}

// The entry with the smallest rank; the first of equal ones.
template <class RankFn>
std::size_t BestEntry(std::span<const GroupIconEntry> entries, RankFn rank) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (rank(entries[i]) < rank(entries[best])) best = i;
  }
  return best;
}

std::u16string_view LastComponent(std::u16string_view path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

ResFileStatus ParseResFile(std::span<const std::uint8_t> bytes, std::vector<Resource>& out) {
  Resource marker;
  std::size_t offset = 0;
  if (!ParseEntry(bytes, 0, marker, offset) || !IsEmptyMarker(marker))
    return ResFileStatus::NotResFile;
  while (offset < bytes.size()) {
    Resource entry;
    if (!ParseEntry(bytes, offset, entry, offset)) return ResFileStatus::StoppedAtBadEntry;
    out.push_back(std::move(entry));
  }
  return ResFileStatus::Whole;
}

std::span<const std::uint8_t> StringInBlock(std::span<const std::uint8_t> block, unsigned index) {
  std::size_t pos = 0;
  for (unsigned i = 0; i <= index; ++i) {
    if (block.size() - pos < 2) return {};
    std::size_t bytes = 2 * static_cast<std::size_t>(block[pos] | (block[pos + 1] << 8));
    pos += 2;
    if (block.size() - pos < bytes) return {};
    if (i == index) return block.subspan(pos, bytes);
    pos += bytes;
  }
  return {};
}

bool ParseGroupIcon(std::span<const std::uint8_t> data, std::vector<GroupIconEntry>& out) {
  constexpr WORD kIconDirectory = 1;
  Reader r(data);
  WORD reserved = 0, type = 0, count = 0;
  if (!r.Word(reserved) || !r.Word(type) || !r.Word(count)) return false;
  if (reserved != 0 || type != kIconDirectory || count == 0) return false;
  std::vector<GroupIconEntry> entries(count);
  for (GroupIconEntry& e : entries) {
    BYTE width = 0, height = 0, colours = 0, unused = 0;
    WORD planes = 0, bitCount = 0;
    if (!r.Byte(width) || !r.Byte(height) || !r.Byte(colours) || !r.Byte(unused) ||
        !r.Word(planes) || !r.Word(bitCount) || !r.Dword(e.bytesInResource) || !r.Word(e.iconId))
      return false;
    e.width = width == 0 ? 256 : width;
    e.height = height == 0 ? 256 : height;
    e.colours = colours;
    e.planes = planes;
    e.bitCount = bitCount;
  }
  out = std::move(entries);
  return true;
}

std::size_t DefaultIconEntry(std::span<const GroupIconEntry> entries) {
  return BestEntry(entries, [](const GroupIconEntry& e) {
    bool exact = e.width == kDefaultIconSize && e.height == kDefaultIconSize;
    return std::make_tuple(!exact, -e.width * e.height, -e.bitCount);
  });
}

std::size_t ClosestIconEntry(std::span<const GroupIconEntry> entries, int cx, int cy) {
  return BestEntry(entries, [cx, cy](const GroupIconEntry& e) {
    int distance = std::abs(e.width - cx) + std::abs(e.height - cy);
    return std::make_tuple(distance, -e.width * e.height, -e.bitCount);
  });
}

ModuleTable::ModuleTable(Platform& platform) : modules_(HandleKind::Module, &platform.handles) {}

HINSTANCE ModuleTable::Load(std::span<const std::uint8_t> resBytes, std::u16string modulePath) {
  // The module's slot must fit the bits a resource handle keeps for it.
  if (modules_.Live() >= kMaxModules) {
    SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto module = std::make_unique<Module>();
  if (ParseResFile(resBytes, module->resources) == ResFileStatus::NotResFile) {
    SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (module->resources.size() > kMaxResourcesPerModule)
    module->resources.resize(kMaxResourcesPerModule);
  module->bytes = resBytes;
  module->path = std::move(modulePath);
  for (std::uint32_t i = 0; i < module->resources.size(); ++i) {
    const Resource& r = module->resources[i];
    module->index[KeyOf(r.type)][KeyOf(r.name)].push_back(i);
  }
  auto handle = ToHandle<HINSTANCE>(modules_.Add(std::move(module)));
  if (program_ == nullptr) program_ = handle;
  return handle;
}

bool ModuleTable::Unload(HINSTANCE module) {
  return module != nullptr && modules_.Remove(FromHandle(module)) != nullptr;
}

HINSTANCE ModuleTable::Resolve(HINSTANCE module) const {
  return module != nullptr ? module : program_;
}

const Module* ModuleTable::Get(HINSTANCE module) const {
  return modules_.Get(FromHandle(Resolve(module)));
}

bool ModuleTable::FindEntry(HINSTANCE module, LPCWSTR type, LPCWSTR name, EntryRef& out) const {
  const Module* m = Get(module);
  if (m == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return false;
  }
  Module::Key typeKey, nameKey;
  if (!KeyOfArgument(type, typeKey)) {
    SetError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  auto names = m->index.find(typeKey);
  if (names == m->index.end()) {
    SetError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  auto entries = KeyOfArgument(name, nameKey) ? names->second.find(nameKey) : names->second.end();
  if (entries == names->second.end()) {
    SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  out = {Resolve(module), m, PreferredLanguage(*m, entries->second)};
  return true;
}

const Resource* ModuleTable::Find(HINSTANCE module, LPCWSTR type, LPCWSTR name) const {
  EntryRef ref;
  if (!FindEntry(module, type, name, ref)) return nullptr;
  return &ref.owner->resources[ref.index];
}

std::span<const std::uint8_t> ModuleTable::Data(HINSTANCE module, LPCWSTR type,
                                                LPCWSTR name) const {
  const Resource* r = Find(module, type, name);
  return r != nullptr ? r->data : std::span<const std::uint8_t>{};
}

std::uint64_t ModuleTable::EncodeEntry(HandleKind kind, const EntryRef& ref) const {
  std::uint32_t slot = 0, generation = 0;
  HandleValue::Decode(FromHandle(ref.module), HandleKind::Module, slot, generation);
  return HandleValue::Make(kind, (slot << kEntryBits) | ref.index, generation);
}

bool ModuleTable::DecodeEntry(std::uint64_t value, HandleKind kind, EntryRef& out) const {
  std::uint32_t slot = 0, generation = 0;
  if (!HandleValue::Decode(value, kind, slot, generation)) return false;
  auto module =
      ToHandle<HINSTANCE>(HandleValue::Make(HandleKind::Module, slot >> kEntryBits, generation));
  const Module* m = modules_.Get(FromHandle(module));
  std::uint32_t index = slot & ((1u << kEntryBits) - 1);
  if (m == nullptr || index >= m->resources.size()) return false;
  out = {module, m, index};
  return true;
}

HRSRC ModuleTable::FindHandle(HINSTANCE module, LPCWSTR type, LPCWSTR name) const {
  EntryRef ref;
  if (!FindEntry(module, type, name, ref)) return nullptr;
  return ToHandle<HRSRC>(EncodeEntry(HandleKind::Resource, ref));
}

bool ModuleTable::DecodeResource(HINSTANCE module, HRSRC resource, EntryRef& out) const {
  if (!DecodeEntry(FromHandle(resource), HandleKind::Resource, out) ||
      out.module != Resolve(module)) {
    SetError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

const Resource* ModuleTable::FromResourceHandle(HINSTANCE module, HRSRC resource) const {
  EntryRef ref;
  if (!DecodeResource(module, resource, ref)) return nullptr;
  return &ref.owner->resources[ref.index];
}

HGLOBAL ModuleTable::DataHandle(HINSTANCE module, HRSRC resource) const {
  EntryRef ref;
  if (!DecodeResource(module, resource, ref)) return nullptr;
  return ToHandle<HGLOBAL>(EncodeEntry(HandleKind::ResourceData, ref));
}

const Resource* ModuleTable::FromDataHandle(HGLOBAL data) const {
  EntryRef ref;
  if (!DecodeEntry(FromHandle(data), HandleKind::ResourceData, ref)) {
    SetError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &ref.owner->resources[ref.index];
}

const Resource* ModuleTable::FromDataPointer(const void* p) const {
  const Resource* found = nullptr;
  modules_.ForEach([&](std::uint64_t, const Module& m) {
    for (const Resource& r : m.resources) {
      if (found == nullptr && !r.data.empty() && r.data.data() == p) found = &r;
    }
  });
  return found;
}

HINSTANCE ModuleTable::ProgramModule() const {
  return modules_.Get(FromHandle(program_)) != nullptr ? program_ : nullptr;
}

std::u16string ModuleTable::ModulePath(HINSTANCE module) const {
  const Module* m = Get(module);
  return m != nullptr ? m->path : std::u16string{};
}

HINSTANCE ModuleTable::FindByName(std::u16string_view name) const {
  HINSTANCE found = nullptr;
  modules_.ForEach([&](std::uint64_t value, const Module& m) {
    if (found == nullptr &&
        (EqualsNoCase(m.path, name) || EqualsNoCase(LastComponent(m.path), name)))
      found = ToHandle<HINSTANCE>(value);
  });
  return found;
}

ModuleTable* CurrentModules() {
  Kernel* k = Current();
  return k != nullptr ? &k->modules() : nullptr;
}

}  // namespace kv::kernel
