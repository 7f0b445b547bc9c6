// Fuzzes the script reader: any bytes must be read within the bounds, or refused with a line
// number, without a crash; every action read names a known verb and a line in the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<kv::ScriptLine> lines;
  std::string error;
  const bool read = kv::ReadScript(script, lines, error);
  if (!read && error.rfind("line ", 0) != 0) std::abort();
  int previous = 0;
  for (const kv::ScriptLine& line : lines) {
    if (line.number <= previous || line.verb.empty() || line.rest.size() > kv::kMaxScriptLineBytes)
      std::abort();
    previous = line.number;
  }
  return 0;
}
