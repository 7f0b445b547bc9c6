// StringCchPrintfW's formatter.
//
// Rounding of %.Nf: an exact half rounds away from zero (0.125 gives "0.13"), as someone reading
// figures expects, and the decision is taken on the double's exact binary value, never on a
// shortened decimal: 0.115 is really 0.11500000000000000499..., so it gives "0.12", and a value
// a hair below a half always rounds down. The exact value comes from std::to_chars asked for as
// many fractional digits as the double has binary ones, so nothing depends on the host's printf
// or locale (the point is always '.').
#include "base/format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

#include "base/text.h"
#include "strsafe.h"

namespace kv {

namespace {

// strsafe's largest capacity; no field can usefully be wider.
constexpr std::size_t kFieldLimit = INT_MAX;

// Writes into the destination, keeping one character for the terminator, and remembers whether
// anything had to be cut.
class Output {
 public:
  Output(WCHAR* dest, std::size_t capacity) : dest_(dest), capacity_(capacity) {}

  bool truncated() const { return truncated_; }

  bool Put(char16_t c) {
    if (length_ + 1 >= capacity_) {
      truncated_ = true;
      return false;
    }
    dest_[length_++] = c;
    return true;
  }

  template <class Char>
  void Append(std::basic_string_view<Char> text) {
    for (Char c : text) {
      if (!Put(static_cast<char16_t>(c))) return;
    }
  }

  void Repeat(char16_t c, std::size_t count) {
    for (; count > 0 && Put(c); --count) {
    }
  }

  HRESULT Finish() {
    dest_[length_] = 0;
    return truncated_ ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
  }

