// The host's processor, address space and model texts.
//
// The model comes from the firmware's DMI tables, which PCs have and most ARM boards, containers
// and some virtual machines lack; without them the host is named by its distribution and host
// name. Linux keeps no system-wide "switch off after N seconds on battery" setting (that lives
// in desktop daemons' own configuration, if anywhere), so the idle time-out stays absent and
// its query fails.
#include <fnmatch.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>

#include "device/host_device.h"
#include "device/host_facts.h"
#include "device/host_files.h"
#include "device/host_kept.h"

namespace kv {
namespace host {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// CE reports the build of its OS image. A host runs no CE image; this is the first build of the
// layer's own CE 3.0.
constexpr std::uint32_t kBuildNumber = 1;
// What the kernel has shipped as vm.mmap_min_addr since it became configurable.
constexpr std::uint64_t kDefaultMmapMinAddr = 0x10000;

// Small files; the bounds only stop a strange tree from making us read without end.
constexpr std::size_t kMaxTextBytes = std::size_t{64} * 1024;
constexpr std::size_t kMaxAttributeBytes = 256;
// /proc/cpuinfo holds a block of about 1.5 KiB per processor, and only the first is read: the
// kernel formats the rest only if asked, which on a large machine costs milliseconds.
constexpr std::size_t kCpuinfoStartBytes = std::size_t{16} * 1024;

// The /proc/cpuinfo keys of the processor's level and of the two bytes of its revision.
struct CpuinfoKeys {
  std::string_view level, revisionHigh, revisionLow;
};
constexpr CpuinfoKeys kX86Keys{"cpu family", "model", "stepping"};
constexpr CpuinfoKeys kArmKeys{"CPU architecture", "CPU variant", "CPU revision"};

// The address-space sizes are the kernel's default TASK_SIZE for each port: the bound a process
// gets without asking mmap for more (kernels with 5-level x86 or 52-bit ARM page tables map
// above 2^47 and 2^48 only for callers that pass such a hint).
struct Machine {
  const char* pattern;  // fnmatch(3) glob over uname's machine
  std::uint16_t architecture;
  std::uint32_t processorType;
  std::uint64_t userSpaceBytes;
  const CpuinfoKeys* cpuinfo;
};
constexpr Machine kMachines[] = {
    // 4-level paging: 2^47 less the guard page below the non-canonical hole.
    {"x86_64", 0, 586, (std::uint64_t{1} << 47) - 4096, &kX86Keys},
    // The default 3 GiB / 1 GiB split between user and kernel.
    {"i?86", 0, 586, 3 * kGiB, &kX86Keys},
    // 48-bit virtual addresses, the distributions' configuration.
    {"aarch64", 5, 0, std::uint64_t{1} << 48, &kArmKeys},
    // The 3/1 split less the 16 MiB that modules take below the kernel.
    {"arm*", 5, 0, 3 * kGiB - 16 * kMiB, &kArmKeys},
    // xuseg as the classic 64-bit cores implement it: 40 bits.
    {"mips64*", 1, 4000, std::uint64_t{1} << 40, nullptr},
    // kuseg's 2 GiB less the 32 KiB the kernel keeps at its top.
    {"mips*", 1, 4000, 0x7FFF8000, nullptr},
    // The 128 TiB default window of ppc64.
    {"ppc64*", 3, 0, std::uint64_t{1} << 47, nullptr},
    {"powerpc64*", 3, 0, std::uint64_t{1} << 47, nullptr},
    {"ppc*", 3, 0, 3 * kGiB, nullptr},
    {"powerpc*", 3, 0, 3 * kGiB, nullptr},
    // SuperH's user space ends 64 MiB below P1, at 2 GiB.
    {"sh3*", 4, 10003, 0x7C000000, nullptr},
    {"sh4*", 4, 10005, 0x7C000000, nullptr},
    // Alpha's 4 TiB (42-bit) user space.
    {"alpha*", 2, 0, std::uint64_t{1} << 42, nullptr},
};
// Ports not listed: 2^47, the default of most 64-bit ports, or the common 3 GiB for 32 bits.
constexpr std::uint64_t kOtherUserSpaceBytes =
    sizeof(void*) >= 8 ? std::uint64_t{1} << 47 : 3 * kGiB;

const Machine* MachineOf(std::string_view machine) {
  const std::string name(machine);
  const auto* it = std::find_if(std::begin(kMachines), std::end(kMachines), [&](const Machine& m) {
    return ::fnmatch(m.pattern, name.c_str(), 0) == 0;
  });
  return it != std::end(kMachines) ? it : nullptr;
}

std::string ThisMachine() {
  utsname names{};
  if (::uname(&names) != 0) return {};
  return {names.machine, ::strnlen(names.machine, sizeof names.machine)};
}

// A "key : value" of /proc/cpuinfo's first block, the first processor's.
std::optional<std::string_view> CpuinfoValue(std::string_view cpuinfo, std::string_view key) {
  Lines lines(cpuinfo.substr(0, cpuinfo.find("\n\n")));
  std::string_view line;
  while (lines.Next(line)) {
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && TrimSpace(line.substr(0, colon)) == key)
      return TrimSpace(line.substr(colon + 1));
  }
  return std::nullopt;
}

// cpuinfo numbers are decimal, or hexadecimal with 0x (ARM's variant and part).
std::uint16_t CpuinfoNumber(std::string_view cpuinfo, std::string_view key, std::int64_t max) {
  const std::optional<std::string_view> text = CpuinfoValue(cpuinfo, key);
  if (!text) return 0;
  if (!text->starts_with("0x"))
    return static_cast<std::uint16_t>(ParseNumber(*text, 0, max).value_or(0));
  std::int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data() + 2, end, value, 16);
  const bool valid =
      text->size() > 2 && error == std::errc{} && stop == end && value >= 0 && value <= max;
  return valid ? static_cast<std::uint16_t>(value) : 0;
}

