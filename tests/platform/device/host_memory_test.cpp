/*
 * Tests how a device reports physical memory, address space and object store on Linux. The table
 * tests feed text straight to KilobyteField, CgroupPath and StatmSize; the HostMemoryTest cases
 * write proc and sys files below base_ and then query a device, so each file must be in place
 * before the query that depends on it. Some checks use the real process as well: one lowers its
 * address space limit for a while, another compares the result with the machine's own
 * /proc/meminfo.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "device/host_facts.h"
#include "host_tree.h"

namespace kv {

// GoogleTest finds this through argument-dependent lookup, so it stays in kv, outside the unnamed
// namespace.
void PrintTo(const MemoryFacts& m, std::ostream* out) {
  *out << "{phys " << m.availPhys << " of " << m.totalPhys << ", virtual " << m.availVirtual
       << " of " << m.totalVirtual << "}";
}

namespace {

using testing::HostTreeTest;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;
constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

// The key must start a line and be followed directly by a colon; blanks before the number and the
// unit are optional, but the unit is not. Two kinds of overflow differ: 2^54 kB fits in 64 bits
// and only its product with 1024 does not, which gives kMost, while a number too large for 64 bits
// gives no value.
TEST(HostKilobytes, ReadsKilobyteLinesOnly) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"MemTotal:       24680648 kB\nMemFree: 1 kB\n", 24680648 * kKiB},
      {"MemFree:  5 kB\nMemTotal:\t7 kB", 7 * kKiB},
      {"MemTotal: 0 kB\n", 0},
      {"MemTotal:7kB\r\n", 7 * kKiB},
      {"MemTotal: 18014398509481984 kB\n", kMost},  // 2^54 KiB: saturated
      {"MemTotal: 99999999999999999999 kB\n", std::nullopt},
      {"MemTotal:  123", std::nullopt},  // a truncated line
      {"MemTotal: 123 MB\n", std::nullopt},
      {"MemTotal: -5 kB\n", std::nullopt},
      {"MemTotal: 0x10 kB\n", std::nullopt},
      {"MemTotal: 1 2 kB\n", std::nullopt},
      {"MemTotal: kB\n", std::nullopt},
      {"MemTotalX: 5 kB\n", std::nullopt},
      {"XMemTotal: 5 kB\n", std::nullopt},
      {"MemTotal 5 kB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::KilobyteField(c.text, "MemTotal"), c.bytes);
  }
}

// An empty controller asks for the line that starts with "0::", so neither a named hierarchy nor
// "0:memory:" answers for it. A controller has to match a whole entry of the comma-separated list,
// which rules out memoryx and xmemory. The path starts after the second colon, may hold further
// colons and must begin with a slash.
TEST(HostCgroups, FindsTheHierarchyOfAController) {
  constexpr char kHybrid[] = "9:name=systemd:/user\n4:memory:/process_api/5e\n0::/user\n";
  const struct {
    const char* text;
    const char* controller;
    std::optional<std::string> path;
  } cases[] = {
      {"0::/user.slice/app.scope\n", "", "/user.slice/app.scope"},
      {kHybrid, "memory", "/process_api/5e"},
      {kHybrid, "", "/user"},
      {"4:cpu,memory,pids:/z\n", "memory", "/z"},
      {"4:memoryx:/z\n4:xmemory:/z\n", "memory", std::nullopt},
      {"1:name=systemd:/s\n", "", std::nullopt},
      {"0:memory:/q\n", "", std::nullopt},
      {"0::/with:colon\n", "", "/with:colon"},
      {"0::relative\n", "", std::nullopt},
      {"0::\n", "", std::nullopt},
      {"garbage\n0:/x\n", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.controller);
    EXPECT_EQ(host::CgroupPath(c.text, c.controller), c.path);
  }
}

// Values are kilobytes, so the byte constants shift by one step here: {"MemTotal", 8 * kMiB}
// writes 8388608 kB, which a device reports as 8 * kGiB.
std::string Meminfo(const std::vector<std::pair<const char*, std::uint64_t>>& kilobytes) {
  std::string text;
  for (const auto& [key, value] : kilobytes)
    text += std::string(key) + ":  " + std::to_string(value) + " kB\n";
  return text;
}

class HostMemoryTest : public HostTreeTest {
 protected:
  MemoryFacts Memory() const { return Device().Memory(); }
  // The folder is joined without a separator and so needs its leading slash. A null usage writes
  // no memory.current, but does not remove one written earlier.
  void Cgroup(const std::string& folder, const char* limit, const char* usage) const {
    Write("sys/fs/cgroup" + folder + "/memory.max", limit);
    if (usage != nullptr) Write("sys/fs/cgroup" + folder + "/memory.current", usage);
  }
};

// Available memory never exceeds the total: 9000 kB against a total of 8000 gives 8000, and an
// unreadable total gives 0 for both. In the fallback, 1000 free + 200 buffers + 300 cached make
// 1500 kB; without MemFree the caches are not counted alone and the result is 0.
TEST_F(HostMemoryTest, PhysicalMemoryIsMemTotalAndMemAvailable) {
  const struct {
    std::string meminfo;
    std::uint64_t total, available;
  } cases[] = {
      {Meminfo({{"MemTotal", 8 * kMiB}, {"MemFree", kMiB}, {"MemAvailable", 4 * kMiB}}), 8 * kGiB,
       4 * kGiB},
      // Without MemAvailable (before 3.14): free memory and the caches.
      {Meminfo({{"MemTotal", 8000}, {"MemFree", 1000}, {"Buffers", 200}, {"Cached", 300}}),
       8000 * kKiB, 1500 * kKiB},
      {Meminfo({{"MemTotal", 8000}, {"MemFree", 1000}}), 8000 * kKiB, 1000 * kKiB},
      {Meminfo({{"MemTotal", 8000}, {"Cached", 300}}), 8000 * kKiB, 0},
      {Meminfo({{"MemTotal", 8000}, {"MemAvailable", 9000}}), 8000 * kKiB, 8000 * kKiB},
      {Meminfo({{"MemFree", 1000}, {"MemAvailable", 900}}), 0, 0},
      {"MemTotal: lots kB\nMemAvailable: 5 kB\n", 0, 0},
      {"\x01\x02garbage\xff", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meminfo);
    Write("proc/meminfo", c.meminfo);
    const MemoryFacts memory = Memory();
    EXPECT_EQ(memory.totalPhys, c.total);
    EXPECT_EQ(memory.availPhys, c.available);
    // Without a total the device cannot tell its memory, rather than having none.
    EXPECT_EQ(memory.physicalKnown, c.total != 0);
  }
}

// The total is the smallest of MemTotal and the limits of the cgroup and its parent. Available
// memory is the smallest of MemAvailable and the room, limit less usage, at each level, so the two
// figures may come from different levels.
TEST_F(HostMemoryTest, ACgroupLimitCapsPhysicalMemory) {
  constexpr char kLeaf[] = "/user.slice/app.scope";
  // Leaf limit 1 GiB with nothing used, parent 2147483648 - 2147483000 = 648 bytes of room: the
  // total is the leaf's 1 GiB, the available memory the parent's 648. A 16 GiB limit with 15 GiB
  // used leaves the total at 8 GiB, yet caps what is available at 1 GiB. Usage above the limit
  // gives 0 instead of wrapping around, and unknown usage leaves the whole limit as room.
  const struct {
    const char* name;
    const char* leafLimit;
    const char* leafUsage;
    const char* parentLimit;  // of /user.slice; null: none written
    const char* parentUsage;
    std::uint64_t total, available;
  } cases[] = {
      {"limit below MemTotal", "1073741824", "268435456", nullptr, nullptr, kGiB, 768 * kMiB},
      {"no limit anywhere", "max", "268435456", "max", "1", 8 * kGiB, 6 * kGiB},
      {"the parent's is tighter", "max", "1", "2147483648", "1610612736", 2 * kGiB, 512 * kMiB},
      {"the leaf's limit, the parent's room", "1073741824", "0", "2147483648", "2147483000", kGiB,
       648},
      {"limit above MemTotal", "17179869184", "16106127360", nullptr, nullptr, 8 * kGiB, kGiB},
      {"usage unknown", "1073741824", nullptr, nullptr, nullptr, kGiB, kGiB},
      {"usage over the limit", "1073741824", "2147483648", nullptr, nullptr, kGiB, 0},
      {"garbage limit", "12 bytes", "1", nullptr, nullptr, 8 * kGiB, 6 * kGiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the previous row would otherwise count in this one: the parent's 2 GiB limit would
    // cap later rows that write no parent, and an old memory.current would supply the usage that
    // "usage unknown" needs missing.
    std::filesystem::remove_all(base_);
    Write("proc/meminfo", Meminfo({{"MemTotal", 8 * kMiB}, {"MemAvailable", 6 * kMiB}}));
    Write("proc/self/cgroup", std::string("0::") + kLeaf + "\n");
    Cgroup(kLeaf, c.leafLimit, c.leafUsage);
    if (c.parentLimit != nullptr) Cgroup("/user.slice", c.parentLimit, c.parentUsage);
    const MemoryFacts memory = Memory();
    EXPECT_EQ(memory.totalPhys, c.total);
    EXPECT_EQ(memory.availPhys, c.available);
  }
}

// One device across refreshes: what it keeps between queries never hides a change. Free memory,
// the limit and the usage are read again each time; a move to another cgroup is followed.
TEST_F(HostMemoryTest, EveryQueryOfOneDeviceSeesTheHostNow) {
  const HostDevice device = Device();
  Write("proc/self/cgroup", "0::/a\n");
  Cgroup("/a", "4294967296", "1073741824");
  // The limit of /b is there from the start and never changes. In the step that moves there,
  // meminfo and the limit of /a stay as in the step before, so the fall of the total from 3 to 2
  // GiB can only come from the new membership.
  Cgroup("/b", "2147483648", "0");
  const struct {
    const char* what;
    std::uint64_t available;  // KiB in meminfo
    const char* membership;
    const char* limitOfA;
    std::uint64_t total, free;
  } steps[] = {
      {"first", 6 * kMiB, "0::/a\n", "4294967296", 4 * kGiB, 3 * kGiB},
      {"less available", kMiB, "0::/a\n", "4294967296", 4 * kGiB, kGiB},
      {"a lower limit", 6 * kMiB, "0::/a\n", "3221225472", 3 * kGiB, 2 * kGiB},
      {"moved to another cgroup", 6 * kMiB, "0::/b\n", "3221225472", 2 * kGiB, 2 * kGiB},
      {"limit lifted", 6 * kMiB, "0::/a\n", "max", 8 * kGiB, 6 * kGiB},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    Write("proc/meminfo", Meminfo({{"MemTotal", 8 * kMiB}, {"MemAvailable", step.available}}));
    Write("proc/self/cgroup", step.membership);
    Cgroup("/a", step.limitOfA, "1073741824");
    const MemoryFacts memory = device.Memory();
    EXPECT_EQ(memory.totalPhys, step.total);
    EXPECT_EQ(memory.availPhys, step.free);
  }
}

// The count must start at the first character, so a leading blank is refused; the fields after it
// may be absent. A number beyond 64 bits gives no value rather than a saturated one.
TEST(HostStatm, TheFirstFieldIsThePagesMapped) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> pages;
  } cases[] = {
      {"973 240 150 1 0 100 0\n", 973},
      {"5\n", 5},
      {"5", 5},
      {"", std::nullopt},
      {" 5 1\n", std::nullopt},
      {"-1 2\n", std::nullopt},
      {"x 1\n", std::nullopt},
      {"99999999999999999999 1\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::StatmSize(c.text), c.pages);
  }
}

TEST_F(HostMemoryTest, V1AndHybridHierarchiesAreRead) {
  Write("proc/meminfo", Meminfo({{"MemTotal", 8 * kMiB}, {"MemAvailable", 6 * kMiB}}));
  // The process is in two hierarchies and both count. The v1 cgroup allows 4 GiB with 1 GiB used,
  // leaving 3 GiB; the unified one allows 3 GiB and has no usage file, so all of it is room. The
  // smallest total and the smallest room are therefore both 3 GiB, and the huge limit at the v1
  // root lowers neither.
  Write("proc/self/cgroup", "4:memory:/process_api/5e\n0::/session\n");
  // v1's root reports its "unlimited" as the largest page-aligned count.
  Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
  Write("sys/fs/cgroup/memory/process_api/5e/memory.limit_in_bytes", "4294967296\n");
  Write("sys/fs/cgroup/memory/process_api/5e/memory.usage_in_bytes", "1073741824\n");
  Write("sys/fs/cgroup/unified/session/memory.max", "3221225472\n");
  const MemoryFacts memory = Memory();
  EXPECT_EQ(memory.totalPhys, 3 * kGiB);
  EXPECT_EQ(memory.availPhys, 3 * kGiB);
}

// The top of a hierarchy counts when it is a container's own cgroup, and not when it is the
// hierarchy's root (which lists cgroup.sane_behavior), where the kernel allows no limit.
TEST_F(HostMemoryTest, OnlyTheRootOfAWholeHierarchyIsPassedOver) {
  Write("proc/meminfo", Meminfo({{"MemTotal", 8 * kMiB}, {"MemAvailable", 6 * kMiB}}));
  Write("proc/self/cgroup", "4:memory:/\n");
  Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "2147483648\n");
  Write("sys/fs/cgroup/memory/memory.usage_in_bytes", "1073741824\n");
  EXPECT_EQ(Memory().totalPhys, 2 * kGiB);
  // Nothing else changes between the two queries: this file alone makes the 2 GiB limit stop
  // counting.
  Write("sys/fs/cgroup/memory/cgroup.sane_behavior", "0\n");
  EXPECT_EQ(Memory().totalPhys, 8 * kGiB);
}

// Without a cgroup namespace a container's /proc/self/cgroup names its cgroup from the host's
// root, while the mount shows that cgroup itself.
TEST_F(HostMemoryTest, AContainersOwnCgroupAtTheMountCounts) {
  Write("proc/meminfo", Meminfo({{"MemTotal", 8 * kMiB}, {"MemAvailable", 6 * kMiB}}));
  Write("proc/self/cgroup", "7:memory:/docker/0123abcd\n");
  // No docker/0123abcd folder is written below the mount, so the limit has to be found at its top:
  // 512 MiB less 128 MiB used leaves 384 MiB.
  Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "536870912\n");
  Write("sys/fs/cgroup/memory/memory.usage_in_bytes", "134217728\n");
  const MemoryFacts memory = Memory();
  EXPECT_EQ(memory.totalPhys, 512 * kMiB);
  EXPECT_EQ(memory.availPhys, 384 * kMiB);
}

TEST_F(HostMemoryTest, ACgroupPathCannotLeaveItsHierarchy) {
  Write("proc/meminfo", Meminfo({{"MemTotal", 8 * kMiB}, {"MemAvailable", 6 * kMiB}}));
  Write("proc/self/cgroup", "0::/../../elsewhere\n");
  // From sys/fs/cgroup the two steps up lead to sys/elsewhere; a second bait lies at the top of
  // the tree. Following the path to either would report a total of 1024 bytes instead of 8 GiB.
  Write("elsewhere/memory.max", "1024\n");
  Write("sys/elsewhere/memory.max", "1024\n");
  EXPECT_EQ(Memory().totalPhys, 8 * kGiB);
}

TEST_F(HostMemoryTest, VirtualMemoryIsTheAddressSpaceLessWhatTheProcessMaps) {
  // statm counts pages: 3892 KiB of them.
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  // Rounded down to whole pages, so that the count written to statm gives back exactly this many
  // bytes: 973 pages of 4 KiB are all 3892 KiB, while 64 KiB pages give 60 pages, or 3840 KiB.
  const std::uint64_t mapped = 3892 * kKiB / page * page;
  Write("proc/self/statm", std::to_string(mapped / page) + " 240 150 1 0 100 0\n");
  const std::uint64_t space = host::UserAddressSpaceSize();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  // The whole address space is the total only if the process was started without a limit of its
  // own.
  if (saved.rlim_cur == RLIM_INFINITY) {
    const MemoryFacts memory = Memory();
    EXPECT_EQ(memory.totalVirtual, space);
    EXPECT_EQ(memory.availVirtual, space - mapped);
  }

  // Far above what this process maps, far below the address space. What it maps includes a
  // sanitizer's shadow memory, terabytes of reserved space: a limit below that would leave the
  // sanitizer no room for its own bookkeeping.
  std::uint64_t mappedNow = 0;
  // The absolute path reads the real process, not the tree below base_: the limit set next applies
  // to the running test itself.
  std::ifstream("/proc/self/statm") >> mappedNow;
  const rlim_t kLimit = mappedNow * page + 64 * kGiB;
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < kLimit) GTEST_SKIP();
  rlimit lowered = saved;
  // Only the soft limit goes down. An unprivileged process cannot raise a lowered hard limit
  // again, and the restore below would fail.
  lowered.rlim_cur = kLimit;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
  const MemoryFacts limited = Memory();
  // More pages than the limit can hold: what is available must come out as 0, not as a wrapped
  // difference. The readings are only stored here and checked once the old limit is back.
  Write("proc/self/statm", "99999999999999 1 1 1 0 1 0\n");
  const MemoryFacts overdrawn = Memory();
  // Without statm the mapped size is unknown, which gives 0 available while the total is still
  // known from the limit.
  std::filesystem::remove(base_ / "proc/self/statm");
  const MemoryFacts unknown = Memory();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);

  EXPECT_EQ(limited.totalVirtual, kLimit);
  EXPECT_EQ(limited.availVirtual, kLimit - mapped);
  EXPECT_EQ(overdrawn.availVirtual, 0u);
  EXPECT_EQ(unknown.totalVirtual, kLimit);
  EXPECT_EQ(unknown.availVirtual, 0u);
}

TEST(HostMemory, AgreesWithThisMachinesMeminfo) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kilobytes = 0;
  // Skips line by line to MemTotal wherever it stands; if it is absent the stream has failed and
  // the assertion below stops the test.
  while (meminfo >> key && key != "MemTotal:")
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  ASSERT_TRUE(meminfo >> kilobytes);

  const MemoryFacts memory = MakeHostDevice({})->Memory();
  // A cgroup limit may only lower what this process can have.
  EXPECT_GT(memory.totalPhys, 0u);
  EXPECT_LE(memory.totalPhys, kilobytes * kKiB);
  EXPECT_LE(memory.availPhys, memory.totalPhys);
  EXPECT_GT(memory.availVirtual, 0u);
  EXPECT_LT(memory.availVirtual, memory.totalVirtual);
}

// The sizes come from the real file system that holds base_, so only their relation can be
// checked. A path that does not exist and an empty one both give no facts rather than zero sizes.
TEST_F(HostMemoryTest, TheObjectStoreIsTheRootsFileSystem) {
  const std::optional<StoreFacts> store = Device().ObjectStore(base_.string());
  ASSERT_TRUE(store.has_value());
  EXPECT_GT(store->storeSize, 0u);
  EXPECT_LE(store->freeSize, store->storeSize);
  EXPECT_EQ(Device().ObjectStore((base_ / "missing").string()), std::nullopt);
  EXPECT_EQ(Device().ObjectStore(""), std::nullopt);
}

}  // namespace
}  // namespace kv
