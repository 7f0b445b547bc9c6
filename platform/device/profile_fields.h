// What the profile's section parsers share: failing with the field's name, and reading fields
// checked for their type and range. Internal to the device library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "device/profile_device.h"

namespace kv::profile {

using Json = nlohmann::json;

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

// The sections kept in files of their own.
void ParsePower(const Json& value, Profile& profile);

}  // namespace kv::profile
