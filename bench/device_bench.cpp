// The cost of each host query the pages make, against its floor: the shortest C-style code
// that reads the same data from the host, measured in the same run (interleaved with the query,
// so that a busy machine slows both alike). Each line reports the query's time (query_ns), the
// floor's (floor_ns) and their ratio; the target is a ratio of at most 1.5. The queries may be
// cheaper than their floors: what cannot change is read once, and kernel files are held open
// (platform/device/host_kept.h).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <mntent.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "device/host_device.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `floor` and `query` `batch` times each per iteration, times each, and reports the time of
// one query (query_ns), of one floor (floor_ns) and their ratio.
template <class Floor, class Query>
void Compare(benchmark::State& state, Floor floor, Query query, int batch = 1) {
  Clock::duration floorTime{};
  Clock::duration queryTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < batch; ++i)
      floor();
    const Clock::time_point between = Clock::now();
    for (int i = 0; i < batch; ++i)
      query();
    const Clock::time_point end = Clock::now();
    floorTime += between - start;
    queryTime += end - between;
  }
  const double calls = static_cast<double>(state.iterations()) * batch;
  const double floorNs = std::chrono::duration<double, std::nano>(floorTime).count() / calls;
  const double queryNs = std::chrono::duration<double, std::nano>(queryTime).count() / calls;
  state.counters["query_ns"] = queryNs;
  state.counters["floor_ns"] = floorNs;
  state.counters["ratio"] = floorNs > 0 ? queryNs / floorNs : 0;
}

// open, read, close: what a C program does to read a kernel file once.
std::size_t ReadWhole(const char* path, char* buffer, std::size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t got = read(fd, buffer, size - 1);
  close(fd);
  const std::size_t length = got > 0 ? static_cast<std::size_t>(got) : 0;
  buffer[length] = '\0';
  return length;
}

// The attributes the power query reads from each supply.
constexpr const char* kSupplyAttributes[] = {
    "type",        "scope",       "status",      "capacity_level",    "technology",  "online",
    "capacity",    "energy_now",  "energy_full", "charge_now",        "charge_full", "power_now",
    "current_now", "current_avg", "voltage_now", "time_to_empty_now", "temp",
};

void PowerFloor(const std::string& root) {
  DIR* folder = opendir(root.c_str());
  if (folder == nullptr) return;
  char buffer[256];
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    for (const char* attribute : kSupplyAttributes) {
      const std::string path = root + "/" + entry->d_name + "/" + attribute;
      benchmark::DoNotOptimize(ReadWhole(path.c_str(), buffer, sizeof buffer));
    }
  }
  closedir(folder);
}

void BM_HostPowerQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  const std::string root = kv::HostPaths{}.powerSupplyRoot;
  Compare(
      state, [&] { PowerFloor(root); }, [&] { benchmark::DoNotOptimize(device.Power()); });
}
BENCHMARK(BM_HostPowerQuery);

// A laptop as its kernel shows it (a charger and a battery with the usual attributes), for
// hosts with no supplies of their own, where the query above only lists an empty folder.
class FakeLaptop {
 public:
  FakeLaptop() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kv-power-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
    Write("AC", {{"type", "Mains"}, {"online", "0"}});
    Write("BAT0", {{"type", "Battery"},
                   {"scope", "System"},
                   {"status", "Discharging"},
                   {"capacity", "54"},
                   {"capacity_level", "Normal"},
                   {"energy_now", "27000000"},
                   {"energy_full", "50000000"},
                   {"power_now", "9000000"},
                   {"voltage_now", "11400000"},
                   {"current_now", "789000"},
                   {"technology", "Li-ion"}});
  }
  ~FakeLaptop() { std::filesystem::remove_all(root_); }
  FakeLaptop(const FakeLaptop&) = delete;
  FakeLaptop& operator=(const FakeLaptop&) = delete;
  std::string root() const { return root_.string(); }

 private:
  void Write(const std::string& supply,
             std::initializer_list<std::pair<const char*, const char*>> attributes) {
    std::filesystem::create_directories(root_ / supply);
    for (const auto& [file, text] : attributes)
      std::ofstream(root_ / supply / file) << text << '\n';
  }

  std::filesystem::path root_;
};