// Characters a backslash escapes inside double quotes, as in the shell.
constexpr std::string_view kEscapable = "\\\"$`";

// A shell-style value: unquoted, "double quoted" with backslash escapes, or 'single quoted'
// verbatim, in any sequence; unquoted white space ends it, as in the shell.
std::optional<std::string> UnquotedValue(std::string_view raw) {
  std::string value;
  char quote = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    const bool escapes = c == '\\' && i + 1 < raw.size() && quote != '\'' &&
                         (quote == 0 || kEscapable.find(raw[i + 1]) != std::string_view::npos);
    if (escapes) {
      value += raw[++i];
    } else if (quote != 0 && c == quote) {
      quote = 0;
    } else if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (quote == 0 && (c == ' ' || c == '\t')) {
      break;
    } else {
      value += c;
    }
  }
  if (quote != 0) return std::nullopt;
  return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// What firmware leaves in DMI fields its maker was meant to fill (compared without case).
constexpr std::string_view kDmiPlaceholders[] = {
    "To be filled by O.E.M.",
    "To be filled by OEM",
    "System manufacturer",
    "System Product Name",
    "System Version",
    "Default string",
    "Not Applicable",
    "Not Specified",
    "Not Available",
    "None",
    "N/A",
    "OEM",
    "O.E.M.",
    "Unknown",
    "Undefined",
    "Type1ProductConfigId",
    "Type1Family",
    "Product Name",
    "Manufacturer",
    "Family",
    "Base Board Product Name",
    "Chassis Manufacturer",
    "Invalid",
    "x.x",
    "0123456789",
    "123456789",
    "XXXXX",
};

std::optional<std::string> DmiText(const std::string& folder, const char* name) {
  const std::optional<std::string> raw = ReadAttribute(folder + "/" + name);
  if (!raw) return std::nullopt;
  const std::string_view text = TrimSpace(*raw);
  const bool placeholder =
      text.empty() ||
      std::any_of(std::begin(kDmiPlaceholders), std::end(kDmiPlaceholders),
                  [text](std::string_view p) { return EqualsIgnoringCase(text, p); });
  if (placeholder) return std::nullopt;
  return std::string(text);
}

// The maker and the model ("Dell Inc. Latitude 7490"), the maker once when the model already
// starts with it ("HP EliteBook 840 G5"). A maker alone names no model.
std::optional<std::string> DmiModel(const std::string& folder) {
  const std::optional<std::string> vendor = DmiText(folder, "sys_vendor");
  std::optional<std::string> product = DmiText(folder, "product_name");
  if (!product || !vendor) return product;
  if (EqualsIgnoringCase(std::string_view(*product).substr(0, vendor->size()), *vendor))
    return product;
  return *vendor + " " + *product;
}

