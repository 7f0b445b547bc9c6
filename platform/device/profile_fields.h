// What the profile's section parsers share: failing with the field's name, and reading fields
// checked for their type and range. Internal to the device library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "device/profile_device.h"

namespace kv::profile {

using Json = nlohmann::json;
// Written profiles keep the order of the fields as the tables list them, for a reader.
using OutJson = nlohmann::ordered_json;

// The longest texts a profile holds, in bytes: the profile's name, a process's name (the CE
// record's, MAX_PATH with its end) and any other text.
constexpr std::size_t kMaxNameBytes = 128;
constexpr std::size_t kMaxProcessNameBytes = 259;
constexpr std::size_t kMaxTextBytes = 255;

// A device's text as a profile can hold it: UTF-8, with a byte that is not as U+FFFD and a
// control character as '?', cut to maxBytes at the end of a character; "?" for no text.
std::string StorableText(std::string_view text, std::size_t maxBytes);

// Throws std::runtime_error: "profile field '<field>' <problem>".
[[noreturn]] void Fail(const std::string& field, const std::string& problem);
void RequireObject(const Json& value, const std::string& field);
std::string FieldName(const std::string& section, std::string_view key);
// Catches misspelt fields, which would otherwise silently keep their defaults.
void RejectUnknownFields(const Json& object, const std::string& section,
                         std::initializer_list<std::string_view> known);
// The value as a whole number from min to max, or Fail naming the field.
std::int64_t IntegerIn(const Json& value, const std::string& field, std::int64_t min,
                       std::int64_t max);
// The value as a string of 1 to maxBytes bytes without control characters, or Fail.
std::string TextIn(const Json& value, const std::string& field, std::size_t maxBytes);

// The type a member holds, looking through std::optional.
template <typename T>
struct OptionalValue {
  using type = T;
};
template <typename T>
struct OptionalValue<std::optional<T>> {
  using type = T;
};

// One field of a section that fills a record: its key, how its value lands in the record and
// how the record's value is written back under the key (left out when the record has none).
template <typename Record>
struct Field {
  std::string_view key;
  void (*read)(const Json& value, const std::string& name, Record& record);
  void (*write)(const Record& record, std::string_view key, OutJson& object);
};

// The record type of a pointer to one of its members.
template <typename T>
struct MemberOf;
template <typename Record, typename Member>
struct MemberOf<Member Record::*> {
  using type = Record;
};

// A whole number stored in an integer member, within the member's range (or from Min, for the
// signed values a record carries as two's complement).
template <auto Member, std::int64_t Min = 0, typename Record>
void ReadInteger(const Json& value, const std::string& name, Record& record) {
  using Target = std::remove_cvref_t<decltype(record.*Member)>;
  using Number = typename OptionalValue<Target>::type;
  constexpr auto kMax = static_cast<std::int64_t>(std::min<std::uint64_t>(
      std::numeric_limits<Number>::max(), std::numeric_limits<std::int64_t>::max()));
  // The conversion is modular, so a negative Min lands as its two's complement.
  record.*Member = static_cast<Number>(IntegerIn(value, name, Min, kMax));
}

// The member's value, or null when it is an empty std::optional.
template <typename T>
const T* HeldValue(const T& value) {
  return &value;
}
template <typename T>
const T* HeldValue(const std::optional<T>& value) {
  return value ? &*value : nullptr;
}

// The inverse of ReadInteger: a value read from a negative Min is written as the signed
// number it stands for.
template <auto Member, std::int64_t Min = 0, typename Record>
void WriteInteger(const Record& record, std::string_view key, OutJson& object) {
  const auto* value = HeldValue(record.*Member);
  if (value == nullptr) return;
  using Number = std::remove_cvref_t<decltype(*value)>;
  if constexpr (Min < 0)
    object[std::string(key)] = static_cast<std::make_signed_t<Number>>(*value);
  else
    object[std::string(key)] = *value;
}

// A text of 1 to 255 bytes stored in a std::string or std::optional<std::string> member.
template <auto Member, typename Record>
void ReadText(const Json& value, const std::string& name, Record& record) {
  record.*Member = TextIn(value, name, kMaxTextBytes);
}

template <auto Member, typename Record>
void WriteText(const Record& record, std::string_view key, OutJson& object) {
  if (const auto* value = HeldValue(record.*Member)) object[std::string(key)] = *value;
}

// A field bound to one member, read and written through it.
template <auto Member, std::int64_t Min = 0>
constexpr Field<typename MemberOf<decltype(Member)>::type> IntegerField(std::string_view key) {
  using Record = typename MemberOf<decltype(Member)>::type;
  return {key, ReadInteger<Member, Min, Record>, WriteInteger<Member, Min, Record>};
}
template <auto Member>
constexpr Field<typename MemberOf<decltype(Member)>::type> TextField(std::string_view key) {
  using Record = typename MemberOf<decltype(Member)>::type;
  return {key, ReadText<Member, Record>, WriteText<Member, Record>};
}

// Reads an object whose every key must be one of the fields.
template <typename Record, std::size_t N>
void ReadFields(const Json& value, const std::string& section, const Field<Record> (&fields)[N],
                Record& record) {
  RequireObject(value, section);
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    const std::string name = FieldName(section, key);
    const auto* field = std::find_if(std::begin(fields), std::end(fields),
                                     [&key](const Field<Record>& f) { return f.key == key; });
    if (field == std::end(fields)) Fail(name, "is not a field of '" + section + "'");
    field->read(item.value(), name, record);
  }
}

// The record's fields as an object, in the table's order.
template <typename Record, std::size_t N>
OutJson WriteFields(const Record& record, const Field<Record> (&fields)[N]) {
  OutJson object = OutJson::object();
  for (const Field<Record>& field : fields)
    field.write(record, field.key, object);
  return object;
}

// The sections kept in files of their own.
void ParsePower(const Json& value, Profile& profile);
void ParseSystem(const Json& value, Profile& profile);
void ParseMemory(const Json& value, Profile& profile);
void ParseStore(const Json& value, Profile& profile);
void ParseStorageCards(const Json& value, Profile& profile);
void ParseLocale(const Json& value, Profile& profile);
// Each adds its section to a profile's root object, or leaves it out when the profile has none.
void WritePower(const Profile& profile, OutJson& root);
void WriteSystem(const Profile& profile, OutJson& root);
void WriteMemory(const Profile& profile, OutJson& root);
void WriteStore(const Profile& profile, OutJson& root);
void WriteStorageCards(const Profile& profile, OutJson& root);
void WriteLocale(const Profile& profile, OutJson& root);
void WriteProcesses(const Profile& profile, OutJson& root);

// The "processes" list, read one process at a time while the parser reads the text, so that a
// busy host's list never stands in memory as a document: each process lands in the profile as
// soon as it is whole. ParseProcesses then only checks that the field was a list.
class ProcessListReader {
 public:
  // The most processes a list may hold: the most a Linux host can number (its pid_max).
  static constexpr std::size_t kMaxProcesses = 4'194'304;

  explicit ProcessListReader(Profile& profile) : profile_(profile) {}
  // A list begins (again, when the field is given twice: the last one counts).
  void Start();
  // Fail naming the field when the value is no process a profile can hold.
  void Add(const Json& value);

 private:
  Profile& profile_;
  std::unordered_set<std::uint32_t> ids_;
  bool shell_ = false;  // a process of the list is the shell
};
void ParseProcesses(const Json& value, Profile& profile);

}  // namespace kv::profile
