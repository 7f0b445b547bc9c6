#include "kernel/resources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "platform/kernel/booted_kernel.h"
#include "platform/kernel/res_builder.h"
#include "res/resources.h"

namespace kv::kernel::testing {
namespace {

// Resource ordinals and made-up handles are integers in pointers, as the API defines them.

constexpr WORD kNeutral = 0x0000;
constexpr WORD kEnglishUs = 0x0409;
constexpr WORD kCzech = 0x0405;
constexpr WORD kGerman = 0x0407;

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

std::string Text(std::span<const std::uint8_t> data) {
  return {data.begin(), data.end()};
}

class ResourcesTest : public BootedKernel {
 protected:
  ModuleTable& modules() { return kernel_->modules(); }

  HINSTANCE LoadProgram() {
    return modules().Load(ProgramResources(), u"\\Windows\\kestrovan.exe");
  }

  // Keeps the bytes alive for as long as the module is loaded, as a real module's are.
  HINSTANCE LoadBlob(std::vector<std::uint8_t> bytes, std::u16string path = u"\\test.dll") {
    blobs_.push_back(std::make_unique<std::vector<std::uint8_t>>(std::move(bytes)));
    return modules().Load(*blobs_.back(), std::move(path));
  }

  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> blobs_;
};

// --- the program's own compiled resources ---

TEST_F(ResourcesTest, ProgramResourcesParseWhole) {
  std::vector<Resource> entries;
  EXPECT_EQ(ParseResFile(ProgramResources(), entries), ResFileStatus::Whole);
  EXPECT_FALSE(entries.empty());
  HINSTANCE program = LoadProgram();
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(modules().ProgramModule(), program);
  EXPECT_EQ(modules().ModulePath(program), u"\\Windows\\kestrovan.exe");
}

TEST_F(ResourcesTest, ProgramStringsReadBackExactly) {
  HINSTANCE program = LoadProgram();
  WCHAR buffer[64];
  EXPECT_EQ(LoadStringW(program, 1, buffer, 64), 12);
  EXPECT_EQ(std::u16string(buffer), u"RuzERVelquor");
  EXPECT_EQ(LoadStringW(nullptr, 3, buffer, 64), 17);
  EXPECT_EQ(std::u16string(buffer), u"Velquor Kestrovan");

  SetLastError(0);
  EXPECT_EQ(LoadStringW(program, 2, buffer, 64), 0);  // a gap in the block
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(LoadStringW(program, 40, buffer, 64), 0);  // no such block
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ResourcesTest, LoadStringTruncatesToTheBuffer) {
  HINSTANCE program = LoadProgram();
  WCHAR buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(LoadStringW(program, 3, buffer, 8), 7);
  EXPECT_EQ(std::u16string(buffer), u"Velquor");

  WCHAR one[2] = {u'#', u'#'};
  EXPECT_EQ(LoadStringW(program, 3, one, 1), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], u'#');  // nothing past the capacity
}

TEST_F(ResourcesTest, LoadStringWithNoCapacityGivesAPointerIntoTheModule) {
  HINSTANCE program = LoadProgram();
  LPCWSTR text = nullptr;
  EXPECT_EQ(LoadStringW(program, 3, reinterpret_cast<LPWSTR>(&text), 0), 17);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 17), u"Velquor Kestrovan");
  auto bytes = ProgramResources();
  auto at = reinterpret_cast<const std::uint8_t*>(text);
  EXPECT_TRUE(at >= bytes.data() && at + 34 <= bytes.data() + bytes.size());
}

