// The profile's "power" section: every field of the power record, each optional, in the
// record's units. Fields left out keep PowerStatus's defaults (on mains, no battery).
#include <cstdint>
#include <limits>

#include "device/profile_fields.h"

namespace kv::profile {
namespace {

// A current (in milliamperes), the charge drawn (in milliampere-hours) and the temperature (in
// tenths of a degree: a cold battery is below zero) may be written as the signed values they
// stand for.
constexpr std::int64_t kSignedMin = std::numeric_limits<std::int32_t>::min();

using P = PowerStatus;
constexpr Field<P> kPowerFields[] = {
    IntegerField<&P::acLineStatus>("acLineStatus"),
    IntegerField<&P::batteryFlag>("batteryFlag"),
    IntegerField<&P::batteryLifePercent>("batteryLifePercent"),
    IntegerField<&P::batteryLifeTime>("batteryLifeTime"),
    IntegerField<&P::batteryFullLifeTime>("batteryFullLifeTime"),
    IntegerField<&P::backupBatteryFlag>("backupBatteryFlag"),
    IntegerField<&P::backupBatteryLifePercent>("backupBatteryLifePercent"),
    IntegerField<&P::backupBatteryLifeTime>("backupBatteryLifeTime"),
    IntegerField<&P::backupBatteryFullLifeTime>("backupBatteryFullLifeTime"),
    IntegerField<&P::batteryVoltage>("batteryVoltage"),
    IntegerField<&P::batteryCurrent, kSignedMin>("batteryCurrent"),
    IntegerField<&P::batteryAverageCurrent, kSignedMin>("batteryAverageCurrent"),
    IntegerField<&P::batteryAverageInterval>("batteryAverageInterval"),
    IntegerField<&P::batterymAHourConsumed, kSignedMin>("batterymAHourConsumed"),
    IntegerField<&P::batteryTemperature, kSignedMin>("batteryTemperature"),
    IntegerField<&P::backupBatteryVoltage>("backupBatteryVoltage"),
    IntegerField<&P::batteryChemistry>("batteryChemistry"),
};

}  // namespace

void ParsePower(const Json& value, Profile& profile) {
  ReadFields(value, "power", kPowerFields, profile.power);
}

void WritePower(const Profile& profile, OutJson& root) {
  root["power"] = WriteFields(profile.power, kPowerFields);
}

}  // namespace kv::profile
