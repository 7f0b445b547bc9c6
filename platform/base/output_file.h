// Writing a file the user named on the command line (a saved profile, a UI dump, a screenshot)
// the way the name asks: a regular file or a new name is replaced whole and at once, keeping
// the mode (and, where allowed, the owner) of the file it replaces; a symbolic link's target is
// replaced and the link kept; a pipe, a terminal and "-" (standard output) are written to as
// they are; a folder, a socket and any other device are refused and left as they are.
#pragma once

#include <string>

namespace kv {

// On false, error says why ("cannot write PATH: ...") and nothing named was changed.
bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace kv