TEST_F(ResourcesTest, LoadStringRefusesBadArguments) {
  LoadProgram();
  WCHAR buffer[4];
  EXPECT_EQ(LoadStringW(nullptr, 1, nullptr, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LoadStringW(nullptr, 1, buffer, -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(0x1234), 1, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ResourcesTest, ProgramAcceleratorTableIsTheRawData) {
  HINSTANCE program = LoadProgram();
  std::span<const std::uint8_t> data = modules().Data(program, RT_ACCELERATOR, MAKEINTRESOURCE(3));
  std::vector<std::uint8_t> expected =
      ResBuilder::Words({0x0012, 0x002F, 40003, 0, 0x0093, 0x0073, 40002, 0});
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), expected);
}

TEST_F(ResourcesTest, ProgramIconHasTheTwoImages) {
  HINSTANCE program = LoadProgram();
  std::vector<GroupIconEntry> entries;
  ASSERT_TRUE(
      ParseGroupIcon(modules().Data(program, RT_GROUP_ICON, MAKEINTRESOURCE(101)), entries));
  ASSERT_EQ(entries.size(), 2u);
  const GroupIconEntry& big = entries[DefaultIconEntry(entries)];
  EXPECT_EQ(big.width, 32);
  EXPECT_EQ(big.height, 32);
  const GroupIconEntry& small = entries[ClosestIconEntry(entries, 16, 16)];
  EXPECT_EQ(small.width, 16);
  for (const GroupIconEntry& e : entries) {
    EXPECT_EQ(e.bitCount, 4);
    std::span<const std::uint8_t> image =
        modules().Data(program, RT_ICON, MAKEINTRESOURCE(e.iconId));
    ASSERT_GE(image.size(), 40u);
    // BITMAPINFOHEADER: the height counts the colour bits and the mask.
    std::int32_t width, height;
    std::memcpy(&width, image.data() + 4, 4);
    std::memcpy(&height, image.data() + 8, 4);
    EXPECT_EQ(width, e.width);
    EXPECT_EQ(height, 2 * e.height);
    EXPECT_EQ(image.size(), e.bytesInResource);
  }
}

TEST_F(ResourcesTest, ResourceHandlesReachTheData) {
  HINSTANCE program = LoadProgram();
  HRSRC found = FindResourceW(program, MAKEINTRESOURCE(1), RT_STRING);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(FindResourceW(nullptr, u"#1", RT_STRING), found);
  std::span<const std::uint8_t> data = modules().Data(program, RT_STRING, MAKEINTRESOURCE(1));
  EXPECT_EQ(SizeofResource(program, found), data.size());
  HGLOBAL loaded = LoadResource(nullptr, found);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(LockResource(loaded), data.data());
  EXPECT_TRUE(FreeResource(loaded));
  EXPECT_EQ(LockResource(loaded), data.data());  // nothing was freed
}

TEST_F(ResourcesTest, ModuleHandleByName) {
  HINSTANCE program = LoadProgram();
  EXPECT_EQ(GetModuleHandleW(nullptr), program);
  EXPECT_EQ(GetModuleHandleW(u"KESTROVAN.EXE"), program);
  EXPECT_EQ(GetModuleHandleW(u"\\windows\\kestrovan.exe"), program);
  EXPECT_EQ(GetModuleHandleW(u"other.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// --- hand-built modules ---

TEST_F(ResourcesTest, StringNamesCompareWithoutCase) {
  ResBuilder b;
  b.Add(u"HTML", u"HELP_EN", kNeutral, Bytes("<p>help</p>"));
  b.Add(23, u"Zápis", kNeutral, Bytes("cz"));
  b.Add(10, 7, kNeutral, Bytes("seven"));
  HINSTANCE m = LoadBlob(b.bytes);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Text(modules().Data(m, u"html", u"Help_En")), "<p>help</p>");
  EXPECT_EQ(Text(modules().Data(m, MAKEINTRESOURCE(23), u"ZÁPIS")), "cz");
  EXPECT_EQ(Text(modules().Data(m, u"#10", u"#7")), "seven");
  EXPECT_EQ(Text(modules().Data(m, RT_RCDATA, MAKEINTRESOURCE(7))), "seven");
  // A string that is not a whole ordinal is a name.
  EXPECT_EQ(modules().Find(m, RT_RCDATA, u"#70000"), nullptr);
  EXPECT_EQ(modules().Find(m, RT_RCDATA, u"#7x"), nullptr);
}

TEST_F(ResourcesTest, LanguagePreference) {
  struct Case {
    std::vector<WORD> languages;  // in file order
    WORD chosen;
  };
  const Case cases[] = {
      {{kCzech, kEnglishUs, kNeutral}, kNeutral},
      {{kCzech, kEnglishUs, kGerman}, kEnglishUs},
      {{kGerman, kCzech}, kGerman},
      {{kCzech}, kCzech},
  };
  for (const Case& c : cases) {
    ResBuilder b;
    for (WORD language : c.languages) {
      b.Add(u"TEXT", 5, language, Bytes(std::to_string(language)));
    }
    HINSTANCE m = LoadBlob(b.bytes);
    const Resource* r = modules().Find(m, u"text", MAKEINTRESOURCE(5));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->language, c.chosen) << "first of " << c.languages.size();
    EXPECT_EQ(Text(r->data), std::to_string(c.chosen));
  }
}

TEST_F(ResourcesTest, LookupErrors) {
  ResBuilder b;
  b.Add(10, 1, kNeutral, Bytes("x"));
  HINSTANCE m = LoadBlob(b.bytes);
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCE(1), RT_MENU), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCE(2), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(0x10), MAKEINTRESOURCE(1), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ResourcesTest, HandlesOfOneModuleAreRefusedByAnother) {
  ResBuilder b;
  b.Add(10, 1, kNeutral, Bytes("x"));
  HINSTANCE first = LoadBlob(b.bytes);
  HINSTANCE second = LoadBlob(b.bytes);
  HRSRC r = FindResourceW(first, MAKEINTRESOURCE(1), RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(first, r), 1u);
  EXPECT_EQ(SizeofResource(second, r), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LoadResource(second, r), nullptr);
  // Handle kinds do not mix.
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(r)), nullptr);
  EXPECT_EQ(SizeofResource(first, reinterpret_cast<HRSRC>(LoadResource(first, r))), 0u);
}