// The enclosure types of the SMBIOS standard. Other (1) and Unknown (2) say nothing.
struct Chassis {
  int type;
  std::string_view word;
};
constexpr Chassis kChassisTypes[] = {
    {3, "Desktop"},
    {4, "Low Profile Desktop"},
    {5, "Pizza Box"},
    {6, "Mini Tower"},
    {7, "Tower"},
    {8, "Portable"},
    {9, "Laptop"},
    {10, "Notebook"},
    {11, "Hand Held"},
    {12, "Docking Station"},
    {13, "All in One"},
    {14, "Sub Notebook"},
    {15, "Space-saving"},
    {16, "Lunch Box"},
    {17, "Main Server Chassis"},
    {18, "Expansion Chassis"},
    {19, "SubChassis"},
    {20, "Bus Expansion Chassis"},
    {21, "Peripheral Chassis"},
    {22, "RAID Chassis"},
    {23, "Rack Mount Chassis"},
    {24, "Sealed-case PC"},
    {25, "Multi-system chassis"},
    {26, "Compact PCI"},
    {27, "Advanced TCA"},
    {28, "Blade"},
    {29, "Blade Enclosure"},
    {30, "Tablet"},
    {31, "Convertible"},
    {32, "Detachable"},
    {33, "IoT Gateway"},
    {34, "Embedded PC"},
    {35, "Mini PC"},
    {36, "Stick PC"},
};
// The type byte's top bit tells whether the chassis has a lock.
constexpr std::int64_t kChassisTypeMask = 0x7F;

std::optional<std::string> ChassisWord(const std::string& folder) {
  const std::optional<std::string> text = ReadAttribute(folder + "/chassis_type");
  const std::optional<std::int64_t> type = text ? ParseNumber(*text, 0, 255) : std::nullopt;
  if (!type) return std::nullopt;
  const auto* it =
      std::find_if(std::begin(kChassisTypes), std::end(kChassisTypes),
                   [t = *type & kChassisTypeMask](const Chassis& c) { return c.type == t; });
  if (it == std::end(kChassisTypes)) return std::nullopt;
  return std::string(it->word);
}

// The distribution's name, as os-release(5) says to show it.
std::optional<std::string> OsName(const std::string& path) {
  // /etc/os-release is normally a link into /usr/lib, and the bounded reader opens no links.
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  const std::optional<std::string> text = ReadHostFile(target.string(), kMaxTextBytes);
  if (!text) return std::nullopt;
  for (const std::string_view key : {"PRETTY_NAME", "NAME"}) {
    if (std::optional<std::string> value = OsReleaseValue(*text, key)) {
      const std::string_view name = TrimSpace(*value);
      if (!name.empty()) return std::string(name);
    }
  }
  return std::nullopt;
}

std::optional<std::string> HostName(KernelFile& file) {
  const std::optional<std::string> raw = file.Read(kMaxAttributeBytes);
  if (!raw) return std::nullopt;
  const std::string_view name = TrimSpace(*raw);
  // The kernel's name for a host nobody has named.
  if (name.empty() || name == "(none)") return std::nullopt;
  return std::string(name);
}

// The kernel's list of the processors online; what the C library says when it cannot be read.
std::uint32_t OnlineProcessors(KernelFile& file) {
  const std::optional<std::string> list = file.Read(kMaxTextBytes);
  if (const std::optional<std::uint32_t> count = list ? CpuListCount(*list) : std::nullopt)
    return *count;
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<std::uint32_t>(count) : 1;
}

std::uint32_t PageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint32_t>(size) : 4096;
}

// The lowest address mmap hands out.
std::uint64_t MinimumAddress(KernelFile& file, std::uint64_t userSpaceBytes) {
  const std::optional<std::string> text = file.Read(kMaxTextBytes);
  const auto limit = static_cast<std::int64_t>(
      std::min<std::uint64_t>(userSpaceBytes - 1, std::numeric_limits<std::int64_t>::max()));
  const std::optional<std::int64_t> value =
      text ? ParseNumber(TrimSpace(*text), 0, limit) : std::nullopt;
  return value ? static_cast<std::uint64_t>(*value) : kDefaultMmapMinAddr;
}

}  // namespace

Processor ProcessorOf(std::string_view machine) {
  const Machine* m = MachineOf(machine);
  if (m == nullptr) return {};
  return {m->architecture, m->processorType};
}

ProcessorModel ProcessorModelOf(std::string_view machine, std::string_view cpuinfo) {
  const Machine* m = MachineOf(machine);
  if (m == nullptr || m->cpuinfo == nullptr) return {};
  const CpuinfoKeys& keys = *m->cpuinfo;
  const std::uint16_t high = CpuinfoNumber(cpuinfo, keys.revisionHigh, 0xFF);
  const std::uint16_t low = CpuinfoNumber(cpuinfo, keys.revisionLow, 0xFF);
  return {CpuinfoNumber(cpuinfo, keys.level, 0xFFFF), static_cast<std::uint16_t>(high << 8 | low)};
}