 private:
  WCHAR* dest_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool truncated_ = false;
};

// One converted value before padding: sign, zeros asked for by an integer precision, the
// digits or text, and zeros asked for by a fixed precision beyond the double's exact digits.
template <class Char>
struct Field {
  std::string_view sign = {};
  std::size_t leadingZeros = 0;
  std::basic_string_view<Char> body = {};
  std::size_t trailingZeros = 0;
  bool zeroPaddable = false;
};

template <class Char>
void EmitField(Output& out, const FormatSpec& spec, const Field<Char>& field) {
  const std::size_t length =
      field.sign.size() + field.leadingZeros + field.body.size() + field.trailingZeros;
  const std::size_t padding = spec.width > length ? spec.width - length : 0;
  const bool zeroFill = spec.zeroPad && !spec.leftAlign && field.zeroPaddable;
  if (!spec.leftAlign && !zeroFill) out.Repeat(u' ', padding);
  out.Append(field.sign);
  out.Repeat(u'0', field.leadingZeros + (zeroFill ? padding : 0));
  out.Append(field.body);
  out.Repeat(u'0', field.trailingZeros);
  if (spec.leftAlign) out.Repeat(u' ', padding);
}

// The integer conversions and %c take any integral argument, as its 64-bit pattern.
std::optional<std::uint64_t> IntegerBits(const FormatArg& arg) {
  return std::visit(
      [](auto value) -> std::optional<std::uint64_t> {
        if constexpr (std::is_integral_v<decltype(value)>) {
          return static_cast<std::uint64_t>(value);
        } else {
          return std::nullopt;
        }
      },
      arg);
}

struct Magnitude {
  bool negative;
  std::uint64_t value;
};

// The value the conversion's C type holds: 32 bits unless the pattern asked for 64, as on CE,
// where long and DWORD are both 32 bits.
Magnitude AsConversionType(std::uint64_t bits, bool wide, bool isSigned) {
  if (!wide) bits = static_cast<std::uint32_t>(bits);
  if (!isSigned) return {false, bits};
  const std::int64_t value =
      wide ? static_cast<std::int64_t>(bits) : static_cast<std::int32_t>(bits);
  if (value >= 0) return {false, static_cast<std::uint64_t>(value)};
  return {true, 0 - static_cast<std::uint64_t>(value)};
}

char UpperHexDigit(char c) {
  return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct IntegerStyle {
  bool isSigned;
  int base;
  bool upper;
};

void RenderInteger(Output& out, const FormatSpec& spec, const FormatArg& arg, IntegerStyle style) {
  const std::optional<std::uint64_t> bits = IntegerBits(arg);
  if (!bits) return;
  const Magnitude magnitude =
      AsConversionType(*bits, spec.length == FormatLength::LongLong, style.isSigned);
  char digits[std::numeric_limits<std::uint64_t>::digits10 + 1];
  char* end = std::to_chars(std::begin(digits), std::end(digits), magnitude.value, style.base).ptr;
  if (style.upper) std::transform(digits, end, digits, UpperHexDigit);
  std::string_view body(digits, static_cast<std::size_t>(end - digits));
  // As in C, an explicit precision of zero prints no digit at all for zero.
  if (spec.precision == 0 && magnitude.value == 0) body = {};
  const std::size_t minimum = spec.precision.value_or(0);
  EmitField(out, spec,
            Field<char>{.sign = magnitude.negative ? "-" : "",
                        .leadingZeros = minimum > body.size() ? minimum - body.size() : 0,
                        .body = body,
                        .zeroPaddable = !spec.precision});
}

void RenderSigned(Output& out, const FormatSpec& spec, const FormatArg& arg) {
  RenderInteger(out, spec, arg, {.isSigned = true, .base = 10, .upper = false});
}
void RenderUnsigned(Output& out, const FormatSpec& spec, const FormatArg& arg) {
  RenderInteger(out, spec, arg, {.isSigned = false, .base = 10, .upper = false});
}
void RenderLowerHex(Output& out, const FormatSpec& spec, const FormatArg& arg) {
  RenderInteger(out, spec, arg, {.isSigned = false, .base = 16, .upper = false});
}
void RenderUpperHex(Output& out, const FormatSpec& spec, const FormatArg& arg) {
  RenderInteger(out, spec, arg, {.isSigned = false, .base = 16, .upper = true});
}

void RenderChar(Output& out, const FormatSpec& spec, const FormatArg& arg) {
  const std::optional<std::uint64_t> bits = IntegerBits(arg);
  if (!bits) return;
  const char16_t c = static_cast<char16_t>(*bits);
  EmitField(out, spec, Field<char16_t>{.body = {&c, 1}});
}

void RenderString(Output& out, const FormatSpec& spec, const FormatArg& arg) {
  const WCHAR* const* text = std::get_if<const WCHAR*>(&arg);
  if (text == nullptr) return;
  const WCHAR* s = *text != nullptr ? *text : u"(null)";
  // With a precision the text need not be terminated within it, as C allows.
  const std::u16string_view body(s, BoundedLength(s, spec.precision.value_or(kFieldLimit)));
  EmitField(out, spec, Field<char16_t>{.body = body});
}

// The exact decimal form of any finite double fits: a carry digit, the integer digits of the
// largest, the point, and the fractional digits of the smallest subnormal (2^-1074).
constexpr int kMaxFractionDigits =
    std::numeric_limits<double>::digits - std::numeric_limits<double>::min_exponent;
constexpr int kMaxIntegerDigits = std::numeric_limits<double>::max_exponent10 + 1;
constexpr std::size_t kFixedCapacity = 1 + kMaxIntegerDigits + 1 + kMaxFractionDigits;

// Each binary fraction digit needs one decimal digit, so this many write the value exactly. At
// least one, so that the text always has a point.
int ExactFractionDigits(double magnitude) {
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  return std::clamp(std::numeric_limits<double>::digits - exponent, 1, kMaxFractionDigits);
}

// Adds one in the last place of the digits in [first, end), stepping over the point. A carry
// out of the first digit goes to first[-1], which becomes the new start.
char* IncrementDecimal(char* first, char* end) {
  for (char* at = end; at != first;) {
    --at;
    if (*at == '.') continue;
    if (*at != '9') {
      ++*at;
      return first;
    }
    *at = '0';
  }
  *--first = '1';
  return first;
}

struct FixedDigits {
  std::string_view text;
  std::size_t trailingZeros;
};

// magnitude is finite and not negative; buffer holds kFixedCapacity characters.
FixedDigits WriteFixed(double magnitude, std::size_t precision, char* buffer) {
  const int exact = ExactFractionDigits(magnitude);
  char* first = buffer + 1;
  char* end =
      std::to_chars(first, buffer + kFixedCapacity, magnitude, std::chars_format::fixed, exact).ptr;
  const auto exactDigits = static_cast<std::size_t>(exact);
  if (precision >= exactDigits) {
    return {{first, static_cast<std::size_t>(end - first)}, precision - exactDigits};
  }
  char* point = end - exact - 1;
  char* cut = point + 1 + precision;
  // The exact digits continue past the cut, so a 5 there means a half or more.
  const bool roundUp = *cut >= '5';
  char* kept = precision == 0 ? point : cut;
  if (roundUp) first = IncrementDecimal(first, kept);
  return {{first, static_cast<std::size_t>(kept - first)}, 0};
}

void RenderFixed(Output& out, const FormatSpec& spec, const FormatArg& arg) {
  const double* value = std::get_if<double>(&arg);
  if (value == nullptr) return;
  const std::string_view sign = std::signbit(*value) ? "-" : "";
  if (std::isnan(*value)) {
    EmitField(out, spec, Field<char>{.body = "nan"});
  } else if (std::isinf(*value)) {
    EmitField(out, spec, Field<char>{.sign = sign, .body = "inf"});
  } else {
    char buffer[kFixedCapacity];
    const FixedDigits digits = WriteFixed(std::fabs(*value), spec.precision.value_or(6), buffer);
    EmitField(out, spec,
              Field<char>{.sign = sign,
                          .body = digits.text,
                          .trailingZeros = digits.trailingZeros,
                          .zeroPaddable = true});
  }
}

using Render = void (*)(Output&, const FormatSpec&, const FormatArg&);

struct Conversion {
  char16_t letter;
  bool takes64Bits;  // whether ll and I64 may precede it
  Render render;
};

constexpr Conversion kConversions[] = {
    {u'd', true, RenderSigned},   {u'i', true, RenderSigned},   {u'u', true, RenderUnsigned},
    {u'x', true, RenderLowerHex}, {u'X', true, RenderUpperHex}, {u'c', false, RenderChar},
    {u's', false, RenderString},  {u'f', false, RenderFixed},
};

const Conversion* FindConversion(const FormatSpec& spec) {
  const Conversion* found =
      std::find_if(std::begin(kConversions), std::end(kConversions), [&](const Conversion& c) {
        return c.letter == spec.letter && (c.takes64Bits || spec.length != FormatLength::LongLong);
      });
  return found != std::end(kConversions) ? found : nullptr;
}

struct Flag {
  char16_t letter;
  bool FormatSpec::*field;
};
constexpr Flag kFlags[] = {{u'-', &FormatSpec::leftAlign}, {u'0', &FormatSpec::zeroPad}};

struct LengthModifier {
  std::u16string_view text;
  FormatLength length;
};
// Longest first, so that "ll" is not read as "l".
constexpr LengthModifier kLengthModifiers[] = {
    {u"I64", FormatLength::LongLong},
    {u"ll", FormatLength::LongLong},
    {u"l", FormatLength::Long},
};

// Stops at the first difference, so a terminator in text ends the comparison.
bool StartsWith(const char16_t* text, std::u16string_view prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

bool ReadFlag(const char16_t* text, std::size_t& at, FormatSpec& spec) {
  for (const Flag& flag : kFlags) {
    if (text[at] == flag.letter) {
      spec.*flag.field = true;
      ++at;
      return true;
    }
  }
  return false;
}

std::size_t ReadNumber(const char16_t* text, std::size_t& at) {
  std::size_t value = 0;
  for (; text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = std::min(value * 10 + (text[at] - u'0'), kFieldLimit);
  }
  return value;
}

FormatLength ReadLength(const char16_t* text, std::size_t& at) {
  for (const LengthModifier& modifier : kLengthModifiers) {
    if (StartsWith(text + at, modifier.text)) {
      at += modifier.text.size();
      return modifier.length;
    }
  }
  return FormatLength::Default;
}

// Handles the '%' at pattern[0]; returns how much of the pattern it used.
std::size_t FormatConversion(Output& out, const char16_t* pattern, std::span<const FormatArg> args,
                             std::size_t& nextArg) {
  if (pattern[1] == u'%') {
    out.Put(u'%');
    return 2;
  }
  const FormatSpec spec = ParseFormatSpec(pattern);
  const Conversion* conversion = FindConversion(spec);
  if (conversion == nullptr) {
    out.Append(std::u16string_view(pattern, spec.size));
  } else if (nextArg < args.size()) {
    conversion->render(out, spec, args[nextArg++]);
  }
  return spec.size;
}

}  // namespace

FormatSpec ParseFormatSpec(const char16_t* percent) {
  FormatSpec spec;
  std::size_t at = 1;
  while (ReadFlag(percent, at, spec)) {
  }
  spec.width = ReadNumber(percent, at);
  if (percent[at] == u'.') spec.precision = ReadNumber(percent, ++at);
  spec.length = ReadLength(percent, at);
  spec.letter = percent[at];
  spec.size = spec.letter != 0 ? at + 1 : at;
  return spec;
}

HRESULT FormatCore(WCHAR* dest, size_t capacity, LPCWSTR pattern, std::span<const FormatArg> args) {
  if (dest == nullptr || pattern == nullptr || capacity == 0 || capacity > kFieldLimit) {
    return STRSAFE_E_INVALID_PARAMETER;
  }
  Output out(dest, capacity);
  std::size_t nextArg = 0;
  for (const char16_t* at = pattern; *at != 0 && !out.truncated();) {
    if (*at == u'%') {
      at += FormatConversion(out, at, args, nextArg);
    } else {
      out.Put(*at++);
    }
  }
  return out.Finish();
}

}  // namespace kv
