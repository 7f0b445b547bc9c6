// --save-profile: what a device reports at this moment, written as a profile that --device
// reads back, so a machine's view can be replayed anywhere (in a bug report, say).
#pragma once

#include <string>

namespace kv {

class Device;

// Writes the device's profile to path. The object store is measured on the file system that
// holds the device root (or would hold it: nothing is created). The file is replaced only by
// a complete profile that reads back as written; on false, error says why and path is as it
// was.
bool SaveProfile(const Device& device, const std::string& rootDir, const std::string& path,
                 std::string& error);

}  // namespace kv
