// The remembered choice of font files on arbitrary bytes: whatever the file holds, recalling
// it must neither crash nor read past it, and a choice it gives back names absolute paths.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gdi/font_files.h"

namespace {

// The file each input is written to, removed when the fuzzer ends.
struct MemoryFile {
  std::string path = "/tmp/kv-font-memory-fuzz-" + std::to_string(getpid());
  ~MemoryFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MemoryFile memory;
  const std::string& path = memory.path;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  kv::gdi::FontSources sources;
  sources.memory = path;
  if (auto files = kv::gdi::RecallFaceFiles(sources)) {
    for (const kv::gdi::FontFile& face : *files) {
      if (!face.path.empty() && face.path.front() != '/') __builtin_trap();
      if (face.index < 0 || face.index > 0xFFFF) __builtin_trap();
    }
  }
  return 0;
}
