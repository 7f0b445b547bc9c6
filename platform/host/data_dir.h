// Where the executable finds its own read-only data (the program's files seen beneath the
// device root, in layer/): share/kestrovan beside it in the build tree, or ../share/kestrovan
// from an installed bin/ folder.
#pragma once

#include <filesystem>

namespace kv {

// The data folder of the running executable; the installed location when neither exists.
std::filesystem::path DataDir();

// The same rule for an executable at exePath; DataDir() applies it to /proc/self/exe.
std::filesystem::path DataDirFor(const std::filesystem::path& exePath);

}  // namespace kv
