// The profile's "power" section: every field of the power record, each optional, in the
// record's units. Fields left out keep PowerStatus's defaults (on mains, no battery).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "device/profile_fields.h"

namespace kv::profile {
namespace {

constexpr std::int64_t kByteMax = std::numeric_limits<std::uint8_t>::max();
constexpr std::int64_t kDwordMax = std::numeric_limits<std::uint32_t>::max();
// A current may be written as the signed milliamperes it stands for.
constexpr std::int64_t kCurrentMin = std::numeric_limits<std::int32_t>::min();

struct PowerField {
  std::string_view key;
  std::int64_t min;
  std::int64_t max;
  void (*store)(PowerStatus& status, std::int64_t value);
};

// Negative currents land as their two's complement: the conversion to an unsigned field is
// modular.
template <auto Member>
void Store(PowerStatus& status, std::int64_t value) {
  using Field = std::remove_reference_t<decltype(status.*Member)>;
  status.*Member = static_cast<Field>(value);
}

constexpr PowerField kPowerFields[] = {
    {"acLineStatus", 0, kByteMax, Store<&PowerStatus::acLineStatus>},
    {"batteryFlag", 0, kByteMax, Store<&PowerStatus::batteryFlag>},
    {"batteryLifePercent", 0, kByteMax, Store<&PowerStatus::batteryLifePercent>},
    {"batteryLifeTime", 0, kDwordMax, Store<&PowerStatus::batteryLifeTime>},
    {"batteryFullLifeTime", 0, kDwordMax, Store<&PowerStatus::batteryFullLifeTime>},
    {"backupBatteryFlag", 0, kByteMax, Store<&PowerStatus::backupBatteryFlag>},
    {"backupBatteryLifePercent", 0, kByteMax, Store<&PowerStatus::backupBatteryLifePercent>},
    {"backupBatteryLifeTime", 0, kDwordMax, Store<&PowerStatus::backupBatteryLifeTime>},
    {"backupBatteryFullLifeTime", 0, kDwordMax, Store<&PowerStatus::backupBatteryFullLifeTime>},
    {"batteryVoltage", 0, kDwordMax, Store<&PowerStatus::batteryVoltage>},
    {"batteryCurrent", kCurrentMin, kDwordMax, Store<&PowerStatus::batteryCurrent>},
    {"batteryAverageCurrent", kCurrentMin, kDwordMax, Store<&PowerStatus::batteryAverageCurrent>},
    {"batteryAverageInterval", 0, kDwordMax, Store<&PowerStatus::batteryAverageInterval>},
    {"batterymAHourConsumed", 0, kDwordMax, Store<&PowerStatus::batterymAHourConsumed>},
    {"batteryTemperature", 0, kDwordMax, Store<&PowerStatus::batteryTemperature>},
    {"backupBatteryVoltage", 0, kDwordMax, Store<&PowerStatus::backupBatteryVoltage>},
    {"batteryChemistry", 0, kByteMax, Store<&PowerStatus::batteryChemistry>},
};

}  // namespace

void ParsePower(const Json& value, Profile& profile) {
  RequireObject(value, "power");
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    const auto* field = std::find_if(std::begin(kPowerFields), std::end(kPowerFields),
                                     [&key](const PowerField& f) { return f.key == key; });
    const std::string name = FieldName("power", key);
    if (field == std::end(kPowerFields)) Fail(name, "is not a field of 'power'");
    field->store(profile.power, IntegerIn(item.value(), name, field->min, field->max));
  }
}

}  // namespace kv::profile
