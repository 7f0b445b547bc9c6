// The host's power status, read straight from the kernel's power-supply class in sysfs (UPower
// would need its daemon running). Each supply is a folder of small text attributes in the units
// of the kernel's ABI: µV, µA, µAh, µWh, µW, seconds, tenths of a degree.
//
// Several system batteries (a laptop with a second pack) are combined into one: energies,
// charges and rates are summed, so the percentage and the times are the machine's, not one
// pack's; per-pack readings (voltage, temperature, chemistry) come from the first by name.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/host_device.h"
#include "device/host_files.h"

namespace kv {
namespace {

using Number = std::optional<std::int64_t>;

// Attributes hold a number or a word; anything longer is not an attribute we know.
constexpr std::size_t kMaxAttributeBytes = 256;
// Far more supplies than any machine has; a bound on what a strange tree can make us read.
constexpr std::size_t kMaxSupplies = 64;
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
// Signed attributes stop one short of the type's minimum so that their magnitude exists.
constexpr std::int64_t kMostNegative = -kLargest;

struct Supply {
  std::string type, scope, status, capacityLevel, technology;
  Number online, capacity, energyNow, energyFull, chargeNow, chargeFull, powerNow, currentNow,
      currentAvg, voltageNow, timeToEmpty, temperature;
};

struct TextAttribute {
  const char* file;
  std::string Supply::*member;
};
constexpr TextAttribute kTextAttributes[] = {
    {"type", &Supply::type},
    {"scope", &Supply::scope},
    {"status", &Supply::status},
    {"capacity_level", &Supply::capacityLevel},
    {"technology", &Supply::technology},
};

// A value outside its range is garbage and counts as missing. Currents and power are signed
// (some drivers report discharge as negative), and so is a battery's temperature below zero.
struct NumberAttribute {
  const char* file;
  Number Supply::*member;
  std::int64_t min;
  std::int64_t max;
};
constexpr NumberAttribute kNumberAttributes[] = {
    {"online", &Supply::online, 0, kLargest},
    {"capacity", &Supply::capacity, 0, 100},
    {"energy_now", &Supply::energyNow, 0, kLargest},
    {"energy_full", &Supply::energyFull, 0, kLargest},
    {"charge_now", &Supply::chargeNow, 0, kLargest},
    {"charge_full", &Supply::chargeFull, 0, kLargest},
    {"power_now", &Supply::powerNow, kMostNegative, kLargest},
    {"current_now", &Supply::currentNow, kMostNegative, kLargest},
    {"current_avg", &Supply::currentAvg, kMostNegative, kLargest},
    {"voltage_now", &Supply::voltageNow, 0, kLargest},
    {"time_to_empty_now", &Supply::timeToEmpty, 0, kLargest},
    {"temp", &Supply::temperature, kMostNegative, kLargest},
};

// The battery states the kernel reports, in the order that decides for several batteries (one
// charging makes the machine charging), with the AC line each one implies.
struct BatteryState {
  std::string_view status;
  std::uint8_t acLine;
};
constexpr BatteryState kBatteryStates[] = {
    {"Charging", kAcLineOnline},
    {"Discharging", kAcLineOffline},
    {"Not charging", kAcLineOnline},
    {"Full", kAcLineOnline},
};

// Capacity levels from worst to best, with the battery flag each one forces.
struct CapacityLevel {
  std::string_view level;
  std::uint8_t flag;
};
constexpr CapacityLevel kCapacityLevels[] = {
    {"Critical", kBatteryFlagCritical},
    {"Low", kBatteryFlagLow},
    {"Normal", 0},
    {"High", 0},
    {"Full", 0},
};

struct Chemistry {
  std::string_view technology;
  std::uint8_t chemistry;
};
constexpr Chemistry kChemistries[] = {
    {"Li-ion", kChemistryLiIon},
    {"Li-poly", kChemistryLiPoly},
    {"NiMH", kChemistryNiMH},
    {"NiCd", kChemistryNiCd},
};

// Figures that add up across batteries. Each driver's own time estimate covers only its pack,
// so the combined time is worked out from these sums instead.
constexpr Number Supply::*kSummed[] = {
    &Supply::energyNow, &Supply::energyFull, &Supply::chargeNow,  &Supply::chargeFull,
    &Supply::powerNow,  &Supply::currentNow, &Supply::currentAvg,
};

// The attribute's text without its line end; nullopt when it is missing, unreadable, not a
// plain file or longer than any attribute we know.
std::optional<std::string> ReadSupplyAttribute(const std::string& folder, const char* name) {
  return host::ReadAttribute(folder + "/" + name, kMaxAttributeBytes);
}

Supply ReadSupply(const std::string& folder) {
  Supply supply;
  for (const TextAttribute& attribute : kTextAttributes)
    supply.*attribute.member = ReadSupplyAttribute(folder, attribute.file).value_or("");
  for (const NumberAttribute& attribute : kNumberAttributes) {
    if (const auto text = ReadSupplyAttribute(folder, attribute.file))
      supply.*attribute.member = host::ParseNumber(*text, attribute.min, attribute.max);
  }
  return supply;
}

// The supplies under the root in name order; none when it cannot be listed.
std::vector<Supply> ReadSupplies(const std::string& root) {
  std::vector<std::string> folders;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(root, error);
       !error && it != std::filesystem::directory_iterator() && folders.size() < kMaxSupplies;
       it.increment(error)) {
    folders.push_back(it->path().string());
  }
  std::sort(folders.begin(), folders.end());
  std::vector<Supply> supplies;
  supplies.reserve(folders.size());
  for (const std::string& folder : folders)
    supplies.push_back(ReadSupply(folder));
  return supplies;
}

// A peripheral's battery or charger (a wireless mouse) has scope Device: it does not power
// the machine.
bool PowersTheSystem(const Supply& supply) {
  return !supply.type.empty() && supply.scope != "Device";
}
bool IsSystemBattery(const Supply& supply) {
  return PowersTheSystem(supply) && supply.type == "Battery";
}
bool IsLineSupply(const Supply& supply) {
  return PowersTheSystem(supply) && supply.type != "Battery";
}

const BatteryState* StateOf(std::string_view status) {
  const auto* it = std::find_if(std::begin(kBatteryStates), std::end(kBatteryStates),
                                [status](const BatteryState& s) { return s.status == status; });
  return it != std::end(kBatteryStates) ? it : nullptr;
}

const CapacityLevel* LevelOf(std::string_view level) {
  const auto* it = std::find_if(std::begin(kCapacityLevels), std::end(kCapacityLevels),
                                [level](const CapacityLevel& l) { return l.level == level; });
  return it != std::end(kCapacityLevels) ? it : nullptr;
}

Number SumOfAll(const std::vector<Supply>& batteries, Number Supply::*member) {
  std::int64_t total = 0;
  for (const Supply& battery : batteries) {
    const Number& value = battery.*member;
    if (!value || __builtin_add_overflow(total, *value, &total)) return std::nullopt;
  }
  return total;
}

Number MeanCapacity(const std::vector<Supply>& batteries) {
  const Number total = SumOfAll(batteries, &Supply::capacity);
  if (!total) return std::nullopt;
  return *total / static_cast<std::int64_t>(batteries.size());
}

// The machine's state is the first in kBatteryStates that any battery is in.
std::string CombinedStatus(const std::vector<Supply>& batteries) {
  for (const BatteryState& state : kBatteryStates) {
    if (std::any_of(batteries.begin(), batteries.end(),
                    [&state](const Supply& b) { return b.status == state.status; }))
      return std::string(state.status);
  }
  return batteries.front().status;
}

// The machine is only as low as its best battery.
std::string CombinedLevel(const std::vector<Supply>& batteries) {
  const CapacityLevel* best = nullptr;
  for (const Supply& battery : batteries) {
    const CapacityLevel* level = LevelOf(battery.capacityLevel);
    if (level != nullptr && (best == nullptr || level > best)) best = level;
  }
  return best != nullptr ? std::string(best->level) : std::string();
}

Supply CombineBatteries(const std::vector<Supply>& batteries) {
  if (batteries.size() == 1) return batteries.front();
  Supply combined = batteries.front();
  combined.timeToEmpty.reset();
  for (const auto member : kSummed)
    combined.*member = SumOfAll(batteries, member);
  // The summed energies or charges weigh each pack by its size; the drivers' own percentages
  // are averaged only when nothing better is known.
  const bool summedAmounts =
      (combined.energyNow && combined.energyFull) || (combined.chargeNow && combined.chargeFull);
  combined.capacity = summedAmounts ? std::nullopt : MeanCapacity(batteries);
  combined.status = CombinedStatus(batteries);
  combined.capacityLevel = CombinedLevel(batteries);
  return combined;
}

std::uint8_t AcLine(const std::vector<Supply>& supplies, const Supply* battery) {
  bool reported = false;
  for (const Supply& supply : supplies) {
    if (!IsLineSupply(supply) || !supply.online) continue;
    if (*supply.online > 0) return kAcLineOnline;
    reported = true;
  }
  if (reported) return kAcLineOffline;
  // Nothing but mains can run a machine with neither battery nor charger.
  if (battery == nullptr) return kAcLineOnline;
  const BatteryState* state = StateOf(battery->status);
  return state != nullptr ? state->acLine : kPowerUnknownByte;
}

std::optional<std::uint8_t> PercentOf(Number now, Number full) {
  if (!now || !full || *full <= 0) return std::nullopt;
  // A pack may briefly hold more than its last full charge.
  const double percent =
      std::min(100.0, 100.0 * static_cast<double>(*now) / static_cast<double>(*full));
  return static_cast<std::uint8_t>(std::lround(percent));
}

std::uint8_t Percentage(const Supply& battery) {
  if (battery.capacity) return static_cast<std::uint8_t>(*battery.capacity);
  if (const auto percent = PercentOf(battery.energyNow, battery.energyFull)) return *percent;
  return PercentOf(battery.chargeNow, battery.chargeFull).value_or(kPowerUnknownByte);
}

std::uint8_t FlagOfPercentage(std::uint8_t percent) {
  if (percent < 5) return kBatteryFlagCritical;
  if (percent < 33) return kBatteryFlagLow;
  return percent > 66 ? kBatteryFlagHigh : 0;
}

std::uint8_t BatteryFlag(const Supply& battery, std::uint8_t percent) {
  const CapacityLevel* level = LevelOf(battery.capacityLevel);
  const bool knowsPercent = percent != kPowerUnknownByte;
  if (!knowsPercent && level == nullptr && StateOf(battery.status) == nullptr)
    return kPowerUnknownByte;
  std::uint8_t flag = level != nullptr ? level->flag : 0;
  if (flag == 0 && knowsPercent) flag = FlagOfPercentage(percent);
  if (battery.status == "Charging") flag |= kBatteryFlagCharging;
  return flag;
}

// Seconds to use up an amount (µWh or µAh) at a rate (µW or µA): hours, times 3600.
std::uint32_t SecondsAt(Number amount, Number rate) {
  if (!amount || !rate || *rate == 0) return kPowerUnknownTime;
  const double seconds =
      static_cast<double>(*amount) * 3600.0 / std::abs(static_cast<double>(*rate));
  return seconds < kPowerUnknownTime ? static_cast<std::uint32_t>(seconds) : kPowerUnknownTime;
}

std::uint32_t LifeTime(const Supply& battery) {
  if (battery.timeToEmpty && *battery.timeToEmpty < kPowerUnknownTime)
    return static_cast<std::uint32_t>(*battery.timeToEmpty);
  const std::uint32_t fromEnergy = SecondsAt(battery.energyNow, battery.powerNow);
  return fromEnergy != kPowerUnknownTime ? fromEnergy
                                         : SecondsAt(battery.chargeNow, battery.currentNow);
}

std::uint32_t FullLifeTime(const Supply& battery) {
  const std::uint32_t fromEnergy = SecondsAt(battery.energyFull, battery.powerNow);
  return fromEnergy != kPowerUnknownTime ? fromEnergy
                                         : SecondsAt(battery.chargeFull, battery.currentNow);
}

// A value in thousandths of the record's unit, scaled down; 0 when it does not fit.
std::uint32_t Thousandths(Number value) {
  if (!value || *value / 1000 > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(*value / 1000);
}

std::uint32_t TwosComplement(std::int64_t value) {
  const bool fits = value >= std::numeric_limits<std::int32_t>::min() &&
                    value <= std::numeric_limits<std::int32_t>::max();
  return fits ? static_cast<std::uint32_t>(value) : 0;
}

// Milliamperes, negative while discharging. Many drivers report the current's size only, so
// the battery's state gives the sign where it is known.
std::uint32_t Milliamperes(Number microamperes, std::string_view status) {
  if (!microamperes) return 0;
  const std::int64_t size = std::abs(*microamperes / 1000);
  if (status == "Discharging") return TwosComplement(-size);
  if (status == "Charging") return TwosComplement(size);
  return TwosComplement(*microamperes / 1000);
}

std::uint32_t MilliampHoursConsumed(const Supply& battery) {
  if (!battery.chargeNow || !battery.chargeFull || *battery.chargeFull < *battery.chargeNow)
    return 0;
  return Thousandths(*battery.chargeFull - *battery.chargeNow);
}

std::uint8_t ChemistryOf(std::string_view technology) {
  const auto* it =
      std::find_if(std::begin(kChemistries), std::end(kChemistries),
                   [technology](const Chemistry& c) { return c.technology == technology; });
  return it != std::end(kChemistries) ? it->chemistry : kPowerUnknownByte;
}

void DescribeBattery(const Supply& battery, PowerStatus& status) {
  status.batteryLifePercent = Percentage(battery);
  status.batteryFlag = BatteryFlag(battery, status.batteryLifePercent);
  if (battery.status == "Discharging") {
    status.batteryLifeTime = LifeTime(battery);
    status.batteryFullLifeTime = FullLifeTime(battery);
  }
  status.batteryVoltage = Thousandths(battery.voltageNow);
  status.batteryCurrent = Milliamperes(battery.currentNow, battery.status);
  status.batteryAverageCurrent =
      battery.currentAvg ? Milliamperes(battery.currentAvg, battery.status) : status.batteryCurrent;
  status.batterymAHourConsumed = MilliampHoursConsumed(battery);
  status.batteryTemperature = battery.temperature ? TwosComplement(*battery.temperature) : 0;
  status.batteryChemistry = ChemistryOf(battery.technology);
}

PowerStatus StatusOf(const std::vector<Supply>& supplies) {
  std::vector<Supply> batteries;
  std::copy_if(supplies.begin(), supplies.end(), std::back_inserter(batteries), IsSystemBattery);
  PowerStatus status;
  if (batteries.empty()) {
    status.acLineStatus = AcLine(supplies, nullptr);
    return status;
  }
  const Supply battery = CombineBatteries(batteries);
  status.acLineStatus = AcLine(supplies, &battery);
  DescribeBattery(battery, status);
  return status;
}

}  // namespace

PowerStatus HostDevice::Power() const {
  return StatusOf(ReadSupplies(paths_.powerSupplyRoot));
}

}  // namespace kv
