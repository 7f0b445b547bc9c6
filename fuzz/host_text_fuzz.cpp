// The parsers of the host's /proc and /etc texts on arbitrary bytes: meminfo and status lines,
// os-release values, cgroup membership, cpuinfo, the processor list and statm. None may crash or
// read past the text, and what each gives back must be made of the text's own bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/host_facts.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exactly sized copy, so that ASan sees any read past the end.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view text = bytes;

  for (const std::string_view key : {"MemTotal", "MemAvailable", "VmSize"}) {
    if (kv::host::KilobyteField(text, key)) Require(text.find(key) != text.npos);
  }
  for (const std::string_view key : {"PRETTY_NAME", "NAME"}) {
    if (const auto value = kv::host::OsReleaseValue(text, key)) Require(value->size() < size);
  }
  for (const std::string_view controller : {"", "memory"}) {
    if (const auto path = kv::host::CgroupPath(text, controller))
      Require(path->starts_with('/') && text.find(*path) != text.npos);
  }
  if (const auto count = kv::host::CpuListCount(text)) Require(*count >= 1);
  kv::host::StatmSize(text);
  for (const std::string_view machine : {"x86_64", "aarch64", "armv7l"})
    kv::host::ProcessorModelOf(machine, text);
  return 0;
}
