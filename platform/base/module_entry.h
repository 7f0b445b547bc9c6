// The platform's own modules: parts that bring large libraries of their own (the window's SDL,
// the accessibility bus's D-Bus and ATK, the mount table's libmount) live in shared objects of
// their own, which the executable loads by path from a folder the host trusts, at the first
// moment they are needed, so that a run that never needs them maps none of it.
#pragma once

#include <filesystem>
#include <string>

namespace kv {

// The entry `symbol` of the module at `file`; null, with why in error. A module stays loaded
// for the rest of the run: the libraries it brings leave handlers, types and threads behind
// that must outlive every call into it.
void* ModuleEntry(const std::filesystem::path& file, const char* symbol, std::string& error);

}  // namespace kv
