/*
 * Converts dialog templates between their packed byte layout and plain values, in both directions.
 * ParseDialogTemplate detects the layout from the first two words, then runs one Reader through
 * the header and the items in order; a failed read is sticky and yields zeros, so ok() is checked
 * only after the header and after each item. WriteDialogTemplate appends the classic layout
 * through a Writer, and its field order must match what ReadHeader and ReadItem expect. Item
 * creation data stays a view into the input, so those bytes must outlive any use of it.
 */
#include "user/dialog_template.h"

#include <array>

namespace kv::user {

namespace {

constexpr WORD kOrdinalMarker = 0xFFFF;
constexpr WORD kExtendedSignature = 0xFFFF;
constexpr WORD kExtendedVersion = 1;

// Reads little-endian fields from a span, failing (and staying failed) on the first read
// past its end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - at_ : 0; }

  WORD Word() {
    if (!Has(2)) return 0;
    auto v = static_cast<WORD>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  DWORD Dword() {
    // Separate statements fix the read order, low word first; within one expression the two calls
    // could run in either order. Words 0x5678 then 0x1234 give 0x12345678.
    DWORD low = Word();
    DWORD high = Word();
    return low | (high << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  std::uint8_t Byte() {
    if (!Has(1)) return 0;
    return bytes_[at_++];
  }

  // A zero-terminated UTF-16 string; the terminator must lie inside the bytes.
  std::u16string String() {
    std::u16string s;
    while (ok_) {
      WORD c = Word();
      if (!ok_ || c == 0) break;
      s.push_back(static_cast<char16_t>(c));
    }
    return s;
  }

  // An ordinal-or-string field; absent is a single zero word.
  TemplateName Name() {
    TemplateName n;
    if (!Has(2)) return n;
    // Peeks without advancing, since an ordinary first word is already the first character of the
    // string, or its terminator when the field is absent.
    WORD first = static_cast<WORD>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    if (first == kOrdinalMarker) {
      Word();
      n.isOrdinal = true;
      n.ordinal = Word();
    } else {
      n.text = String();
    }
    return n;
  }

  std::span<const std::uint8_t> Bytes(std::size_t count) {
    if (!Has(count)) return {};
    auto out = bytes_.subspan(at_, count);
    at_ += count;
    return out;
  }

  // Items start on a 4-byte boundary of the template; padding past the end is a truncation
  // only if something follows it.
  void AlignDword() { at_ = std::min(bytes_.size(), (at_ + 3) & ~std::size_t{3}); }

 private:
  bool Has(std::size_t count) {
    // Subtracting, rather than adding count to at_, cannot overflow: at_ never passes the end,
    // because AlignDword clamps it.
    if (!ok_ || bytes_.size() - at_ < count) ok_ = false;
    return ok_;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The smallest item: its fixed fields and three one-word fields.
constexpr std::size_t kSmallestItem = 18 + 3 * 2;

void ReadHeader(Reader& r, DialogTemplate& t, WORD& count) {
  // The extended layout puts the extended style before the style, the classic one after it.
  if (t.extended) {
    r.Word();   // version, checked by the caller
    r.Word();   // signature
    r.Dword();  // help id
    t.exStyle = r.Dword();
    t.style = r.Dword();
  } else {
    t.style = r.Dword();
    t.exStyle = r.Dword();
  }
  count = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  t.menu = r.Name();
  t.windowClass = r.Name();
  t.title = r.String();
  // The font fields exist only under this style bit; reading them without it would eat into the
  // first item.
  if ((t.style & DS_SETFONT) != 0) {
    t.hasFont = true;
    t.pointSize = r.Word();
    if (t.extended) {
      t.weight = r.Word();
      t.italic = r.Byte() != 0;
      r.Byte();  // character set
    }
    t.faceName = r.String();
  }
}

void ReadItem(Reader& r, bool extended, DialogItemTemplate& item) {
  r.AlignDword();
  if (extended) {
    r.Dword();  // help id
    item.exStyle = r.Dword();
    item.style = r.Dword();
  } else {
    item.style = r.Dword();
    item.exStyle = r.Dword();
  }
  item.x = r.Short();
  item.y = r.Short();
  item.cx = r.Short();
  item.cy = r.Short();
  // The id is 32 bits wide in the extended layout and 16 in the classic one; the wrong width would
  // shift every later field.
  item.id = extended ? static_cast<int>(r.Dword()) : r.Word();
  item.windowClass = r.Name();
  item.text = r.Name();
  WORD extra = r.Word();
  item.creationData = r.Bytes(extra);
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes) {
  DialogTemplate t;
  if (bytes.size() >= 4) {
    WORD version = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
    WORD signature = static_cast<WORD>(bytes[2] | (bytes[3] << 8));
    if (signature == kExtendedSignature) {
      if (version != kExtendedVersion) return std::nullopt;
      t.extended = true;
    }
  }
  // Starts again at byte 0, so ReadHeader passes over the version and signature itself.
  Reader r(bytes);
  WORD count = 0;
  ReadHeader(r, t, count);
  if (!r.ok()) return std::nullopt;
  // An announced count the bytes cannot hold fails before anything is reserved for it.
  if (count > r.remaining() / kSmallestItem) return std::nullopt;
  // With 50 bytes left, at most two items get this far (50 / 24 = 2). That bound ignores padding
  // and longer fields, so each item is still checked as it is read.
  t.items.resize(count);
  for (DialogItemTemplate& item : t.items) {
    ReadItem(r, t.extended, item);
    if (!r.ok()) return std::nullopt;
  }
  return t;
}

namespace {

class Writer {
 public:
  void Dword(DWORD v) {
    Word(static_cast<WORD>(v & 0xFFFF));
    Word(static_cast<WORD>(v >> 16));
  }
  void Word(WORD v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Text(std::u16string_view text) {
    for (char16_t c : text)
      Word(c);
    Word(0);
  }
  void AlignToDword() {
    // Everything is appended in whole words, so the size is even and one zero word suffices: 6
    // bytes become 8.
    if (bytes_.size() % 4 != 0) Word(0);
  }
  void NoPlace() {
    for (int i = 0; i < 4; ++i)
      Word(0);  // x, y, cx, cy
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> WriteDialogTemplate(DWORD style, std::u16string_view title,
                                              WORD pointSize, std::u16string_view face,
                                              std::span<const TemplateItem> items) {
  Writer w;
  // DS_SETFONT is forced because the point size and face are written unconditionally below;
  // without the bit, ReadHeader would leave them to be read as the first item.
  w.Dword(style | DS_SETFONT);
  w.Dword(0);
  w.Word(static_cast<WORD>(items.size()));
  w.NoPlace();
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(title);
  w.Word(pointSize);
  w.Text(face);
  for (const TemplateItem& item : items) {
    w.AlignToDword();
    w.Dword(WS_CHILD | WS_VISIBLE | item.style);
    w.Dword(0);
    w.NoPlace();
    w.Word(item.id);
    if (item.className.empty()) {
      w.Word(kOrdinalMarker);
      w.Word(item.atom);
    } else {
      w.Text(item.className);
    }
    w.Text(item.text);
    w.Word(0);  // no creation data
  }
  return w.Take();
}

std::u16string PredefinedClassName(WORD atom) {
  static constexpr std::array<const char16_t*, 6> kNames = {u"BUTTON",  u"EDIT",      u"STATIC",
                                                            u"LISTBOX", u"SCROLLBAR", u"COMBOBOX"};
  // Atoms 0x80 to 0x85 index the table: 0x85 gives COMBOBOX, while 0x86 gives an empty string, on
  // which CreateItem fails the dialog.
  if (atom < 0x80 || atom >= 0x80 + kNames.size()) return {};
  return kNames[atom - 0x80];
}

}  // namespace kv::user
