/*
 * Checks the system facts a host device reports: the processor, the address bounds, the device's
 * name and its platform type. Table tests feed literal text to the parsers in host; the fixture
 * tests write a fake proc, sys and etc tree and compare the fields that System() returns. The name
 * follows a chain: the firmware's DMI names first, then the distribution with the host name, then
 * no value. What belongs to the running process, such as its highest address and page size, is
 * checked against the real machine and not the tree.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "device/host_facts.h"
#include "host_tree.h"

namespace kv {
namespace {

using host::OsReleaseValue;
using testing::HostTreeTest;

// Empty if uname fails, which ProcessorOf treats like an unknown machine. The name is copied into
// the returned string, so nothing points into the local struct.
std::string ThisMachine() {
  utsname names{};
  return uname(&names) == 0 ? names.machine : "";
}

// Names have to match as a whole: a trailing space or letter makes the machine unknown, which is
// 0xFFFF with type 0. Type 0 alone does not mean unknown, since the ARM, PowerPC and Alpha rows
// have it too.
TEST(HostProcessor, MachinesMapToCeArchitecturesAndTypes) {
  const struct {
    const char* machine;
    std::uint16_t architecture;
    std::uint32_t type;
  } cases[] = {
      {"x86_64", 0, 586}, {"i386", 0, 586},       {"i686", 0, 586},       {"aarch64", 5, 0},
      {"armv7l", 5, 0},   {"armv6l", 5, 0},       {"mips", 1, 4000},      {"mips64", 1, 4000},
      {"ppc64le", 3, 0},  {"powerpc", 3, 0},      {"sh3", 4, 10003},      {"sh4", 4, 10005},
      {"sh4a", 4, 10005}, {"alpha", 2, 0},        {"riscv64", 0xFFFF, 0}, {"s390x", 0xFFFF, 0},
      {"", 0xFFFF, 0},    {"x86_64 ", 0xFFFF, 0}, {"i786x", 0xFFFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    const host::Processor processor = host::ProcessorOf(c.machine);
    EXPECT_EQ(processor.architecture, c.architecture);
    EXPECT_EQ(processor.type, c.type);
  }
}

// Each size is one past the highest address, so callers subtract 1 to get the last one. For x86_64
// it is 2^47 less one 4 KiB page. riscv64 has a size here although it has no architecture number
// in the table above.
TEST(HostProcessor, AddressSpaceIsTheMachinesDefaultUserSpace) {
  const struct {
    const char* machine;
    std::uint64_t size;
  } cases[] = {
      {"x86_64", 0x7FFFFFFFF000}, {"i686", 0xC0000000},    {"aarch64", 1ULL << 48},
      {"armv7l", 0xBF000000},     {"mips", 0x7FFF8000},    {"ppc64le", 1ULL << 47},
      {"sh4", 0x7C000000},        {"riscv64", 1ULL << 47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    EXPECT_EQ(host::UserAddressSpaceSize(c.machine), c.size);
  }
}

// On x86 the level is the cpu family and the revision is model * 256 + stepping: model 158 is
// 0x9E, so with stepping 9 it is 0x9E09. On ARM the level is the CPU architecture, and variant and
// revision fill the two bytes. The machine name decides which fields are looked up, so ARM text
// under x86_64 gives zeros. A field that is unreadable or too large for its byte, like model 300,
// counts as 0 without spoiling the others.
TEST(HostProcessor, LevelAndRevisionComeFromTheFirstProcessorsBlock) {
  constexpr char kX86[] =
      "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 25\nmodel\t\t: 1\n"
      "model name\t: AMD EPYC\nstepping\t: 2\n\nprocessor\t: 1\ncpu family\t: 6\n";
  constexpr char kArm[] =
      "processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\nCPU architecture: 8\n"
      "CPU variant\t: 0x1\nCPU part\t: 0xd08\nCPU revision\t: 3\n\n";
  const struct {
    const char* machine;
    const char* cpuinfo;
    std::uint16_t level, revision;
  } cases[] = {
      {"x86_64", kX86, 25, 0x0102},
      {"i686", kX86, 25, 0x0102},
      {"aarch64", kArm, 8, 0x0103},
      {"armv7l", kArm, 8, 0x0103},
      {"mips", kX86, 0, 0},  // cpuinfo of a machine whose fields we do not read
      {"x86_64", kArm, 0, 0},
      {"x86_64", "", 0, 0},
      {"x86_64", "cpu family\t: lots\nmodel\t: 300\nstepping\t: -1\n", 0, 0},
      {"x86_64", "cpu family: 6\nmodel: 158\nstepping: 9", 6, 0x9E09},
      {"aarch64", "CPU architecture: AArch64\nCPU variant: 0x\nCPU revision: 0x1", 0, 0x0001},
      {"x86_64", "\n\ncpu family\t: 6\n", 0, 0},  // only a second block says
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " / " + c.cpuinfo);
    const host::ProcessorModel model = host::ProcessorModelOf(c.machine, c.cpuinfo);
    EXPECT_EQ(model.level, c.level);
    EXPECT_EQ(model.revision, c.revision);
  }
}

// Ranges include both ends, so 0-3,8,10-11 is 4 + 1 + 2 = 7. One bad item spoils the whole list,
// and an empty list gives no value instead of 0. The range 0-4294967295 alone holds 2^32
// processors, one more than the 32-bit result can carry.
TEST(HostProcessor, OnlineProcessorsAreCountedFromTheKernelsList) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> count;
  } cases[] = {
      {"0\n", 1},
      {"0-3\n", 4},
      {"0-3,8,10-11\n", 7},
      {"5-5", 1},
      {"", std::nullopt},
      {"3-1", std::nullopt},
      {"0-", std::nullopt},
      {"a", std::nullopt},
      {"-1", std::nullopt},
      {"0,,1", std::nullopt},
      {"0-4294967295,1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::CpuListCount(c.text), c.count);
  }
}

// Inside double quotes a backslash is dropped only before a quote, a dollar sign, a backslash or a
// backtick, so the two characters \n stay as they are. Single quotes keep everything. Quoted
// pieces side by side join into one value, and an unquoted value ends at the first space.
TEST(HostOsRelease, UndoesShellQuotingAsTheFormatDescribes) {
  // The last well-formed assignment wins: an unclosed quote makes its line count for nothing, so
  // an earlier good value stays. An empty value is still a value, unlike a missing key.
  const struct {
    const char* text;
    std::optional<std::string> value;
  } cases[] = {
      {"NAME=Debian\n", "Debian"},
      {"NAME=\"Debian GNU/Linux\"\n", "Debian GNU/Linux"},
      {"NAME='Debian GNU/Linux'\n", "Debian GNU/Linux"},
      {"NAME=\"Say \\\"hi\\\" for \\$5 \\\\ \\`x\\`\"", "Say \"hi\" for $5 \\ `x`"},
      {"NAME=\"kept \\n as is\"", "kept \\n as is"},
      {"NAME='no \\\"escapes\\\" here'", "no \\\"escapes\\\" here"},
      {"NAME=\"Fedora\"' Linux'", "Fedora Linux"},
      {"NAME=Plain\\ word", "Plain word"},
      {"NAME=Debian GNU\n", "Debian"},
      {"NAME=\"Arch Linux\"\r\n", "Arch Linux"},
      {"  NAME=\"indented\"  \n", "indented"},
      {"NAME=\"Zápisník ☃\"", "Zápisník ☃"},
      {"NAME=\n", ""},
      {"NAME=\"unclosed\n", std::nullopt},
      {"NAME='unclosed", std::nullopt},
      {"# NAME=\"comment\"\n", std::nullopt},
      {"PRETTY_NAME=\"other\"\nNAMES=x\nname=y\n", std::nullopt},
      {"NAME=first\nNAME=second\n", "second"},
      {"NAME=good\nNAME=\"bad\n", "good"},
      {"NAME\n=x\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OsReleaseValue(c.text, "NAME"), c.value);
  }
}

class HostSystemTest : public HostTreeTest {
 protected:
  // Ends in a slash because attribute names are appended directly.
  static constexpr char kDmi[] = "sys/class/dmi/id/";
  // Holds both names so that the tests can tell which is used: PRETTY_NAME is expected to win over
  // NAME.
  static constexpr char kDebian[] =
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n";

  void Dmi(const std::string& attribute, const std::string& value) const {
    Write(kDmi + attribute, value + "\n");
  }
  SystemFacts System() const { return Device().System(); }
};

// The vendor is left out when it is a placeholder or when the product name already starts with it,
// as with HP. For the platform type a telling chassis number comes first, then the product family,
// then "Linux"; the Latitude row has both and gives Notebook. Placeholder families are skipped
// whatever their case. Chassis 137 is 128 + 9, and without the lock bit 9 is a laptop.
TEST_F(HostSystemTest, DmiNamesTheModelAndItsChassis) {
  const struct {
    const char* vendor;
    const char* product;
    const char* chassis;
    const char* family;
    const char* oem;
    const char* platform;
  } cases[] = {
      {"Dell Inc.", "Latitude 7490", "10", "Latitude", "Dell Inc. Latitude 7490", "Notebook"},
      {"HP", "HP EliteBook 840 G5", "9", "", "HP EliteBook 840 G5", "Laptop"},
      {"LENOVO", "20XWCTO1WW", "2", "ThinkPad X1 Carbon Gen 9", "LENOVO 20XWCTO1WW",
       "ThinkPad X1 Carbon Gen 9"},
      {"QEMU", "Standard PC (Q35 + ICH9, 2009)", "1", "", "QEMU Standard PC (Q35 + ICH9, 2009)",
       "Linux"},
      {"  Supermicro ", "SYS-1029P", "23", "", "Supermicro SYS-1029P", "Rack Mount Chassis"},
      {"", "MacBookPro18,3", "137", "", "MacBookPro18,3", "Laptop"},  // 0x80 is the lock bit
      {"System manufacturer", "Z590 AORUS", "3", "", "Z590 AORUS", "Desktop"},
      {"Acme", "Mini", "35", "To be filled by O.E.M.", "Acme Mini", "Mini PC"},
      {"Acme", "Pad", "99", "default STRING", "Acme Pad", "Linux"},
      {"Acme", "Pad", "tablet", "", "Acme Pad", "Linux"},
  };
  // Each row overwrites all four files, so nothing carries over and the tree needs no clearing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    Dmi("sys_vendor", c.vendor);
    Dmi("product_name", c.product);
    Dmi("chassis_type", c.chassis);
    Dmi("product_family", c.family);
    const SystemFacts facts = System();
    EXPECT_EQ(facts.oemInfo, c.oem);
    EXPECT_EQ(facts.platformType, c.platform);
  }
}

// The two facts fall back separately: the names are placeholders and get replaced, while the
// chassis number still gives Desktop.
TEST_F(HostSystemTest, PlaceholderDmiFallsBackToTheDistributionAndHostName) {
  Dmi("sys_vendor", "System manufacturer");
  Dmi("product_name", "To Be Filled By O.E.M.");
  Dmi("chassis_type", "3");
  Write("etc/os-release", kDebian);
  Write("proc/sys/kernel/hostname", "myhost\n");
  const SystemFacts facts = System();
  EXPECT_EQ(facts.oemInfo, "Debian GNU/Linux 12 (bookworm) on myhost");
  EXPECT_EQ(facts.platformType, "Desktop");
}

// A blank or missing distribution name becomes "Linux" only if there is a host name to go with it;
// with neither, there is no name at all. A host name of "(none)" counts as unset.
TEST_F(HostSystemTest, WithoutDmiTheDistributionAndHostNameTheDevice) {
  const struct {
    const char* osRelease;  // null: no file
    const char* hostname;   // null: no file
    std::optional<std::string> oem;
  } cases[] = {
      {kDebian, "myhost\n", "Debian GNU/Linux 12 (bookworm) on myhost"},
      {"NAME=Alpine\n", "box", "Alpine on box"},
      {"NAME=\"\"\nPRETTY_NAME=\"  \"\n", "box", "Linux on box"},
      {nullptr, "box", "Linux on box"},
      {kDebian, nullptr, "Debian GNU/Linux 12 (bookworm)"},
      {kDebian, "(none)\n", "Debian GNU/Linux 12 (bookworm)"},
      {"garbage\x01\xff", "\n", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.osRelease != nullptr ? c.osRelease : "(no os-release)");
    // Rows with a null entry need that file to be absent, so both folders are cleared first.
    std::filesystem::remove_all(base_ / "etc");
    std::filesystem::remove_all(base_ / "proc");
    if (c.osRelease != nullptr) Write("etc/os-release", c.osRelease);
    if (c.hostname != nullptr) Write("proc/sys/kernel/hostname", c.hostname);
    const SystemFacts facts = System();
    EXPECT_EQ(facts.oemInfo, c.oem);
    EXPECT_EQ(facts.platformType, "Linux");
  }
}

// Debian's /etc/os-release is a relative link into /usr/lib.
// The firmware's and the distribution's names are read once; what can change while the machine
// runs (the host name, the processors online, the lowest address) is read at every query.
TEST_F(HostSystemTest, OneDeviceReadsWhatCanChangeAtEveryQuery) {
  Write("etc/os-release", kDebian);
  Write("proc/sys/kernel/hostname", "myhost\n");
  Write("proc/sys/vm/mmap_min_addr", "4096\n");
  Write("sys/devices/system/cpu/online", "0-3\n");
  // The same device has to answer both queries, because System() goes through Device() again at
  // each call.
  const HostDevice device = Device();
  const SystemFacts before = device.System();
  Write("etc/os-release", "NAME=Alpine\n");
  Write("proc/sys/kernel/hostname", "renamed\n");
  Write("proc/sys/vm/mmap_min_addr", "65536\n");
  Write("sys/devices/system/cpu/online", "0-1\n");
  const SystemFacts after = device.System();
  EXPECT_EQ(before.oemInfo, "Debian GNU/Linux 12 (bookworm) on myhost");
  // Only the part after "on" has changed: the kept distribution name is joined with a freshly read
  // host name.
  EXPECT_EQ(after.oemInfo, "Debian GNU/Linux 12 (bookworm) on renamed");
  EXPECT_EQ(before.numberOfProcessors, 4u);
  EXPECT_EQ(after.numberOfProcessors, 2u);
  EXPECT_EQ(before.minimumApplicationAddress, 4096u);
  EXPECT_EQ(after.minimumApplicationAddress, 65536u);
}

TEST_F(HostSystemTest, ReadsOsReleaseThroughItsLink) {
  Write("usr/lib/os-release", kDebian);
  std::filesystem::create_directories(base_ / "etc");
  // The target is resolved from the link's own folder, so it leads to usr/lib inside the fake tree
  // and not to the machine's own file.
  std::filesystem::create_symlink("../usr/lib/os-release", base_ / "etc/os-release");
  EXPECT_EQ(System().oemInfo, "Debian GNU/Linux 12 (bookworm)");
}

// The vendor, the product and the distribution name are all too long to be used, and with no host
// name either, no name remains. The chassis number does not fit an integer, so the type is plain
// "Linux". A negative lowest address is replaced by the default of 0x10000.
TEST_F(HostSystemTest, GarbageAndHugeFilesAreIgnored) {
  Write(std::string(kDmi) + "sys_vendor", std::string(100000, 'A'));
  Dmi("product_name", std::string(300, 'B'));
  Dmi("chassis_type", "9999999999999999999999");
  Write("etc/os-release", "NAME=\"" + std::string(200000, 'x') + "\"");
  Write("proc/cpuinfo", std::string(5 << 20, '\n'));
  Write("proc/sys/vm/mmap_min_addr", "-4096\n");
  const SystemFacts facts = System();
  EXPECT_EQ(facts.oemInfo, std::nullopt);
  EXPECT_EQ(facts.platformType, "Linux");
  EXPECT_EQ(facts.processorLevel, 0);
  EXPECT_EQ(facts.minimumApplicationAddress, 0x10000u);
}

TEST_F(HostSystemTest, AddressBoundsAreThoseOfThisProcess) {
  Write("proc/sys/vm/mmap_min_addr", "4096\n");
  const SystemFacts facts = System();
  EXPECT_EQ(facts.minimumApplicationAddress, 4096u);
  // The bound is the last usable address, hence one less than the size of the address space.
  EXPECT_EQ(facts.maximumApplicationAddress, host::UserAddressSpaceSize(ThisMachine()) - 1);
  if (ThisMachine() == "x86_64") {
    EXPECT_EQ(facts.maximumApplicationAddress, 0x7FFFFFFFEFFFu);
  }
  // The stack sits near the top of user space and the heap low in it: both within the bounds.
  const int local = 0;
  const auto heap = std::make_unique<int>(0);
  for (const void* address :
       {static_cast<const void*>(&local), static_cast<const void*>(heap.get())}) {
    // The lower bound comes from the fake file, so the check holds the real addresses against 4096
    // and not against this machine's own setting.
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    EXPECT_GE(value, facts.minimumApplicationAddress);
    EXPECT_LE(value, facts.maximumApplicationAddress);
  }
}

// Writes no files, so it also shows what is reported without them: at least one processor, and no
// idle timeout instead of 0.
TEST_F(HostSystemTest, TheHostIsACe30DeviceWithoutAnIdleTimeout) {
  const SystemFacts facts = System();
  EXPECT_EQ(facts.majorVersion, 3u);
  EXPECT_EQ(facts.minorVersion, 0u);
  EXPECT_EQ(facts.batteryIdleTimeout, std::nullopt);
  EXPECT_EQ(facts.processorArchitecture, host::ProcessorOf(ThisMachine()).architecture);
  EXPECT_GE(facts.numberOfProcessors, 1u);
  EXPECT_GE(facts.pageSize, 4096u);
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0. Zero would pass as
  // well, which the check before it rules out.
  EXPECT_EQ(facts.pageSize & (facts.pageSize - 1), 0u);
}

}  // namespace
}  // namespace kv