void BM_FakeLaptopPowerQuery(benchmark::State& state) {
  const FakeLaptop laptop;
  const kv::HostDevice device({}, kv::HostPaths{.powerSupplyRoot = laptop.root()});
  const std::string root = laptop.root();
  Compare(
      state, [&] { PowerFloor(root); }, [&] { benchmark::DoNotOptimize(device.Power()); });
}
BENCHMARK(BM_FakeLaptopPowerQuery);

// The processor, the page size, the processors online, the lowest address, the firmware's
// names, the distribution and the host name.
void SystemFloor() {
  char buffer[4096];
  utsname names{};
  uname(&names);
  benchmark::DoNotOptimize(names);
  benchmark::DoNotOptimize(sysconf(_SC_NPROCESSORS_ONLN));
  benchmark::DoNotOptimize(sysconf(_SC_PAGESIZE));
  for (const char* path :
       {"/proc/sys/vm/mmap_min_addr", "/sys/class/dmi/id/sys_vendor",
        "/sys/class/dmi/id/product_name", "/sys/class/dmi/id/chassis_type",
        "/sys/class/dmi/id/product_family", "/etc/os-release", "/proc/sys/kernel/hostname"}) {
    benchmark::DoNotOptimize(ReadWhole(path, buffer, sizeof buffer));
  }
}

void BM_HostSystemQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  Compare(state, SystemFloor, [&] { benchmark::DoNotOptimize(device.System()); });
}
BENCHMARK(BM_HostSystemQuery);

// A bare read of /proc/meminfo and the two figures parsed out of it.
void MemoryFloor() {
  char buffer[8192];
  ReadWhole("/proc/meminfo", buffer, sizeof buffer);
  unsigned long long total = 0;
  unsigned long long available = 0;
  if (const char* at = strstr(buffer, "MemTotal:")) total = strtoull(at + 9, nullptr, 10);
  if (const char* at = strstr(buffer, "MemAvailable:")) available = strtoull(at + 13, nullptr, 10);
  benchmark::DoNotOptimize(total);
  benchmark::DoNotOptimize(available);
}

void BM_HostMemoryQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  Compare(state, MemoryFloor, [&] { benchmark::DoNotOptimize(device.Memory()); });
}
BENCHMARK(BM_HostMemoryQuery);

void BM_HostObjectStoreQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  const std::string root = std::filesystem::temp_directory_path().string();
  Compare(
      state,
      [&] {
        struct statvfs store {};
        benchmark::DoNotOptimize(statvfs(root.c_str(), &store));
      },
      [&] { benchmark::DoNotOptimize(device.ObjectStore(root)); });
}
BENCHMARK(BM_HostObjectStoreQuery);

// The mount table through getmntent, and the space of every card the query finds.
void BM_HostMediaQuery(benchmark::State& state) {
  const kv::HostDevice device({}, {.modules = KV_DEVICE_MODULES});
  std::vector<std::string> cards;
  for (const kv::StorageMedium& medium : device.Media())
    cards.push_back(medium.source);
  Compare(
      state,
      [&] {
        FILE* table = setmntent("/proc/self/mounts", "r");
        if (table == nullptr) return;
        while (const mntent* mount = getmntent(table))
          benchmark::DoNotOptimize(mount);
        endmntent(table);
        for (const std::string& card : cards) {
          struct statvfs space {};
          benchmark::DoNotOptimize(statvfs(card.c_str(), &space));
        }
      },
      [&] {
        for (const kv::StorageMedium& medium : device.Media())
          benchmark::DoNotOptimize(device.MediumSpace(medium));
      });
}
BENCHMARK(BM_HostMediaQuery);

// The C library's own view of the locale, asked for the values the query answers; the locale
// is set once, as a program does at start.
void BM_HostLocaleQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  setlocale(LC_ALL, "");
  Compare(
      state,
      [] {
        for (const nl_item item :
             {CODESET, _NL_IDENTIFICATION_LANGUAGE, _NL_ADDRESS_LANG_NAME, _NL_TELEPHONE_INT_PREFIX,
              _NL_IDENTIFICATION_TERRITORY, _NL_ADDRESS_COUNTRY_NAME, CRNCYSTR})
          benchmark::DoNotOptimize(nl_langinfo(item));
      },
      [&] { benchmark::DoNotOptimize(device.Locale()); }, 1000);
}
BENCHMARK(BM_HostLocaleQuery);

}  // namespace

BENCHMARK_MAIN();
