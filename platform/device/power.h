// The power status as a device knows it: the fields of the CE power record, in its units
// (percent, seconds, mV, mA, mAh, tenths of a degree) and with its "unknown" values. The
// defaults describe a machine on mains with no battery, which is what a device reports when
// it knows nothing else.
#pragma once

#include <cstdint>

namespace kv {

inline constexpr std::uint8_t kPowerUnknownByte = 0xFF;
inline constexpr std::uint32_t kPowerUnknownTime = 0xFFFFFFFF;
inline constexpr std::uint8_t kAcLineOffline = 0;
inline constexpr std::uint8_t kAcLineOnline = 1;
inline constexpr std::uint8_t kBatteryFlagHigh = 1;
inline constexpr std::uint8_t kBatteryFlagLow = 2;
inline constexpr std::uint8_t kBatteryFlagCritical = 4;
inline constexpr std::uint8_t kBatteryFlagCharging = 8;
inline constexpr std::uint8_t kBatteryFlagNoBattery = 0x80;
inline constexpr std::uint8_t kChemistryNiCd = 2;
inline constexpr std::uint8_t kChemistryNiMH = 3;
inline constexpr std::uint8_t kChemistryLiIon = 4;
inline constexpr std::uint8_t kChemistryLiPoly = 5;

struct PowerStatus {
  std::uint8_t acLineStatus = kAcLineOnline;
  std::uint8_t batteryFlag = kBatteryFlagNoBattery;
  std::uint8_t batteryLifePercent = kPowerUnknownByte;
  std::uint32_t batteryLifeTime = kPowerUnknownTime;
  std::uint32_t batteryFullLifeTime = kPowerUnknownTime;
  std::uint8_t backupBatteryFlag = kPowerUnknownByte;
  std::uint8_t backupBatteryLifePercent = kPowerUnknownByte;
  std::uint32_t backupBatteryLifeTime = kPowerUnknownTime;
  std::uint32_t backupBatteryFullLifeTime = kPowerUnknownTime;
  std::uint32_t batteryVoltage = 0;
  // Signed milliamperes (negative while discharging) held as their two's complement, as the
  // record carries them.
  std::uint32_t batteryCurrent = 0;
  std::uint32_t batteryAverageCurrent = 0;
  std::uint32_t batteryAverageInterval = 0;
  std::uint32_t batterymAHourConsumed = 0;
  // Tenths of a degree Celsius; below zero as two's complement, like the currents.
  std::uint32_t batteryTemperature = 0;
  std::uint32_t backupBatteryVoltage = 0;
  std::uint8_t batteryChemistry = kPowerUnknownByte;

  bool operator==(const PowerStatus&) const = default;
};

}  // namespace kv