TEST_F(ResourcesTest, HandlesOfAnUnloadedModuleAreRefused) {
  ResBuilder b;
  b.Add(10, 1, kNeutral, Bytes("x"));
  HINSTANCE m = LoadBlob(b.bytes);
  HRSRC r = FindResourceW(m, MAKEINTRESOURCE(1), RT_RCDATA);
  HGLOBAL data = LoadResource(m, r);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(platform_.handles.Live(HandleKind::Module), 1u);
  ASSERT_TRUE(modules().Unload(m));
  EXPECT_EQ(platform_.handles.Live(HandleKind::Module), 0u);
  HINSTANCE again = LoadBlob(b.bytes);  // reuses the slot
  EXPECT_NE(again, m);
  EXPECT_EQ(SizeofResource(m, r), 0u);
  EXPECT_EQ(LockResource(data), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(modules().ProgramModule(), nullptr);  // the first loaded is gone
  EXPECT_FALSE(modules().Unload(m));
}

TEST_F(ResourcesTest, StringBlocksAreReadWithinTheirData) {
  ResBuilder b;
  // Block 1: string 0 "ab", string 1 claims 9 units but the block ends after 2.
  b.Add(6, 1, kNeutral, ResBuilder::Words({2, u'a', u'b', 9, u'x', u'y'}));
  HINSTANCE m = LoadBlob(b.bytes);
  WCHAR buffer[16];
  EXPECT_EQ(LoadStringW(m, 0, buffer, 16), 2);
  EXPECT_EQ(std::u16string(buffer), u"ab");
  EXPECT_EQ(LoadStringW(m, 1, buffer, 16), 0);
  EXPECT_EQ(LoadStringW(m, 15, buffer, 16), 0);
}

TEST_F(ResourcesTest, OddDataSizesArePadded) {
  ResBuilder b;
  b.Add(10, 1, kNeutral, Bytes("abc"));
  b.Add(10, 2, kNeutral, Bytes("defgh"));
  std::vector<Resource> entries;
  EXPECT_EQ(ParseResFile(b.bytes, entries), ResFileStatus::Whole);
  HINSTANCE m = LoadBlob(b.bytes);
  EXPECT_EQ(Text(modules().Data(m, RT_RCDATA, MAKEINTRESOURCE(1))), "abc");
  EXPECT_EQ(Text(modules().Data(m, RT_RCDATA, MAKEINTRESOURCE(2))), "defgh");
}

// --- malformed files ---

TEST_F(ResourcesTest, NotAResFileFailsTheLoad) {
  ResBuilder withoutMarker;
  withoutMarker.bytes.clear();
  withoutMarker.Add(10, 1, kNeutral, Bytes("x"));
  const std::vector<std::uint8_t> cases[] = {
      {},
      {0, 0, 0, 0, 0x20, 0, 0, 0},  // the marker cut short
      withoutMarker.bytes,
  };
  for (const auto& bytes : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadBlob(bytes), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
  EXPECT_EQ(platform_.handles.Live(HandleKind::Module), 0u);
}

// Each case damages the second of two entries; the first stays reachable, the second is not
// indexed, and nothing is read outside the bytes (the sanitizer builds check that).
TEST_F(ResourcesTest, MalformedEntryEndsTheIndex) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&, std::size_t entry)> damage;
  };
  auto patch = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const Case cases[] = {
      {"truncated header", [](auto& bytes, std::size_t entry) { bytes.resize(entry + 6); }},
      {"header size past the end",
       [&](auto& bytes, std::size_t entry) { patch(bytes, entry + 4, 0x1000); }},
      {"huge header size",
       [&](auto& bytes, std::size_t entry) { patch(bytes, entry + 4, 0xFFFFFFFC); }},
      {"data size past the end",
       [&](auto& bytes, std::size_t entry) { patch(bytes, entry, 0x1000); }},
      {"huge data size", [&](auto& bytes, std::size_t entry) { patch(bytes, entry, 0xFFFFFFFF); }},
      {"odd header size",
       [&](auto& bytes, std::size_t entry) {
         patch(bytes, entry + 4, 37);  // one more than the fields take
         patch(bytes, entry, 3);       // so the data still fits
       }},
      {"header too small for its names",
       [&](auto& bytes, std::size_t entry) { patch(bytes, entry + 4, 32); }},
      {"header smaller than its fields",
       [&](auto& bytes, std::size_t entry) { patch(bytes, entry + 4, 8); }},
      {"name without terminator",
       [&](auto& bytes, std::size_t entry) {
         // The type is the string "AB"; fill the rest of the header with letters.
         std::uint32_t headerSize;
         std::memcpy(&headerSize, &bytes[entry + 4], 4);
         for (std::size_t i = entry + 8; i < entry + headerSize; i += 2) {
           bytes[i] = 'A';
           bytes[i + 1] = 0;
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResBuilder b;
    b.Add(10, 1, kNeutral, Bytes("good"));
    std::size_t second = b.Add(u"AB", 2, kNeutral, Bytes("bad!"));
    c.damage(b.bytes, second);
    std::vector<Resource> entries;
    EXPECT_EQ(ParseResFile(b.bytes, entries), ResFileStatus::StoppedAtBadEntry);
    EXPECT_EQ(entries.size(), 1u);
    HINSTANCE m = LoadBlob(b.bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Text(modules().Data(m, RT_RCDATA, MAKEINTRESOURCE(1))), "good");
    EXPECT_EQ(modules().Find(m, u"AB", MAKEINTRESOURCE(2)), nullptr);
  }
}

// --- group icons ---

std::vector<std::uint8_t> GroupIcon(WORD type, std::initializer_list<std::array<int, 3>> images) {
  std::vector<std::uint8_t> out = ResBuilder::Words({0, type, static_cast<WORD>(images.size())});
  WORD id = 1;
  for (const auto& [width, height, bits] : images) {
    out.push_back(static_cast<std::uint8_t>(width));
    out.push_back(static_cast<std::uint8_t>(height));
    out.push_back(16);
    out.push_back(0);
    auto words = ResBuilder::Words({1, static_cast<WORD>(bits), 100, 0, id++});
    out.insert(out.end(), words.begin(), words.end());
  }
  return out;
}

TEST(GroupIconTest, ParsesEntries) {
  std::vector<GroupIconEntry> entries;
  ASSERT_TRUE(ParseGroupIcon(GroupIcon(1, {{16, 16, 4}, {0, 0, 8}}), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].width, 16);
  EXPECT_EQ(entries[0].bitCount, 4);
  EXPECT_EQ(entries[0].bytesInResource, 100u);
  EXPECT_EQ(entries[1].width, 256);  // 0 in the file
  EXPECT_EQ(entries[1].height, 256);
  EXPECT_EQ(entries[1].iconId, 2);
}

TEST(GroupIconTest, RefusesMalformedDirectories) {
  std::vector<std::uint8_t> truncated = GroupIcon(1, {{16, 16, 4}, {32, 32, 4}});
  truncated.resize(truncated.size() - 1);
  const std::vector<std::uint8_t> cases[] = {
      {},
      GroupIcon(2, {{16, 16, 4}}),  // a cursor directory
      GroupIcon(1, {}),
      truncated,
  };
  for (const auto& data : cases) {
    std::vector<GroupIconEntry> entries;
    EXPECT_FALSE(ParseGroupIcon(data, entries));
  }
}

TEST(GroupIconTest, ChoosesTheEntryToDraw) {
  auto entries = [](std::initializer_list<std::array<int, 3>> images) {
    std::vector<GroupIconEntry> out;
    for (const auto& [w, h, bits] : images)
      out.push_back({w, h, 16, 1, bits, 0, 0});
    return out;
  };
  auto sizes = entries({{16, 16, 4}, {32, 32, 4}, {48, 48, 4}});
  EXPECT_EQ(ClosestIconEntry(sizes, 16, 16), 0u);
  EXPECT_EQ(ClosestIconEntry(sizes, 20, 20), 0u);
  EXPECT_EQ(ClosestIconEntry(sizes, 24, 24), 1u);  // a tie goes to the larger
  EXPECT_EQ(ClosestIconEntry(sizes, 40, 40), 2u);
  EXPECT_EQ(ClosestIconEntry(sizes, 200, 200), 2u);
  EXPECT_EQ(DefaultIconEntry(sizes), 1u);
  EXPECT_EQ(DefaultIconEntry(entries({{16, 16, 4}, {64, 64, 4}, {48, 48, 4}})), 1u);
  EXPECT_EQ(DefaultIconEntry(entries({{32, 32, 4}, {32, 32, 8}})), 1u);
}


}  // namespace
}  // namespace kv::kernel::testing
