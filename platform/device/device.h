// Devices: where the platform's system facts come from. HostDevice answers from the Linux
// machine it runs on; ProfileDevice from a JSON profile of a handheld, for tests and demos.
// Each query the program can make is a method here; missing sources give the CE "unknown"
// values, never an error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/power.h"

namespace kv {

struct ScreenInfo {
  int width = 640;
  int height = 240;
  int bitsPerPixel = 16;

  bool operator==(const ScreenInfo&) const = default;
};

// The processor, the operating system and the device's own texts. Texts are UTF-8; a text or
// time-out the device cannot tell is absent, and the query for it fails.
struct SystemFacts {
  std::uint16_t processorArchitecture = 0xFFFF;  // PROCESSOR_ARCHITECTURE_*, unknown
  std::uint32_t processorType = 0;               // PROCESSOR_* (386, 2577, ...), 0 unknown
  std::uint16_t processorLevel = 0;
  std::uint16_t processorRevision = 0;
  std::uint32_t numberOfProcessors = 1;
  std::uint32_t pageSize = 4096;
  std::uint64_t minimumApplicationAddress = 0x10000;
  std::uint64_t maximumApplicationAddress = 0x7FFFFFFF;
  std::uint32_t majorVersion = 3;
  std::uint32_t minorVersion = 0;
  std::uint32_t buildNumber = 0;
  std::optional<std::string> oemInfo;               // the model, SPI_GETOEMINFO
  std::optional<std::string> platformType;          // the kind of device, SPI_GETPLATFORMTYPE
  std::optional<std::uint32_t> batteryIdleTimeout;  // seconds on battery before switching off

  bool operator==(const SystemFacts&) const = default;
};

// Byte counts of the program memory (physical) and the process's virtual address space.
struct MemoryFacts {
  std::uint64_t totalPhys = 0;
  std::uint64_t availPhys = 0;
  std::uint64_t totalVirtual = 0;
  std::uint64_t availVirtual = 0;
  bool physicalKnown = true;  // false when the device could not read it (the counts are 0)

  bool operator==(const MemoryFacts&) const = default;
};

// Byte counts of the object store, the file system that holds the device's files.
struct StoreFacts {
  std::uint64_t storeSize = 0;
  std::uint64_t freeSize = 0;

  bool operator==(const StoreFacts&) const = default;
};

struct DiskSpace {
  std::uint64_t freeToCaller = 0;
  std::uint64_t total = 0;
  std::uint64_t totalFree = 0;

  bool operator==(const DiskSpace&) const = default;
};

// A storage card as the device reports it: the folder it appears as in the root ("Storage
// Card", "Storage Card2", ...) and what the device needs to measure it again.
struct StorageMedium {
  std::string name;    // UTF-8 folder name, no backslash
  std::string source;  // the host's mount point, or the profile's index; opaque to the kernel

  bool operator==(const StorageMedium&) const = default;
};

// The system default locale as GetLocaleInfoW reports it: texts in UTF-8, exactly as shown
// (the language id as four hex digits, the country code as the dialling code). A value the
// device cannot tell is absent, and the query for it fails.
struct LocaleFacts {
  std::uint32_t ansiCodePage = 1252;
  std::optional<std::string> languageId;           // LOCALE_ILANGUAGE, "0405"
  std::optional<std::string> languageNameLocal;    // LOCALE_SLANGUAGE, "čeština"
  std::optional<std::string> languageNameEnglish;  // LOCALE_SENGLANGUAGE, "Czech"
  std::optional<std::string> countryCode;          // LOCALE_ICOUNTRY, "420"
  std::optional<std::string> countryNameLocal;     // LOCALE_SCOUNTRY, "Česko"
  std::optional<std::string> countryNameEnglish;   // LOCALE_SENGCOUNTRY, "Czechia"
  std::optional<std::string> currencySymbol;       // LOCALE_SCURRENCY, "Kč"

  bool operator==(const LocaleFacts&) const = default;
};

// What tells a process apart from a later one under its number, as far as a device can tell:
// when it started, its parent and the kernel's own name for it. Two processes that share all
// three and the number cannot be told apart. Only the device that gave it can read it.
struct ProcessIdentity {
  std::uint64_t startTime = 0;
  std::uint32_t parent = 0;
  std::uint64_t kernelName = 0;  // a hash of the name

