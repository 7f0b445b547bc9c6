// The profile's "power" section: every field of the power record, each optional, in the
// record's units. Fields left out keep PowerStatus's defaults (on mains, no battery).
#include <cstdint>
#include <limits>

#include "device/profile_fields.h"

namespace kv::profile {
namespace {

// A current (in milliamperes) and the temperature (in tenths of a degree: a cold battery is
// below zero) may be written as the signed values they stand for.
constexpr std::int64_t kSignedMin = std::numeric_limits<std::int32_t>::min();

using P = PowerStatus;
constexpr Field<P> kPowerFields[] = {
    {"acLineStatus", ReadInteger<&P::acLineStatus>},
    {"batteryFlag", ReadInteger<&P::batteryFlag>},
    {"batteryLifePercent", ReadInteger<&P::batteryLifePercent>},
    {"batteryLifeTime", ReadInteger<&P::batteryLifeTime>},
    {"batteryFullLifeTime", ReadInteger<&P::batteryFullLifeTime>},
    {"backupBatteryFlag", ReadInteger<&P::backupBatteryFlag>},
    {"backupBatteryLifePercent", ReadInteger<&P::backupBatteryLifePercent>},
    {"backupBatteryLifeTime", ReadInteger<&P::backupBatteryLifeTime>},
    {"backupBatteryFullLifeTime", ReadInteger<&P::backupBatteryFullLifeTime>},
    {"batteryVoltage", ReadInteger<&P::batteryVoltage>},
    {"batteryCurrent", ReadInteger<&P::batteryCurrent, kSignedMin>},
    {"batteryAverageCurrent", ReadInteger<&P::batteryAverageCurrent, kSignedMin>},
    {"batteryAverageInterval", ReadInteger<&P::batteryAverageInterval>},
    {"batterymAHourConsumed", ReadInteger<&P::batterymAHourConsumed>},
    {"batteryTemperature", ReadInteger<&P::batteryTemperature, kSignedMin>},
    {"backupBatteryVoltage", ReadInteger<&P::backupBatteryVoltage>},
    {"batteryChemistry", ReadInteger<&P::batteryChemistry>},
};

}  // namespace

void ParsePower(const Json& value, Profile& profile) {
  ReadFields(value, "power", kPowerFields, profile.power);
}

}  // namespace kv::profile