std::uint64_t UserAddressSpaceSize(std::string_view machine) {
  const Machine* m = MachineOf(machine);
  const std::uint64_t size = m != nullptr ? m->userSpaceBytes : kOtherUserSpaceBytes;
  // A 32-bit process on a 64-bit kernel still sees no more than its pointers reach.
  if constexpr (sizeof(void*) < 8) return std::min<std::uint64_t>(size, std::uint64_t{1} << 32);
  return size;
}

std::uint64_t UserAddressSpaceSize() {
  return UserAddressSpaceSize(ThisMachine());
}

std::optional<std::uint32_t> CpuListCount(std::string_view text) {
  text = TrimSpace(text);
  if (text.empty()) return std::nullopt;
  std::uint64_t count = 0;
  while (!text.empty()) {
    const std::size_t comma = std::min(text.find(','), text.size());
    std::string_view range = text.substr(0, comma);
    text = comma < text.size() ? text.substr(comma + 1) : std::string_view();
    const std::size_t dash = range.find('-');
    constexpr std::int64_t kMaxCpu = std::numeric_limits<std::uint32_t>::max();
    const auto first = ParseNumber(range.substr(0, dash), 0, kMaxCpu);
    const auto last =
        dash == std::string_view::npos ? first : ParseNumber(range.substr(dash + 1), 0, kMaxCpu);
    if (!first || !last || *last < *first) return std::nullopt;
    count += static_cast<std::uint64_t>(*last - *first) + 1;
    if (count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(count);
}

std::optional<std::string> OsReleaseValue(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    line = TrimSpace(line);
    const std::size_t equals = line.find('=');
    if (line.starts_with('#') || equals == std::string_view::npos || line.substr(0, equals) != key)
      continue;
    if (std::optional<std::string> value = UnquotedValue(line.substr(equals + 1)))
      found = std::move(value);
  }
  return found;
}

}  // namespace host

namespace {

// The facts that cannot change while the machine runs, into `kept`.
void ReadFixedSystem(const HostPaths& paths, HostDevice::Kept::System& kept) {
  const std::string machine = host::ThisMachine();
  const std::string dmi = paths.sysRoot + "/class/dmi/id";
  const std::optional<std::string> cpuinfo =
      host::ReadHostFileStart(paths.procRoot + "/cpuinfo", host::kCpuinfoStartBytes);
  const host::Processor processor = host::ProcessorOf(machine);
  const host::ProcessorModel model = host::ProcessorModelOf(machine, cpuinfo.value_or(""));
  kept.userSpace = host::UserAddressSpaceSize(machine);

  SystemFacts& facts = kept.fixed;
  facts.processorArchitecture = processor.architecture;
  facts.processorType = processor.type;
  facts.processorLevel = model.level;
  facts.processorRevision = model.revision;
  facts.pageSize = host::PageSize();
  facts.maximumApplicationAddress = kept.userSpace - 1;
  facts.majorVersion = 3;
  facts.minorVersion = 0;
  facts.buildNumber = host::kBuildNumber;
  facts.oemInfo = host::DmiModel(dmi);
  kept.modelFromFirmware = facts.oemInfo.has_value();
  if (!kept.modelFromFirmware) kept.osName = host::OsName(paths.osRelease);
  facts.platformType = host::ChassisWord(dmi);
  if (!facts.platformType) facts.platformType = host::DmiText(dmi, "product_family");
  if (!facts.platformType) facts.platformType = "Linux";
}

}  // namespace

SystemFacts HostDevice::System() const {
  Kept::System& kept = kept_->system;
  std::call_once(kept.read, [&] { ReadFixedSystem(paths_, kept); });
  SystemFacts facts = kept.fixed;
  const std::lock_guard<std::mutex> hold(kept.lock);
  facts.numberOfProcessors = host::OnlineProcessors(kept.cpusOnline);
  facts.minimumApplicationAddress = host::MinimumAddress(kept.mmapMinAddr, kept.userSpace);
  // Without DMI: "Debian GNU/Linux 12 (bookworm) on myhost", either half alone when the other
  // is unknown.
  if (!kept.modelFromFirmware) {
    const std::optional<std::string> host = host::HostName(kept.hostName);
    facts.oemInfo = host ? kept.osName.value_or("Linux") + " on " + *host : kept.osName;
  }
  return facts;
}

}  // namespace kv