  bool operator==(const ProcessIdentity&) const = default;
};

// A running process as a snapshot sees it.
struct ProcessInfo {
  std::uint32_t id = 0;
  std::uint32_t threads = 0;
  std::string name;  // the executable's file name: UTF-8 from a profile, the host's own bytes
  ProcessIdentity identity;

  bool operator==(const ProcessInfo&) const = default;
};

// The processes of one snapshot. complete is false when the device could not look at every
// process (it ran out of descriptors, say): a process missing from the list may still run.
struct ProcessList {
  std::vector<ProcessInfo> processes;
  bool complete = true;
};

// A process the device has opened in order to end it, checked to be the one a snapshot saw.
class OpenedProcess {
 public:
  virtual ~OpenedProcess() = default;
  // Whether it is the process the platform itself runs in, which is never killed: the
  // platform ends the program the normal way instead.
  virtual bool IsCurrent() const = 0;
  // Ends it; false when the device refuses (another user's process, a system process).
  virtual bool Terminate() = 0;
};

// The number the shell's windows give as their process on a device that has no process for its
// shell: one past the highest number a Linux kernel gives a process (PID_MAX_LIMIT), which no
// host process ever has.
constexpr std::uint32_t kShellWithoutProcess = std::uint32_t{1} << 22;

class Device {
 public:
  virtual ~Device() = default;
  virtual std::string Name() const = 0;
  // The emulated screen at boot.
  virtual ScreenInfo Screen() const = 0;
  // The power supply and the battery now. Never fails: what the device cannot tell is unknown.
  virtual PowerStatus Power() const = 0;
  virtual SystemFacts System() const = 0;
  virtual MemoryFacts Memory() const = 0;
  // The object store. rootHostPath is the host folder of the device's root, whose file
  // system the store is on a host; nullopt when it cannot be measured.
  virtual std::optional<StoreFacts> ObjectStore(const std::string& rootHostPath) const = 0;
  // The storage cards now, in the order they were inserted (mounted).
  virtual std::vector<StorageMedium> Media() const = 0;
  // A card's space now; nullopt when it cannot be measured (it was removed, say).
  virtual std::optional<DiskSpace> MediumSpace(const StorageMedium& medium) const = 0;
  // The locale does not change while the device runs; the facts live as long as the device.
  virtual const LocaleFacts& Locale() const = 0;
  // The live processes, in the device's own order; processes that have ended are not listed.
  virtual ProcessList Processes() const = 0;
  // The process with this number, if it still has this identity; null when it has ended or
  // the number now belongs to another process.
  virtual std::unique_ptr<OpenedProcess> OpenProcess(std::uint32_t id,
                                                     const ProcessIdentity& identity) = 0;
  // The process of the device's shell, whose windows (the desktop, the taskbar) are not the
  // program's. A device whose processes include none for its shell, as the host's (Linux's
  // own) do not, gives a number that none of them has.
  virtual std::uint32_t ShellProcess() const { return kShellWithoutProcess; }
};

// Where the host device reads its facts; tests point these at fake trees.
struct HostPaths {
  std::string powerSupplyRoot = "/sys/class/power_supply";
  std::string procRoot = "/proc";  // meminfo, self/mountinfo, sys/vm, the processes
  std::string sysRoot = "/sys";    // dev/block, fs/cgroup, class/dmi/id
  std::string osRelease = "/etc/os-release";
  // The folder of the device's modules (host_mounts.h says which); empty: none, and the host
  // reports no storage cards.
  std::string modules = {};
};

// The Linux host. The screen is the one the executable's options ask for.
std::unique_ptr<Device> MakeHostDevice(const ScreenInfo& screen, HostPaths paths = {});

// A device described by a JSON profile. Throws std::runtime_error with a readable message
// when the text is not a valid profile. A screen size given here (the executable's --screen)
// wins over the profile's.
std::unique_ptr<Device> MakeProfileDeviceFromJson(const std::string& json);
std::unique_ptr<Device> MakeProfileDeviceFromFile(const std::string& path,
                                                  const std::optional<ScreenInfo>& screen = {});

}  // namespace kv
