// The raw cost of each host query the pages make: the power supplies in sysfs (every refresh
// of the Power page and every tick of the tray's gauge), the processor and model texts, the
// memory figures, the object store, the mount table and a card's space, and the locale.
// Compare with the page refreshes of program_bench to see whether caching a reading would pay.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "device/host_device.h"

namespace {

void BM_HostPowerQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  for (auto _ : state)
    benchmark::DoNotOptimize(device.Power());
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
  for (auto _ : state)
    benchmark::DoNotOptimize(device.Power());
}
BENCHMARK(BM_FakeLaptopPowerQuery);

void BM_HostSystemQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  for (auto _ : state)
    benchmark::DoNotOptimize(device.System());
}
BENCHMARK(BM_HostSystemQuery);

void BM_HostMemoryQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  for (auto _ : state)
    benchmark::DoNotOptimize(device.Memory());
}
BENCHMARK(BM_HostMemoryQuery);

void BM_HostObjectStoreQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  const std::string root = std::filesystem::temp_directory_path().string();
  for (auto _ : state)
    benchmark::DoNotOptimize(device.ObjectStore(root));
}
BENCHMARK(BM_HostObjectStoreQuery);

// The mount table, and the space of every card found in it.
void BM_HostMediaQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  for (auto _ : state) {
    for (const kv::StorageMedium& medium : device.Media())
      benchmark::DoNotOptimize(device.MediumSpace(medium));
  }
}
BENCHMARK(BM_HostMediaQuery);

void BM_HostLocaleQuery(benchmark::State& state) {
  const kv::HostDevice device({});
  for (auto _ : state)
    benchmark::DoNotOptimize(device.Locale());
}
BENCHMARK(BM_HostLocaleQuery);

}  // namespace

BENCHMARK_MAIN();
